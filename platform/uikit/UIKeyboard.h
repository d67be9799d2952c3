#pragma once
// The simulated on-screen keyboard. It rises when a text field becomes first
// responder and falls when the field resigns, posting UIKit's keyboard
// notifications on the default notification center (object: none):
//   show: UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
//         then after the animation UIKeyboardDidChangeFrameNotification,
//         UIKeyboardDidShowNotification;
//   hide: the same with WillHide / DidHide.
// userInfo holds "UIKeyboardFrameBeginUserInfoKey" and
// "UIKeyboardFrameEndUserInfoKey" as [x, y, width, height] in screen
// coordinates (the screen as currently oriented; below the screen when
// hidden), "UIKeyboardAnimationDurationUserInfoKey" 0.25 and
// "UIKeyboardAnimationCurveUserInfoKey" 7.
//
// Focus moving from one text field to another does not hide the keyboard:
// the new field's show posts WillShow and DidShow again with equal begin and
// end frames, as iOS does. A Did notification still pending when the next
// change starts is posted first, so the notifications always pair up.
//
// Heights: phone 216 (portrait) / 162 (landscape), pad 264 / 352.
//
// The state belongs to the current main run loop: a fresh loop (a new test)
// starts with the keyboard down. Main thread only.

#include <string>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/dispatch/RunLoop.h"

class UITextField;

inline constexpr const char UIKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
inline constexpr const char UIKeyboardDidShowNotification[] = "UIKeyboardDidShowNotification";
inline constexpr const char UIKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
inline constexpr const char UIKeyboardDidHideNotification[] = "UIKeyboardDidHideNotification";
inline constexpr const char UIKeyboardWillChangeFrameNotification[] = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char UIKeyboardDidChangeFrameNotification[] = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char UIKeyboardFrameBeginUserInfoKey[] = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char UIKeyboardFrameEndUserInfoKey[] = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char UIKeyboardAnimationDurationUserInfoKey[] =
    "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char UIKeyboardAnimationCurveUserInfoKey[] = "UIKeyboardAnimationCurveUserInfoKey";

class UIKeyboard {
public:
    static UIKeyboard& shared();
    // Tests: the keyboard down, no field, nothing pending (no notifications).
    static void resetShared();

    bool isVisible() const;
    // Where the keyboard is (or would rest below the screen when hidden), in screen coordinates.
    CGRect frame() const;
    // The keyboard's height on the current device and orientation.
    static double height();
    // The field typing goes to, or null.
    UITextField* client() const;

    // --- Text fields call these ---
    void show(UITextField* field);
    void hide(UITextField* field);
    // A field that dies while first responder.
    void clientGone(UITextField* field);
    // Between these, a hide is held back: when a show follows, focus moved
    // from field to field and the keyboard stays up.
    void beginHandover();
    void endHandover();

    // The orientation changed: a visible keyboard posts the change of frame
    // (WillChangeFrame, WillShow, DidChangeFrame, DidShow with the new frames).
    void screenDidChange();

    // --- Typing for the host and tests: goes to the client field ---
    bool typeText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();

    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

private:
    UIKeyboard() = default;
    void refreshForLoop();
    // The oriented screen at the time of asking.
    CGRect shownFrame() const;
    CGRect hiddenFrame() const;
    void post(const char* name, const CGRect& begin, const CGRect& end) const;
    void flushPendingDid();
    void scheduleDid(bool shown, const CGRect& begin, const CGRect& end);
    void doHide();

    uint64_t m_loop = 0;
    bool m_visible = false;
    CGRect m_frame{};  // where the visible keyboard rests
    UITextField* m_client = nullptr;
    int m_handoverDepth = 0;
    bool m_hidePending = false;
    // The Did notifications of the last change, posted when its animation ends.
    RunLoop::ItemId m_pendingDid = 0;
    bool m_pendingShown = false;
    CGRect m_pendingBegin{};
    CGRect m_pendingEnd{};
};
