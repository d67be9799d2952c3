#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UTF16.h"
#include "tests/support/WayfelTest.h"

namespace {

std::string describe(NSRange r) {
    return std::to_string(r.location) + "," + std::to_string(r.length);
}

class FieldDelegate : public UITextFieldDelegate {
public:
    std::vector<std::string> events;
    bool allowBegin = true;
    bool allowEnd = true;
    bool allowChange = true;
    bool allowClear = true;
    bool allowReturn = true;
    std::function<void(UITextField*)> onShouldEnd;
    std::function<void(UITextField*, NSRange, const std::string&)> onChange;
    std::string name;

    bool textFieldShouldBeginEditing(UITextField*) override {
        events.push_back(name + "shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField*) override { events.push_back(name + "didBegin"); }
    bool textFieldShouldEndEditing(UITextField* field) override {
        events.push_back(name + "shouldEnd");
        if (onShouldEnd) {
            onShouldEnd(field);
        }
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField*) override { events.push_back(name + "didEnd"); }
    bool shouldChangeCharactersInRange(UITextField* field, NSRange range, const std::string& text) override {
        events.push_back("change " + describe(range) + " '" + text + "'");
        if (onChange) {
            onChange(field, range, text);
        }
        return allowChange;
    }
    bool textFieldShouldClear(UITextField*) override {
        events.push_back("shouldClear");
        return allowClear;
    }
    bool textFieldShouldReturn(UITextField*) override {
        events.push_back("shouldReturn");
        return allowReturn;
    }
};

class TextFieldTest : public WayfelTest {
protected:
    void SetUp() override {
        WayfelTest::SetUp();
        UIResponder::resetFirstResponder();
        UIKeyboard::resetShared();
    }
    void TearDown() override {
        UIResponder::resetFirstResponder();
        WayfelTest::TearDown();
    }

    std::shared_ptr<UITextField> makeField(FieldDelegate* delegate) {
        auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 200, 32));
        field->setDelegate(delegate);
        return field;
    }

