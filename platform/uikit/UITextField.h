#pragma once
// A one-line editable text control. Editing follows UIKit: becoming first
// responder asks the delegate (textFieldShouldBeginEditing), then the field
// edits (textFieldDidBeginEditing, EditingDidBegin, the begin-editing
// notification) and the keyboard rises (UIKeyboard). Resigning asks
// textFieldShouldEndEditing, then textFieldDidEndEditing, EditingDidEnd, the
// end-editing notification, and the keyboard falls. A nested request made
// while the delegate is being asked (a delegate that resigns the very field
// it is asked about) is refused rather than asked again.
//
// Typing (insertText, deleteBackward: from tests, the host or UIKeyboard)
// needs the field to be editing; insertText makes it first responder first,
// as the tap that precedes typing would. Each change asks
// shouldChangeCharactersInRange with the range in UTF-16 code units, then
// applies it, sends EditingChanged and posts UITextFieldTextDidChangeNotification.
// A "\n" in typed text is the return key. deleteBackward removes one
// user-perceived character (a letter with its accents, a whole emoji).
// Setting text in code sends nothing, as in UIKit.
//
// Overlays: the left and right views are subviews while their modes show
// them; the clear button shows by its mode while there is text, unless the
// right view shows (the right view takes its place).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UTF16.h"

class UIImage;
class UITextField;

inline constexpr const char UITextFieldTextDidBeginEditingNotification[] =
    "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char UITextFieldTextDidChangeNotification[] = "UITextFieldTextDidChangeNotification";
inline constexpr const char UITextFieldTextDidEndEditingNotification[] =
    "UITextFieldTextDidEndEditingNotification";

enum UITextBorderStyle {
    UITextBorderStyleNone = 0,
    UITextBorderStyleLine = 1,
    UITextBorderStyleBezel = 2,
    UITextBorderStyleRoundedRect = 3,
};

enum UITextFieldViewMode {
    UITextFieldViewModeNever = 0,
    UITextFieldViewModeWhileEditing = 1,
    UITextFieldViewModeUnlessEditing = 2,
    UITextFieldViewModeAlways = 3,
};

enum UIReturnKeyType {
    UIReturnKeyDefault = 0,
    UIReturnKeyGo = 1,
    UIReturnKeyGoogle = 2,
    UIReturnKeyJoin = 3,
    UIReturnKeyNext = 4,
    UIReturnKeyRoute = 5,
    UIReturnKeySearch = 6,
    UIReturnKeySend = 7,
    UIReturnKeyYahoo = 8,
    UIReturnKeyDone = 9,
    UIReturnKeyEmergencyCall = 10,
};

enum UIKeyboardType {
    UIKeyboardTypeDefault = 0,
    UIKeyboardTypeASCIICapable = 1,
    UIKeyboardTypeNumbersAndPunctuation = 2,
    UIKeyboardTypeURL = 3,
    UIKeyboardTypeNumberPad = 4,
    UIKeyboardTypePhonePad = 5,
    UIKeyboardTypeNamePhonePad = 6,
    UIKeyboardTypeEmailAddress = 7,
    UIKeyboardTypeDecimalPad = 8,
    UIKeyboardTypeTwitter = 9,
    UIKeyboardTypeWebSearch = 10,
};

enum UIKeyboardAppearance {
    UIKeyboardAppearanceDefault = 0,
    UIKeyboardAppearanceDark = 1,
    UIKeyboardAppearanceLight = 2,
};

enum UITextAutocorrectionType {
    UITextAutocorrectionTypeDefault = 0,
    UITextAutocorrectionTypeNo = 1,
    UITextAutocorrectionTypeYes = 2,
};

enum UITextAutocapitalizationType {
    UITextAutocapitalizationTypeNone = 0,
    UITextAutocapitalizationTypeWords = 1,
    UITextAutocapitalizationTypeSentences = 2,
    UITextAutocapitalizationTypeAllCharacters = 3,
};

enum UITextSpellCheckingType {
    UITextSpellCheckingTypeDefault = 0,
    UITextSpellCheckingTypeNo = 1,
    UITextSpellCheckingTypeYes = 2,
};

// A place in the text, in UTF-16 code units from the start.
struct UITextPosition {
    size_t offset = 0;
    bool operator==(const UITextPosition&) const = default;
};

struct UITextRange {
    UITextPosition start;
    UITextPosition end;
    bool isEmpty() const { return start == end; }
};

