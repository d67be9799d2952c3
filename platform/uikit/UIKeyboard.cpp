/*
 * Runs the shared keyboard's show, hide and rotate sequence: each change first flushes any Did
 * notifications still pending, takes begin and end frames from the current screen and device,
 * posts the Will notifications at once and queues the Did pair on the main run loop for
 * kAnimationDuration later. The single instance is tied to the main run loop's instance id and is
 * wiped when that id changes. A handover depth lets a hide wait until focus has settled, and the
 * typing calls forward to the client field.
 */
#include "platform/uikit/UIKeyboard.h"

#include <nlohmann/json.hpp>

#include "platform/device/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/log/Log.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"

namespace {

nlohmann::json rectJSON(const CGRect& r) {
    return nlohmann::json::array({r.origin.x, r.origin.y, r.size.width, r.size.height});
}

}  // namespace

// The loop check runs on every access, so no caller sees state left over from an earlier run loop.
UIKeyboard& UIKeyboard::shared() {
    static UIKeyboard keyboard;
    keyboard.refreshForLoop();
    return keyboard;
}

void UIKeyboard::resetShared() {
    UIKeyboard& keyboard = shared();
    // The queued timer is cancelled before the wipe; left alive, it would call flushPendingDid
    // later and could post a newer change's Did notifications early.
    if (keyboard.m_pendingDid) {
        RunLoop::main().cancel(keyboard.m_pendingDid);
    }
    keyboard = UIKeyboard();
    // The assignment zeroes m_loop, so it is set again or the next shared() would see a loop
    // change.
    keyboard.m_loop = RunLoop::main().instanceId();
}

void UIKeyboard::refreshForLoop() {
    uint64_t loop = RunLoop::main().instanceId();
    if (m_loop != loop) {
        *this = UIKeyboard();  // work queued on the old loop went with it
        m_loop = loop;
    }
}

// A square screen counts as portrait. For example, a pad in landscape gives 352 and a phone in
// portrait gives 216.
double UIKeyboard::height() {
    CGRect screen = UIScreen::mainScreen().bounds();
    bool landscape = screen.size.width > screen.size.height;
    if (DeviceProfile::current().idiom == DeviceIdiom::Pad) {
        return landscape ? 352 : 264;
    }
    return landscape ? 162 : 216;
}

CGRect UIKeyboard::shownFrame() const {
    CGRect screen = UIScreen::mainScreen().bounds();
    double h = height();
    // For example, a 320x568 portrait phone screen gives {0, 352, 320, 216}, since 568 - 216 =
    // 352.
    return {{0, screen.size.height - h}, {screen.size.width, h}};
}

CGRect UIKeyboard::hiddenFrame() const {
    CGRect screen = UIScreen::mainScreen().bounds();
    return {{0, screen.size.height}, {screen.size.width, height()}};
}

bool UIKeyboard::isVisible() const {
    return m_visible;
}

CGRect UIKeyboard::frame() const {
    // While hidden the frame is worked out on each call, so it follows the current orientation.
    return m_visible ? m_frame : hiddenFrame();
}

UITextField* UIKeyboard::client() const {
    return m_client;
}