    // Records control events of a field as text.
    static void recordEvents(UITextField& field, std::vector<std::string>& out) {
        const std::pair<uint32_t, const char*> names[] = {
            {UIControlEventEditingDidBegin, "EditingDidBegin"},
            {UIControlEventEditingChanged, "EditingChanged"},
            {UIControlEventEditingDidEnd, "EditingDidEnd"},
        };
        for (const auto& [bit, name] : names) {
            std::string label = name;
            field.addTarget(
                &out, [&out, label](UIControl&, const UIEvent*) { out.push_back(label); }, bit);
        }
    }
};

TEST_F(TextFieldTest, UTF16HelpersCountAndReplaceWholeCodePoints) {
    const std::string emoji = "a\U0001F600b";  // a, a surrogate pair, b: 4 units, 6 bytes
    struct Length {
        std::string text;
        size_t units;
    };
    const Length lengths[] = {
        {"", 0},
        {"abc", 3},
        {"h\u00e9llo", 5},
        {emoji, 4},
        {"e\u0301", 2},
        {"\U0001F1EC\U0001F1E7", 4},
        {"\xff"
         "a",
         2},
    };
    for (const auto& l : lengths) {
        EXPECT_EQ(utf16Length(l.text), l.units) << l.text;
    }
    EXPECT_EQ(utf16OffsetFromUTF8Offset(emoji, 5), 3u);
    EXPECT_EQ(utf16OffsetFromUTF8Offset(emoji, 3), 1u);  // inside the emoji: counts from its start
    EXPECT_EQ(utf8OffsetFromUTF16Offset(emoji, 2), 1u);  // between the halves of the pair
    EXPECT_EQ(utf8OffsetFromUTF16Offset(emoji, 2, true), 5u);
    EXPECT_EQ(utf8OffsetFromUTF16Offset(emoji, 99), emoji.size());

    struct Replace {
        const char* name;
        NSRange range;
        std::string expected;
        bool logged;
    };
    const Replace replaces[] = {
        {"the pair", {1, 2}, "axb", false},
        {"half a pair widens to the pair", {2, 1}, "axb", true},
        {"past the end appends", {10, 5}, emoji + "x", true},
        {"an endless length stops at the end", {1, std::numeric_limits<size_t>::max()}, "ax", true},
        {"an empty range inserts", {4, 0}, emoji + "x", false},
    };
    for (const auto& r : replaces) {
        Log::clear();
        EXPECT_EQ(replaceUTF16Range(emoji, r.range, "x"), r.expected) << r.name;
        EXPECT_EQ(Log::contains("does not fit"), r.logged) << r.name;
    }

    // A user-perceived character: a letter with its combining accent, a flag, an emoji with its skin tone.
    EXPECT_EQ(previousCharacterBoundary("ab", 2), 1u);
    EXPECT_EQ(previousCharacterBoundary("xe\u0301", 4), 1u);
    EXPECT_EQ(previousCharacterBoundary("x\U0001F1EC\U0001F1E7", 9), 1u);
    EXPECT_EQ(previousCharacterBoundary("x\U0001F44D\U0001F3FD", 9), 1u);
    EXPECT_EQ(previousCharacterBoundary("abc", 0), 0u);
}

TEST_F(TextFieldTest, TypingAsksTheDelegateWithUTF16Ranges) {
    FieldDelegate delegate;
    auto field = makeField(&delegate);
    std::vector<std::string> controlEvents;
    recordEvents(*field, controlEvents);
    int changeNotes = 0;
    NSNotificationCenter::defaultCenter().addObserverForName(
        UITextFieldTextDidChangeNotification, field.get(), [&](const NSNotification&) { ++changeNotes; });

    // Typing into a field that is not editing begins editing first, as the tap before it would.
    for (const char* typed : {"a", "\U0001F600", "\u00e9", "e\u0301"}) {
        EXPECT_TRUE(field->insertText(typed));
    }
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(field->text(), "a\U0001F600\u00e9e\u0301");
    EXPECT_EQ(field->selectedRange(), NSMakeRange(6, 0));
    for (int i = 0; i < 5; ++i) {
        field->deleteBackward();
    }
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->deleteBackward());  // nothing left: the delegate is not asked
    EXPECT_EQ(delegate.events, (std::vector<std::string>{
                                   "shouldBegin",
                                   "didBegin",
                                   "change 0,0 'a'",
                                   "change 1,0 '\U0001F600'",
                                   "change 3,0 '\u00e9'",
                                   "change 4,0 'e\u0301'",
                                   "change 4,2 ''",  // the accented e goes as one character
                                   "change 3,1 ''",
                                   "change 1,2 ''",
                                   "change 0,1 ''",
                               }));
    EXPECT_EQ(changeNotes, 8);
    EXPECT_EQ(std::count(controlEvents.begin(), controlEvents.end(), "EditingChanged"), 8);

    // Typing goes in at the selection and leaves the caret after it.
    field->setText("held");
    field->setSelectedRange({1, 2});
    delegate.events.clear();
    field->insertText("\u00f6l");
    EXPECT_EQ(field->text(), "h\u00f6ld");
    EXPECT_EQ(field->selectedRange(), NSMakeRange(3, 0));
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"change 1,2 '\u00f6l'"}));
    // The cursor offset as the search screen reads it.
    EXPECT_EQ(field->offsetFromPosition(field->beginningOfDocument(), field->selectedTextRange().start), 3);

    // Text set in code is not a user's change.
    changeNotes = 0;
    field->setText("set");
    EXPECT_EQ(changeNotes, 0);
    EXPECT_EQ(field->selectedRange(), NSMakeRange(3, 0));
}

