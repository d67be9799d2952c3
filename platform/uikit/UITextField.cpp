#include "platform/uikit/UITextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIKeyboard.h"

namespace {

bool modeShows(UITextFieldViewMode mode, bool editing) {
    switch (mode) {
        case UITextFieldViewModeNever:
            return false;
        case UITextFieldViewModeWhileEditing:
            return editing;
        case UITextFieldViewModeUnlessEditing:
            return !editing;
        case UITextFieldViewModeAlways:
            return true;
    }
    return false;
}

// Resets a flag when a delegate call returns, however it returns.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

constexpr double kClearButtonRightMargin = 6;

}  // namespace

UITextField::UITextField() = default;

UITextField::UITextField(const CGRect& frame) : UIControl(frame) {}

UITextField::~UITextField() {
    if (isFirstResponder()) {
        // Dying while editing: no delegate is told (it may be gone too), but the keyboard falls.
        forgetIfFirstResponder();
        m_editing = false;
        UIKeyboard::shared().clientGone(this);
    }
}

std::string UITextField::debugText() const {
    if (m_text.empty()) {
        return m_placeholder;
    }
    if (!m_secureTextEntry) {
        return m_text;
    }
    std::string bullets;
    for (size_t i = 0, n = utf16Length(m_text); i < n; ++i) {
        bullets += "\u2022";
    }
    return bullets;
}

// --- Text ---

void UITextField::setText(const std::string& text) {
    m_text = text;
    m_selection = {utf16Length(m_text), 0};
    updateOverlays();
    setNeedsDisplay();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    m_borderStyle = style;
    setNeedsLayout();
}

void UITextField::setSelectedRange(NSRange range) {
    m_selection = clampUTF16Range(m_text, range);
}

// --- Overlays ---

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    m_clearButtonMode = mode;
    updateOverlays();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    if (m_leftView && m_leftView != view && m_leftView->superview() == this) {
        m_leftView->removeFromSuperview();
    }
    m_leftView = std::move(view);
    updateOverlays();
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    m_leftViewMode = mode;
    updateOverlays();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    if (m_rightView && m_rightView != view && m_rightView->superview() == this) {
        m_rightView->removeFromSuperview();
    }
    m_rightView = std::move(view);
    updateOverlays();
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    m_rightViewMode = mode;
    updateOverlays();
}

bool UITextField::isLeftViewVisible() const {
    return m_leftView && modeShows(m_leftViewMode, m_editing);
}

bool UITextField::isRightViewVisible() const {
    return m_rightView && modeShows(m_rightViewMode, m_editing);
}

bool UITextField::clearButtonShows(bool editing) const {
    bool rightViewShows = m_rightView && modeShows(m_rightViewMode, editing);
    return !m_text.empty() && modeShows(m_clearButtonMode, editing) && !rightViewShows;
}

bool UITextField::isClearButtonVisible() const {
    return clearButtonShows(m_editing);
}

void UITextField::updateOverlays() {
    CGRect b = bounds();
    auto place = [this](const std::shared_ptr<UIView>& view, bool show, const CGRect& rect) {
        if (!view) {
            return;
        }
        if (show) {
            if (view->superview() != this) {
                addSubview(view);
            }
            view->setFrame(rect);
        } else if (view->superview() == this) {
            view->removeFromSuperview();
        }
    };
    place(m_leftView, isLeftViewVisible(), leftViewRectForBounds(b));
    place(m_rightView, isRightViewVisible(), rightViewRectForBounds(b));
    setNeedsDisplay();
}

void UITextField::layoutSubviews() {
    UIControl::layoutSubviews();
    updateOverlays();
}

// --- Geometry ---

double UITextField::borderInset() const {
    switch (m_borderStyle) {
        case UITextBorderStyleNone:
            return 0;
        case UITextBorderStyleLine:
        case UITextBorderStyleBezel:
            return 2;
        case UITextBorderStyleRoundedRect:
            return 7;
    }
    return 0;
}

CGRect UITextField::textRect(const CGRect& b, bool editing) const {
    double left = b.origin.x + borderInset();
    double right = b.origin.x + b.size.width - borderInset();
    if (m_leftView && modeShows(m_leftViewMode, editing)) {
        left = std::max(left, CGRectGetMaxX(leftViewRectForBounds(b)));
    }
    if (m_rightView && modeShows(m_rightViewMode, editing)) {
        right = std::min(right, CGRectGetMinX(rightViewRectForBounds(b)));
    } else if (clearButtonShows(editing)) {
        right = std::min(right, CGRectGetMinX(clearButtonRectForBounds(b)));
    }
    return {{left, b.origin.y}, {std::max(0.0, right - left), b.size.height}};
}

CGRect UITextField::textRectForBounds(const CGRect& b) const {
    return textRect(b, false);
}

CGRect UITextField::editingRectForBounds(const CGRect& b) const {
    return textRect(b, true);
}