// Every member is optional, as in UIKit. The field does not own its delegate.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;

    virtual bool textFieldShouldBeginEditing(UITextField* /*textField*/) { return true; }
    virtual void textFieldDidBeginEditing(UITextField* /*textField*/) {}
    virtual bool textFieldShouldEndEditing(UITextField* /*textField*/) { return true; }
    virtual void textFieldDidEndEditing(UITextField* /*textField*/) {}
    // `range` counts UTF-16 code units of the current text.
    virtual bool shouldChangeCharactersInRange(UITextField* /*textField*/, NSRange /*range*/,
                                               const std::string& /*replacementString*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField* /*textField*/) { return true; }
    virtual bool textFieldShouldReturn(UITextField* /*textField*/) { return true; }
};

class UITextField : public UIControl {
public:
    UITextField();
    explicit UITextField(const CGRect& frame);
    ~UITextField() override;

    std::string className() const override { return "UITextField"; }
    // The text as shown (bullets when secure), else the placeholder.
    std::string debugText() const override;

    UITextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(UITextFieldDelegate* delegate) { m_delegate = delegate; }

    // --- Text and look ---
    const std::string& text() const { return m_text; }
    // Moves the caret to the end; sends no events.
    void setText(const std::string& text);
    bool hasText() const { return !m_text.empty(); }
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder) { m_placeholder = placeholder; }
    const UIFont& font() const { return m_font; }
    void setFont(const UIFont& font) { m_font = font; }
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(const UIColor& color) { m_textColor = color; }
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment) { m_textAlignment = alignment; }
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style);
    std::shared_ptr<UIImage> background() const { return m_background; }
    void setBackground(std::shared_ptr<UIImage> image) { m_background = std::move(image); }
    std::shared_ptr<UIImage> disabledBackground() const { return m_disabledBackground; }
    void setDisabledBackground(std::shared_ptr<UIImage> image) { m_disabledBackground = std::move(image); }
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool on) { m_adjustsFontSizeToFitWidth = on; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size; }

    // --- Overlays ---
    UITextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(UITextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return m_clearsOnBeginEditing; }
    void setClearsOnBeginEditing(bool on) { m_clearsOnBeginEditing = on; }
    std::shared_ptr<UIView> leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(UITextFieldViewMode mode);
    std::shared_ptr<UIView> rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(UITextFieldViewMode mode);
    bool isClearButtonVisible() const;
    bool isLeftViewVisible() const;
    bool isRightViewVisible() const;

    // --- Keyboard traits ---
    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }
    UIKeyboardAppearance keyboardAppearance() const { return m_keyboardAppearance; }
    void setKeyboardAppearance(UIKeyboardAppearance appearance) { m_keyboardAppearance = appearance; }
    UITextAutocorrectionType autocorrectionType() const { return m_autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { m_autocorrectionType = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return m_autocapitalizationType; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { m_autocapitalizationType = type; }
    UITextSpellCheckingType spellCheckingType() const { return m_spellCheckingType; }
    void setSpellCheckingType(UITextSpellCheckingType type) { m_spellCheckingType = type; }
    // With it, the return key does nothing while the text is empty.
    bool enablesReturnKeyAutomatically() const { return m_enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool on) { m_enablesReturnKeyAutomatically = on; }
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool on) { m_secureTextEntry = on; }

    // --- Editing ---
    bool isEditing() const { return m_editing; }
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // The selection in UTF-16 code units (an empty range is the caret).
    NSRange selectedRange() const { return m_selection; }
    // Clamped to the text and to whole code points.
    void setSelectedRange(NSRange range);
    UITextRange selectedTextRange() const {
        return {{m_selection.location}, {m_selection.location + m_selection.length}};
    }
    UITextPosition beginningOfDocument() const { return {0}; }
    UITextPosition endOfDocument() const { return {utf16Length(m_text)}; }
    long offsetFromPosition(const UITextPosition& from, const UITextPosition& to) const {
        return static_cast<long>(to.offset) - static_cast<long>(from.offset);
    }

    // --- Simulated user actions (tests, the host, UIKeyboard) ---
    // Types text at the selection; false when editing could not begin or the delegate refused.
    bool insertText(const std::string& text);
    // Deletes the selection, else the character before the caret.
    bool deleteBackward();
    // The return key: textFieldShouldReturn; when it agrees, EditingDidEndOnExit
    // (and, when something listens for that event, the field resigns, as UIKit's does).
    bool simulateReturnKey();
    // A tap on the clear button (when it shows): textFieldShouldClear, then the text empties.
    bool simulateClearButton();

    // --- Geometry (UIKit's overridable rectangles, in the field's bounds) ---
    virtual CGRect borderRectForBounds(const CGRect& bounds) const { return bounds; }
    virtual CGRect textRectForBounds(const CGRect& bounds) const;
    virtual CGRect placeholderRectForBounds(const CGRect& bounds) const { return textRectForBounds(bounds); }
    virtual CGRect editingRectForBounds(const CGRect& bounds) const;
    virtual CGRect clearButtonRectForBounds(const CGRect& bounds) const;
    virtual CGRect leftViewRectForBounds(const CGRect& bounds) const;
    virtual CGRect rightViewRectForBounds(const CGRect& bounds) const;

    // What the field shows now, as it is drawn: its text (bullets when secure), else the placeholder, in
    // the font it is drawn in, within `rect`, the text area for the current state, which nothing drawn
    // leaves. A text too long for the area ends in "…" while the field is not editing; while it edits,
    // the end shows with the caret after it (the start is cut off).
    struct DisplayedText {
        std::string text;
        UIFont font;
        bool isPlaceholder = false;
        CGRect rect;
        double x = 0;                 // where the text starts (left of rect when its start is cut off)
        double width = 0;             // its measured width
        std::optional<CGRect> caret;  // while editing
    };
    DisplayedText displayedText() const;

    CGSize sizeThatFits(const CGSize& size) const override;
    CGSize intrinsicContentSize() const override { return sizeThatFits(bounds().size); }
    void layoutSubviews() override;

    static constexpr double kClearButtonSize = 19;
    static constexpr double kCaretWidth = 2;

protected:
    void firstResponderDidChange(bool isFirst) override;
    // A tap on the field (a touch or simulateTap) begins editing.
    void tapCompleted(const UIEvent* event) override;
    void willMoveToWindow(UIWindow* newWindow) override;

private:
    bool beginEditingForTyping();
    bool replaceRange(NSRange range, const std::string& replacement);
    void textDidChange();
    void updateOverlays();
    double borderInset() const;
    // The text rectangle for the overlays shown in the given editing state.
    CGRect textRect(const CGRect& bounds, bool editing) const;
    bool clearButtonShows(bool editing) const;

    UITextFieldDelegate* m_delegate = nullptr;
    std::string m_text;
    std::string m_placeholder;
    UIFont m_font = UIFont::systemFontOfSize(17);
    UIColor m_textColor = UIColor::blackColor();
    NSTextAlignment m_textAlignment = NSTextAlignment::Left;
    UITextBorderStyle m_borderStyle = UITextBorderStyleNone;
    std::shared_ptr<UIImage> m_background;
    std::shared_ptr<UIImage> m_disabledBackground;
    bool m_adjustsFontSizeToFitWidth = false;
    double m_minimumFontSize = 0;
    UITextFieldViewMode m_clearButtonMode = UITextFieldViewModeNever;
    bool m_clearsOnBeginEditing = false;
    std::shared_ptr<UIView> m_leftView;
    UITextFieldViewMode m_leftViewMode = UITextFieldViewModeNever;
    std::shared_ptr<UIView> m_rightView;
    UITextFieldViewMode m_rightViewMode = UITextFieldViewModeNever;
    UIReturnKeyType m_returnKeyType = UIReturnKeyDefault;
    UIKeyboardType m_keyboardType = UIKeyboardTypeDefault;
    UIKeyboardAppearance m_keyboardAppearance = UIKeyboardAppearanceDefault;
    UITextAutocorrectionType m_autocorrectionType = UITextAutocorrectionTypeDefault;
    UITextAutocapitalizationType m_autocapitalizationType = UITextAutocapitalizationTypeSentences;
    UITextSpellCheckingType m_spellCheckingType = UITextSpellCheckingTypeDefault;
    bool m_enablesReturnKeyAutomatically = false;
    bool m_secureTextEntry = false;
    bool m_editing = false;
    bool m_beginning = false;  // asking the delegate whether to begin
    bool m_resigning = false;  // asking the delegate whether to end
    NSRange m_selection{};
};