TEST_F(TextFieldTest, RefusedChangesLeaveTheTextAsTheDelegateWants) {
    FieldDelegate delegate;
    auto field = makeField(&delegate);
    std::vector<std::string> controlEvents;
    recordEvents(*field, controlEvents);
    field->setText("ab");
    ASSERT_TRUE(field->becomeFirstResponder());

    delegate.allowChange = false;
    EXPECT_FALSE(field->insertText("c"));
    EXPECT_FALSE(field->deleteBackward());
    EXPECT_EQ(field->text(), "ab");

    // A delegate that formats the text itself and refuses the raw change.
    delegate.onChange = [](UITextField* f, NSRange range, const std::string& text) {
        std::string upper = replaceUTF16Range(f->text(), range, text);
        for (char& ch : upper) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        f->setText(upper);
    };
    field->insertText("c");
    EXPECT_EQ(field->text(), "ABC");
    EXPECT_EQ(std::count(controlEvents.begin(), controlEvents.end(), "EditingChanged"), 0);

    // A delegate that both changes the text and allows the change gets the change applied to its text.
    delegate.allowChange = true;
    delegate.onChange = [](UITextField* f, NSRange, const std::string&) { f->setText("x"); };
    field->setSelectedRange({3, 0});
    field->insertText("d");
    EXPECT_EQ(field->text(), "xd");
}

TEST_F(TextFieldTest, ClearButtonFollowsItsModeAndAsksTheDelegate) {
    struct Case {
        UITextFieldViewMode mode;
        bool editing;
        bool hasText;
        bool visible;
    };
    const Case cases[] = {
        {UITextFieldViewModeNever, true, true, false},
        {UITextFieldViewModeAlways, false, true, true},
        {UITextFieldViewModeAlways, true, false, false},
        {UITextFieldViewModeWhileEditing, true, true, true},
        {UITextFieldViewModeWhileEditing, false, true, false},
        {UITextFieldViewModeUnlessEditing, false, true, true},
        {UITextFieldViewModeUnlessEditing, true, true, false},
    };
    for (const auto& c : cases) {
        FieldDelegate delegate;
        auto field = makeField(&delegate);
        field->setClearButtonMode(c.mode);
        field->setText(c.hasText ? "text" : "");
        if (c.editing) {
            field->becomeFirstResponder();
        }
        EXPECT_EQ(field->isClearButtonVisible(), c.visible)
            << "mode " << c.mode << " editing " << c.editing << " text " << c.hasText;
        EXPECT_EQ(field->simulateClearButton(), c.visible);
        field->resignFirstResponder();
    }

    FieldDelegate delegate;
    auto field = makeField(&delegate);
    std::vector<std::string> controlEvents;
    recordEvents(*field, controlEvents);
    field->setClearButtonMode(UITextFieldViewModeAlways);
    field->setText("Paris");
    delegate.allowClear = false;
    EXPECT_FALSE(field->simulateClearButton());
    EXPECT_EQ(field->text(), "Paris");
    EXPECT_TRUE(field->isEditing());  // the tap on the clear button began editing
    delegate.allowClear = true;
    controlEvents.clear();
    EXPECT_TRUE(field->simulateClearButton());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(controlEvents, (std::vector<std::string>{"EditingChanged"}));
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "shouldClear"), 2);

    // A right view shown takes the clear button's place.
    field->setText("Paris");
    field->setRightView(std::make_shared<UIView>(CGRectMake(0, 0, 20, 20)));
    field->setRightViewMode(UITextFieldViewModeWhileEditing);
    EXPECT_FALSE(field->isClearButtonVisible());
}