CGRect UITextField::clearButtonRectForBounds(const CGRect& b) const {
    return {{b.origin.x + b.size.width - kClearButtonRightMargin - kClearButtonSize,
             b.origin.y + (b.size.height - kClearButtonSize) / 2},
            {kClearButtonSize, kClearButtonSize}};
}

CGRect UITextField::leftViewRectForBounds(const CGRect& b) const {
    if (!m_leftView) {
        return CGRectZero;
    }
    CGSize size = m_leftView->frame().size;
    return {{b.origin.x, b.origin.y + (b.size.height - size.height) / 2}, size};
}

CGRect UITextField::rightViewRectForBounds(const CGRect& b) const {
    if (!m_rightView) {
        return CGRectZero;
    }
    CGSize size = m_rightView->frame().size;
    return {{b.origin.x + b.size.width - size.width, b.origin.y + (b.size.height - size.height) / 2}, size};
}

UITextField::DisplayedText UITextField::displayedText() const {
    DisplayedText shown;
    const CGRect b = bounds();
    shown.isPlaceholder = m_text.empty();
    shown.text = shown.isPlaceholder ? m_placeholder : m_secureTextEntry ? debugText() : m_text;
    shown.rect = m_editing             ? editingRectForBounds(b)
                 : shown.isPlaceholder ? placeholderRectForBounds(b)
                                       : textRectForBounds(b);
    const CGRect& rect = shown.rect;
    shown.font = m_font;
    if (!shown.isPlaceholder && m_adjustsFontSizeToFitWidth && m_font.pointSize() > 0) {
        const double scale = TextMetrics::fittingFontScale(
            shown.text, m_font, rect.size.width, std::min(1.0, m_minimumFontSize / m_font.pointSize()));
        shown.font = m_font.fontWithSize(m_font.pointSize() * scale);
    }
    // While editing the caret needs room of its own after the text.
    const double room = std::max(0.0, rect.size.width - (m_editing ? kCaretWidth : 0));
    shown.width = TextMetrics::widthOfText(shown.text, shown.font);
    // Only typed text scrolls; anything else too long ends in "…".
    if (shown.width > room && (!m_editing || shown.isPlaceholder)) {
        TextLayout layout =
            TextMetrics::layoutText(shown.text, shown.font, room, 1, NSLineBreakMode::TruncatingTail);
        shown.text = layout.lines.empty() ? std::string() : layout.lines.front().text;
        shown.width = layout.lines.empty() ? 0 : layout.lines.front().width;
    }
    shown.x = rect.origin.x;
    if (shown.width > room) {
        shown.x = rect.origin.x + room - shown.width;  // editing: the end shows, by the caret
    } else if (m_textAlignment == NSTextAlignment::Center) {
        shown.x += (room - shown.width) / 2;
    } else if (m_textAlignment == NSTextAlignment::Right) {
        shown.x += room - shown.width;
    }
    if (m_editing) {
        const double lineHeight = shown.font.lineHeight();
        const double caretX = shown.isPlaceholder ? shown.x : shown.x + shown.width;
        shown.caret = CGRect{
            {std::clamp(caretX, rect.origin.x, rect.origin.x + room), CGRectGetMidY(rect) - lineHeight / 2},
            {std::min(kCaretWidth, rect.size.width), lineHeight}};
    }
    return shown;
}

CGSize UITextField::sizeThatFits(const CGSize&) const {
    double width =
        TextMetrics::widthOfText(m_text.empty() ? m_placeholder : m_text, m_font) + 2 * borderInset();
    if (isLeftViewVisible()) {
        width += m_leftView->frame().size.width;
    }
    if (isRightViewVisible()) {
        width += m_rightView->frame().size.width;
    } else if (isClearButtonVisible()) {
        width += kClearButtonSize + kClearButtonRightMargin;
    }
    double padding = m_borderStyle == UITextBorderStyleRoundedRect ? 10
                     : m_borderStyle == UITextBorderStyleNone      ? 0
                                                                   : 6;
    return {std::ceil(width), std::ceil(m_font.lineHeight() + padding)};
}

// --- Editing ---

bool UITextField::canBecomeFirstResponder() const {
    return isEnabled() && isUserInteractionEnabled();
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (m_beginning || !canBecomeFirstResponder()) {
        return false;
    }
    auto keep = weak_from_this().lock();
    {
        FlagScope asking(m_beginning);
        if (m_delegate && !m_delegate->textFieldShouldBeginEditing(this)) {
            return false;
        }
    }
    if (isFirstResponder()) {
        return true;  // the delegate made it so
    }
    UIKeyboard::shared().beginHandover();
    bool became = UIResponder::becomeFirstResponder();
    UIKeyboard::shared().endHandover();
    return became;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        return true;
    }
    if (m_resigning || !canResignFirstResponder()) {
        return false;
    }
    auto keep = weak_from_this().lock();
    {
        FlagScope asking(m_resigning);
        if (m_delegate && !m_delegate->textFieldShouldEndEditing(this)) {
            return false;
        }
    }
    return UIResponder::resignFirstResponder();
}

