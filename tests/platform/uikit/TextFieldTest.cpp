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
#include "tests/support/Picture.h"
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

// The text area leaves out every overlay that shows in the field's state: the clear button while
// its mode shows it (and there is text), the right view in its place, the left view.
TEST_F(TextFieldTest, TheTextAreaLeavesOutTheOverlaysThatShow) {
    constexpr auto never = UITextFieldViewModeNever;
    constexpr auto whileEditing = UITextFieldViewModeWhileEditing;
    constexpr auto unlessEditing = UITextFieldViewModeUnlessEditing;
    constexpr auto always = UITextFieldViewModeAlways;
    struct Case {
        UITextFieldViewMode clear;
        UITextFieldViewMode left;
        UITextFieldViewMode right;
        bool editing;
        double minX, maxX;  // of the text area in a 200-point field
    };
    // The rounded border keeps 7 points each side, the clear button starts at 175, the right view
    // (24 wide) at 176, the left view (20 wide) ends at 20.
    const Case cases[] = {
        {never, never, never, false, 7, 193},
        {always, never, never, false, 7, 175},
        {always, never, never, true, 7, 175},
        {whileEditing, never, never, false, 7, 193},
        {whileEditing, never, never, true, 7, 175},
        {unlessEditing, never, never, false, 7, 175},
        {unlessEditing, never, never, true, 7, 193},
        {always, never, always, false, 7, 176},
        {always, never, whileEditing, false, 7, 175},
        {always, never, whileEditing, true, 7, 176},
        {always, always, never, false, 20, 175},
        {always, unlessEditing, never, true, 7, 175},
        {never, whileEditing, unlessEditing, true, 20, 193},
    };
    for (const Case& c : cases) {
        FieldDelegate delegate;
        auto field = makeField(&delegate);
        field->setBorderStyle(UITextBorderStyleRoundedRect);
        field->setText("Tallow Bank General Hospital A and E");
        field->setClearButtonMode(c.clear);
        field->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 20, 20)));
        field->setLeftViewMode(c.left);
        field->setRightView(std::make_shared<UIView>(CGRectMake(0, 0, 24, 24)));
        field->setRightViewMode(c.right);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        const CGRect b = field->bounds();
        const CGRect area = c.editing ? field->editingRectForBounds(b) : field->textRectForBounds(b);
        const std::string which = "case " + std::to_string(&c - cases);
        EXPECT_EQ(area, CGRectMake(c.minX, 0, c.maxX - c.minX, 32)) << which;
        EXPECT_EQ(field->displayedText().rect, area) << which;
        if (field->isClearButtonVisible()) {
            EXPECT_LE(CGRectGetMaxX(area), CGRectGetMinX(field->clearButtonRectForBounds(b))) << which;
        }
        for (const auto& overlay : {field->leftView(), field->rightView()}) {
            if (overlay->superview() == field.get()) {
                EXPECT_TRUE(CGRectIsEmpty(CGRectIntersection(area, overlay->frame()))) << which;
            }
        }
        field->resignFirstResponder();
    }
}

// Too long for its field, a text keeps to its text area, off the clear button: not editing it ends
// in "…", while editing its end shows with the caret after it. Around the text area the field draws
// just what it draws around a short text.
TEST_F(TextFieldTest, LongTextStaysInItsAreaOffTheClearButton) {
    const char* texts[] = {"Tallow Bank General Hospital A and E",
                           "\u2615 Caf\u00E9 \uFF1E \U0001F6A9 \u2605 Tallow Bank General Hospital A and E"};
    constexpr double kScale = 2;
    auto isText = [](RGBA p) { return p.a > 0 && p.r < 110 && p.g < 110 && p.b < 110; };
    for (const char* text : texts) {
        for (bool editing : {false, true}) {
            for (bool leftView : {false, true}) {
                const std::string which =
                    std::string(text) + (editing ? ", editing" : "") + (leftView ? ", with a left view" : "");
                auto root = std::make_shared<UIView>(CGRectMake(0, 0, 240, 50));
                root->setBackgroundColor(UIColor::whiteColor());
                FieldDelegate delegate;
                auto field = std::make_shared<UITextField>(CGRectMake(10, 10, 220, 30));
                field->setDelegate(&delegate);
                field->setBorderStyle(UITextBorderStyleRoundedRect);
                field->setFont(UIFont::fontWithName("Avenir", 15));
                field->setTintColor(UIColor::redColor());
                field->setClearButtonMode(UITextFieldViewModeAlways);
                if (leftView) {
                    auto magnifier = std::make_shared<UIView>(CGRectMake(0, 0, 24, 14));
                    magnifier->setBackgroundColor(UIColor::blueColor());
                    field->setLeftView(magnifier);
                    field->setLeftViewMode(UITextFieldViewModeAlways);
                }
                root->addSubview(field);
                field->setText(text);
                if (editing) {
                    ASSERT_TRUE(field->becomeFirstResponder());
                }

                const UITextField::DisplayedText shown = field->displayedText();
                const CGRect area = shown.rect;
                if (editing) {
                    ASSERT_TRUE(shown.caret);
                    EXPECT_EQ(shown.text, text);
                    EXPECT_LE(shown.x + shown.width, shown.caret->origin.x + 1e-9) << which;
                    EXPECT_LE(CGRectGetMaxX(*shown.caret), CGRectGetMaxX(area) + 1e-9) << which;
                } else {
                    EXPECT_EQ(shown.text.substr(shown.text.size() - 3), "\u2026") << which;
                    EXPECT_LE(shown.width, area.size.width) << which;
                }

                auto picture = Picture::ofView(*root, kScale);
                field->setText("T");
                auto shortText = Picture::ofView(*root, kScale);
                field->setText(text);
                // Pixels in the field, in its own coordinates: outside the text area, as with a short text.
                const CGRect inField = CGRectOffset(area, 10, 10);
                int differing = 0, textInk = 0, textByTheEdge = 0;
                const double edge = shown.caret ? shown.caret->origin.x + 10 : CGRectGetMaxX(inField) - 1;
                for (int y = 10 * kScale; y < 40 * kScale; ++y) {
                    for (int x = 10 * kScale; x < 230 * kScale; ++x) {
                        const CGRect pixel{{x / kScale, y / kScale}, {1 / kScale, 1 / kScale}};
                        if (!CGRectIntersectsRect(pixel, inField)) {
                            const RGBA a = picture->pixel(x, y), b = shortText->pixel(x, y);
                            differing += a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a ? 1 : 0;
                        } else if (isText(picture->pixel(x, y))) {
                            ++textInk;
                            textByTheEdge += pixel.origin.x + pixel.size.width > edge ? 1 : 0;
                        }
                    }
                }
                EXPECT_EQ(differing, 0) << which << ": drawn outside the text area";
                EXPECT_GT(textInk, 100) << which;
                EXPECT_EQ(textByTheEdge, 0)
                    << which << (editing ? ": text past the caret" : ": a letter cut at the edge");
                field->resignFirstResponder();
            }
        }
    }
}

}  // namespace