void UIKeyboard::post(const char* name, const CGRect& begin, const CGRect& end) const {
    nlohmann::json info = {
        {UIKeyboardFrameBeginUserInfoKey, rectJSON(begin)},
        {UIKeyboardFrameEndUserInfoKey, rectJSON(end)},
        {UIKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
        {UIKeyboardAnimationCurveUserInfoKey, kAnimationCurve},
    };
    NSNotificationCenter::defaultCenter().postNotificationName(name, nullptr, std::move(info));
}

void UIKeyboard::scheduleDid(bool shown, const CGRect& begin, const CGRect& end) {
    m_pendingShown = shown;
    m_pendingBegin = begin;
    m_pendingEnd = end;
    // The timer goes through shared() rather than capturing this. It overwrites the pending
    // fields, which is why each caller flushes first.
    m_pendingDid =
        RunLoop::main().postAfter(kAnimationDuration, [] { UIKeyboard::shared().flushPendingDid(); });
}

void UIKeyboard::flushPendingDid() {
    // The timer and the start of every change both call this. A zero id means nothing is
    // outstanding, so a second call posts nothing. The cancel drops the timer when the flush comes
    // early.
    if (!m_pendingDid) {
        return;
    }
    RunLoop::main().cancel(m_pendingDid);
    m_pendingDid = 0;
    if (!(m_pendingBegin == m_pendingEnd)) {
        post(UIKeyboardDidChangeFrameNotification, m_pendingBegin, m_pendingEnd);
    }
    post(m_pendingShown ? UIKeyboardDidShowNotification : UIKeyboardDidHideNotification, m_pendingBegin,
         m_pendingEnd);
}

void UIKeyboard::show(UITextField* field) {
    m_hidePending = false;
    m_client = field;
    // The flush comes before the frames are read, so the last change's Did notifications come
    // before this change's Will notifications.
    flushPendingDid();
    // When focus moves between fields while the keyboard is up, begin and end are both the shown
    // frame. WillChangeFrame is then skipped, but WillShow is still posted.
    CGRect begin = m_visible ? m_frame : hiddenFrame();
    CGRect end = shownFrame();
    m_visible = true;
    m_frame = end;
    if (!(begin == end)) {
        post(UIKeyboardWillChangeFrameNotification, begin, end);
    }
    post(UIKeyboardWillShowNotification, begin, end);
    scheduleDid(true, begin, end);
}

void UIKeyboard::hide(UITextField* field) {
    // A field that no longer owns the keyboard cannot lower it after another field has shown it.
    if (field != m_client) {
        return;
    }
    // The show that follows a handover clears m_hidePending, which cancels this deferred hide.
    if (m_handoverDepth > 0) {
        m_hidePending = true;
        return;
    }
    doHide();
}

void UIKeyboard::doHide() {
    m_hidePending = false;
    m_client = nullptr;
    if (!m_visible) {
        return;
    }
    flushPendingDid();
    CGRect begin = m_frame;
    CGRect end = hiddenFrame();
    m_visible = false;
    // The hidden frame lies below the screen and always differs from the resting frame, so
    // WillChangeFrame is posted without a check.
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillHideNotification, begin, end);
    scheduleDid(false, begin, end);
}

void UIKeyboard::clientGone(UITextField* field) {
    if (field == m_client) {
        doHide();
    }
}

void UIKeyboard::beginHandover() {
    ++m_handoverDepth;
}

void UIKeyboard::endHandover() {
    // A stray end at depth 0 is ignored. Only the outermost end runs a hide that was held back.
    if (m_handoverDepth > 0 && --m_handoverDepth == 0 && m_hidePending) {
        doHide();
    }
}

void UIKeyboard::screenDidChange() {
    if (!m_visible) {
        return;
    }
    flushPendingDid();
    CGRect begin = m_frame;
    CGRect end = shownFrame();
    // A change that leaves the frame the same posts nothing.
    if (begin == end) {
        return;
    }
    m_frame = end;
    post(UIKeyboardWillChangeFrameNotification, begin, end);
    post(UIKeyboardWillShowNotification, begin, end);
    scheduleDid(true, begin, end);
}

bool UIKeyboard::typeText(const std::string& text) {
    if (!m_client) {
        LXLog("no text field has the keyboard; dropping typed text");
        return false;
    }
    return m_client->insertText(text);
}

bool UIKeyboard::deleteBackward() {
    if (!m_client) {
        LXLog("no text field has the keyboard; dropping delete");
        return false;
    }
    return m_client->deleteBackward();
}

bool UIKeyboard::pressReturn() {
    if (!m_client) {
        LXLog("no text field has the keyboard; dropping return");
        return false;
    }
    return m_client->simulateReturnKey();
}