void UITextField::firstResponderDidChange(bool isFirst) {
    auto keep = weak_from_this().lock();
    auto& center = NSNotificationCenter::defaultCenter();
    if (isFirst) {
        m_editing = true;
        if (m_clearsOnBeginEditing && !m_text.empty() &&
            (!m_delegate || m_delegate->textFieldShouldClear(this))) {
            m_text.clear();
        }
        m_selection = {utf16Length(m_text), 0};
        updateOverlays();
        if (m_delegate) {
            m_delegate->textFieldDidBeginEditing(this);
        }
        sendActionsForControlEvents(UIControlEventEditingDidBegin);
        center.postNotificationName(UITextFieldTextDidBeginEditingNotification, this);
        if (isFirstResponder()) {
            UIKeyboard::shared().show(this);
        }
    } else {
        m_editing = false;
        updateOverlays();
        if (m_delegate) {
            m_delegate->textFieldDidEndEditing(this);
        }
        sendActionsForControlEvents(UIControlEventEditingDidEnd);
        center.postNotificationName(UITextFieldTextDidEndEditingNotification, this);
        UIKeyboard::shared().hide(this);
    }
}

void UITextField::willMoveToWindow(UIWindow* newWindow) {
    UIControl::willMoveToWindow(newWindow);
    if (!newWindow && window() && isFirstResponder()) {
        // Leaving the screen ends editing even when the field would rather keep it.
        forgetIfFirstResponder();
        firstResponderDidChange(false);
    }
}

void UITextField::tapCompleted(const UIEvent*) {
    becomeFirstResponder();
}

bool UITextField::beginEditingForTyping() {
    if (m_editing) {
        return true;
    }
    if (!becomeFirstResponder() || !m_editing) {
        LXLog("{} cannot begin editing; dropping the typing", className());
        return false;
    }
    return true;
}

void UITextField::textDidChange() {
    updateOverlays();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification, this);
}

bool UITextField::replaceRange(NSRange range, const std::string& replacement) {
    range = clampUTF16Range(m_text, range);
    if (m_delegate && !m_delegate->shouldChangeCharactersInRange(this, range, replacement)) {
        return false;
    }
    // The delegate may have set the text itself; the range is applied to what is there now.
    range = clampUTF16Range(m_text, range);
    m_text = replaceUTF16Range(m_text, range, replacement);
    m_selection = {range.location + utf16Length(replacement), 0};
    textDidChange();
    return true;
}

bool UITextField::insertText(const std::string& text) {
    auto keep = weak_from_this().lock();
    if (!beginEditingForTyping()) {
        return false;
    }
    bool changed = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t newline = text.find('\n', start);
        std::string piece =
            text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        std::erase(piece, '\r');
        if (!piece.empty()) {
            changed = replaceRange(m_selection, piece) || changed;
        }
        if (newline == std::string::npos) {
            break;
        }
        simulateReturnKey();
        if (!m_editing) {
            break;  // keys typed after the keyboard went away go nowhere
        }
        start = newline + 1;
    }
    return changed;
}

bool UITextField::deleteBackward() {
    auto keep = weak_from_this().lock();
    if (!m_editing) {
        LXLog("{} is not editing; nothing to delete", className());
        return false;
    }
    NSRange range = m_selection;
    if (range.length == 0) {
        if (range.location == 0) {
            return false;
        }
        size_t caret = utf8OffsetFromUTF16Offset(m_text, range.location);
        size_t start = utf16OffsetFromUTF8Offset(m_text, previousCharacterBoundary(m_text, caret));
        range = {start, range.location - start};
    }
    return replaceRange(range, "");
}

bool UITextField::simulateReturnKey() {
    auto keep = weak_from_this().lock();
    if (!m_editing) {
        LXLog("{} is not editing; the return key goes nowhere", className());
        return false;
    }
    if (m_enablesReturnKeyAutomatically && m_text.empty()) {
        return false;
    }
    if (m_delegate && !m_delegate->textFieldShouldReturn(this)) {
        return false;
    }
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    if ((allControlEvents() & UIControlEventEditingDidEndOnExit) && isFirstResponder()) {
        resignFirstResponder();
    }
    return true;
}

bool UITextField::simulateClearButton() {
    if (!isClearButtonVisible()) {
        LXLog("{} shows no clear button", className());
        return false;
    }
    auto keep = weak_from_this().lock();
    if (!m_editing && !becomeFirstResponder()) {
        return false;
    }
    if (m_text.empty()) {
        return true;  // clearsOnBeginEditing already emptied it
    }
    if (m_delegate && !m_delegate->textFieldShouldClear(this)) {
        return false;
    }
    m_text.clear();
    m_selection = {0, 0};
    textDidChange();
    return true;
}