TEST_F(TextFieldTest, ReturnKeyAsksTheDelegateAndEndsOnExitWhenSomeoneListens) {
    FieldDelegate delegate;
    auto field = makeField(&delegate);
    EXPECT_FALSE(field->simulateReturnKey());  // no keyboard, no return key
    field->becomeFirstResponder();
    delegate.events.clear();

    EXPECT_TRUE(field->simulateReturnKey());
    EXPECT_TRUE(field->isEditing());  // nobody listens for the end on exit
    int exits = 0;
    field->addTarget(
        &exits, [&](UIControl&, const UIEvent*) { ++exits; }, UIControlEventEditingDidEndOnExit);
    delegate.allowReturn = false;
    EXPECT_FALSE(field->simulateReturnKey());
    EXPECT_EQ(exits, 0);
    delegate.allowReturn = true;
    // A line break typed is the return key.
    EXPECT_TRUE(field->insertText("Rome\nignored"));
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(field->text(), "Rome");
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"shouldReturn", "shouldReturn", "change 0,0 'Rome'",
                                                         "shouldReturn", "shouldEnd", "didEnd"}));

    // With an empty text and the automatic return key, the key does nothing.
    field->setText("");
    field->setEnablesReturnKeyAutomatically(true);
    field->becomeFirstResponder();
    delegate.events.clear();
    EXPECT_FALSE(field->simulateReturnKey());
    EXPECT_TRUE(delegate.events.empty());
}

class LockedField : public UITextField {
public:
    bool locked = false;
    bool canResignFirstResponder() const override { return !locked; }
};

TEST_F(TextFieldTest, EditingBeginsAndEndsInUIKitsOrder) {
    FieldDelegate first;
    first.name = "A.";
    FieldDelegate second;
    second.name = "B.";
    auto a = makeField(&first);
    auto b = makeField(&second);
    std::vector<std::string> notes;
    for (const char* name :
         {UITextFieldTextDidBeginEditingNotification, UITextFieldTextDidEndEditingNotification}) {
        NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, [&](const NSNotification& n) {
            notes.push_back((n.object == a.get() ? "A " : "B ") + n.name.substr(15));
        });
    }

    second.allowBegin = false;
    EXPECT_FALSE(b->becomeFirstResponder());
    EXPECT_TRUE(a->becomeFirstResponder());
    second.allowBegin = true;
    first.allowEnd = false;
    EXPECT_FALSE(b->becomeFirstResponder());  // A will not let go
    EXPECT_TRUE(a->isFirstResponder());
    first.allowEnd = true;
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_EQ(first.events, (std::vector<std::string>{"A.shouldBegin", "A.didBegin", "A.shouldEnd",
                                                      "A.shouldEnd", "A.didEnd"}));
    EXPECT_EQ(second.events,
              (std::vector<std::string>{"B.shouldBegin", "B.shouldBegin", "B.shouldBegin", "B.didBegin"}));
    EXPECT_EQ(notes, (std::vector<std::string>{"A DidBeginEditingNotification", "A DidEndEditingNotification",
                                               "B DidBeginEditingNotification"}));

    // A delegate that resigns the very field it is asked about is not asked again.
    second.events.clear();
    second.onShouldEnd = [](UITextField* field) { EXPECT_FALSE(field->resignFirstResponder()); };
    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_EQ(second.events, (std::vector<std::string>{"B.shouldEnd", "B.didEnd"}));
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);

    // Disabled fields do not edit; clearsOnBeginEditing asks before clearing.
    a->setEnabled(false);
    EXPECT_FALSE(a->becomeFirstResponder());
    a->setEnabled(true);
    a->setText("old");
    a->setClearsOnBeginEditing(true);
    first.events.clear();
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_EQ(a->text(), "");
    EXPECT_EQ(first.events, (std::vector<std::string>{"A.shouldBegin", "shouldClear", "A.didBegin"}));

    // A field that refuses to resign keeps the keyboard until it is forced.
    auto locked = std::make_shared<LockedField>();
    ASSERT_TRUE(locked->becomeFirstResponder());
    locked->locked = true;
    EXPECT_FALSE(locked->resignFirstResponder());
    EXPECT_FALSE(a->becomeFirstResponder());
    locked->locked = false;
    EXPECT_TRUE(locked->resignFirstResponder());

    // A tap on a field begins editing.
    b->simulateTap();
    EXPECT_TRUE(b->isEditing());
}

TEST_F(TextFieldTest, KeyboardNotificationsCarryFramesInScreenCoordinates) {
    struct Case {
        const char* name;
        bool pad;
        bool landscape;
        CGSize screen;
        double height;
    };
    const Case cases[] = {
        {"phone portrait", false, false, {375, 667}, 216},
        {"phone landscape", false, true, {667, 375}, 162},
        {"pad portrait", true, false, {768, 1024}, 264},
        {"pad landscape", true, true, {1024, 768}, 352},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changeDevice([&](DeviceProfile& device) {
            device.idiom = c.pad ? DeviceIdiom::Pad : DeviceIdiom::Phone;
            device.screenWidth = c.pad ? 768 : 375;
            device.screenHeight = c.pad ? 1024 : 667;
        });
        UIScreen::mainScreen().setInterfaceOrientation(c.landscape ? UIInterfaceOrientation::LandscapeLeft
                                                                   : UIInterfaceOrientation::Portrait);
        std::vector<NSNotification> seen;
        NSNotificationCenter::defaultCenter().addObserverForName("", nullptr, [&](const NSNotification& n) {
            if (n.name.rfind("UIKeyboard", 0) == 0) {
                seen.push_back(n);
            }
        });
        auto names = [&] {
            std::vector<std::string> out;
            for (const auto& n : seen) {
                out.push_back(n.name.substr(
                    10, n.name.size() - 10 - 12));  // "WillShow" from "UIKeyboardWillShowNotification"
            }
            seen.clear();
            return out;
        };
        const nlohmann::json hidden = {0, c.screen.height, c.screen.width, c.height};
        const nlohmann::json shown = {0, c.screen.height - c.height, c.screen.width, c.height};

        FieldDelegate delegate;
        auto from = makeField(&delegate);
        auto to = makeField(&delegate);
        ASSERT_TRUE(from->becomeFirstResponder());
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].userInfo[UIKeyboardFrameBeginUserInfoKey], hidden);
        EXPECT_EQ(seen[1].userInfo[UIKeyboardFrameEndUserInfoKey], shown);
        EXPECT_EQ(seen[1].userInfo[UIKeyboardAnimationDurationUserInfoKey], 0.25);
        EXPECT_EQ(seen[1].userInfo[UIKeyboardAnimationCurveUserInfoKey], 7);
        EXPECT_EQ(names(), (std::vector<std::string>{"WillChangeFrame", "WillShow"}));
        loop().advance(UIKeyboard::kAnimationDuration);
        EXPECT_EQ(names(), (std::vector<std::string>{"DidChangeFrame", "DidShow"}));
        EXPECT_TRUE(UIKeyboard::shared().isVisible());
        EXPECT_EQ(UIKeyboard::shared().client(), from.get());

        // Focus moving between fields keeps the keyboard up and announces it again.
        ASSERT_TRUE(to->becomeFirstResponder());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].userInfo[UIKeyboardFrameBeginUserInfoKey], shown);
        EXPECT_EQ(seen[0].userInfo[UIKeyboardFrameEndUserInfoKey], shown);
        EXPECT_EQ(names(), (std::vector<std::string>{"WillShow"}));
        EXPECT_TRUE(UIKeyboard::shared().typeText("x"));
        EXPECT_EQ(to->text(), "x");

        // Resigning before the show has finished still pairs every Will with its Did.
        to->resignFirstResponder();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[2].userInfo[UIKeyboardFrameEndUserInfoKey], hidden);
        EXPECT_EQ(names(), (std::vector<std::string>{"DidShow", "WillChangeFrame", "WillHide"}));
        loop().advance(UIKeyboard::kAnimationDuration);
        EXPECT_EQ(names(), (std::vector<std::string>{"DidChangeFrame", "DidHide"}));
        EXPECT_FALSE(UIKeyboard::shared().isVisible());
        EXPECT_FALSE(UIKeyboard::shared().typeText("y"));

        // A field that goes away while editing takes the keyboard with it.
        ASSERT_TRUE(from->becomeFirstResponder());
        from.reset();
        loop().advance(UIKeyboard::kAnimationDuration);
        EXPECT_EQ(names(),
                  (std::vector<std::string>{"WillChangeFrame", "WillShow", "DidChangeFrame", "DidShow",
                                            "WillChangeFrame", "WillHide", "DidChangeFrame", "DidHide"}));
        EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
        NSNotificationCenter::resetDefaultCenter();
    }
}

class SearchLikeField : public UITextField {
public:
    CGRect leftViewRectForBounds(const CGRect& b) const override {
        CGSize size = leftView() ? leftView()->frame().size : CGSizeZero;
        double x = b.size.height < 30 ? 8 : 10;
        return {{x, (b.size.height < 30 ? 0 : 1) + (b.size.height - size.height) * 0.5}, size};
    }
};

// A process that ends while a field edits takes its keyboard with it: the next one starts with the
// keyboard down, even while the old field lives on, so its first field slides the keyboard in.
TEST_F(TextFieldTest, ANewProcessStartsWithTheKeyboardDown) {
    FieldDelegate delegate;
    auto old = makeField(&delegate);
    ASSERT_TRUE(old->becomeFirstResponder());
    loop().advance(1);
    ASSERT_TRUE(UIKeyboard::shared().isVisible());

    endProcess();
    EXPECT_FALSE(UIKeyboard::shared().isVisible());
    EXPECT_EQ(UIKeyboard::shared().client(), nullptr);
    old.reset();
    std::vector<std::string> seen;
    NSNotificationCenter::defaultCenter().addObserverForName(
        UIKeyboardWillShowNotification, nullptr, [&](const NSNotification& n) { seen.push_back(n.name); });
    auto field = makeField(&delegate);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(UIKeyboard::shared().client(), field.get());
    field->resignFirstResponder();
}

TEST_F(TextFieldTest, OverlayViewsShapeTheTextRectangles) {
    FieldDelegate delegate;
    auto field = makeField(&delegate);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    field->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 20, 20)));
    field->setLeftViewMode(UITextFieldViewModeAlways);
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setText("Berlin");
    CGRect b = field->bounds();
    EXPECT_EQ(field->leftView()->superview(), field.get());
    EXPECT_EQ(field->leftView()->frame(), CGRectMake(0, 6, 20, 20));
    EXPECT_EQ(field->textRectForBounds(b), CGRectMake(20, 0, 200 - 7 - 20, 32));
    EXPECT_EQ(field->clearButtonRectForBounds(b), CGRectMake(200 - 6 - 19, 6.5, 19, 19));
    EXPECT_EQ(field->editingRectForBounds(b), CGRectMake(20, 0, 200 - 6 - 19 - 20, 32));

    field->setLeftViewMode(UITextFieldViewModeWhileEditing);
    EXPECT_EQ(field->leftView()->superview(), nullptr);
    EXPECT_EQ(field->textRectForBounds(b), CGRectMake(7, 0, 200 - 14, 32));

    // A subclass's own rectangle places the view.
    auto search = std::make_shared<SearchLikeField>();
    search->setFrame(CGRectMake(0, 0, 300, 28));
    search->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 14, 14)));
    search->setLeftViewMode(UITextFieldViewModeAlways);
    EXPECT_EQ(search->leftView()->frame(), CGRectMake(8, 7, 14, 14));
    search->setFrame(CGRectMake(0, 0, 300, 32));
    search->layoutIfNeeded();
    EXPECT_EQ(search->leftView()->frame(), CGRectMake(10, 10, 14, 14));
}

}  // namespace
