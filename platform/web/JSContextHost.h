#pragma once
// One page's JavaScript world: a JavaScriptCore global context with the small
// DOM that headless pages use: `window` (the global object), `document`
// (title, URL, readyState, event listeners), `location` (href and its parts,
// assign, replace), setTimeout/setInterval and their clears on the main run
// loop, `console` into the log, and a Date whose "now" is the main run loop's
// clock (virtual under tests and scenarios), never the machine's. A host is made for every page and dropped
// with it; dropping it cancels its timers and releases the context.
// Main thread only.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include <JavaScriptCore/JavaScript.h>

class JSContextHost {
public:
    // Receives the text assigned to location (href, assign, replace) exactly as written.
    using NavigationHandler = std::function<void(const std::string& urlText)>;

    JSContextHost(std::string pageURL, NavigationHandler onNavigation);
    ~JSContextHost();
    JSContextHost(const JSContextHost&) = delete;
    JSContextHost& operator=(const JSContextHost&) = delete;

    const std::string& pageURL() const { return m_pageURL; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // Runs one of the page's scripts; an exception is logged and gives false.
    bool runScript(const std::string& source, const std::string& sourceURL, int startingLine);
    // Runs text for the app: a string, number or boolean result as text; anything
    // else, and an exception (logged), gives "".
    std::string evaluate(const std::string& script);
    // The scripts have run: DOMContentLoaded on document, then load on window.
    void dispatchLoadEvents();

private:
    struct Timer;

    static JSContextHost* from(JSContextRef ctx);
    void logException(const std::string& where, JSValueRef exception);
    // Runs a script that gives a function and calls it with `arguments`:
    // its result, or null (the exception logged under `name`).
    JSValueRef callPrelude(const char* name, const char* source, std::initializer_list<JSValueRef> arguments);
    void navigate(JSContextRef ctx, JSValueRef value, JSValueRef* exception);
    JSValueRef addTimer(JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[], bool repeats,
                        JSValueRef* exception);
    void clearTimer(JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[]);
    void scheduleTimer(int id, double delay);
    void fireTimer(int id);
    void fireEvent(JSObjectRef target, const char* type);

    static JSValueRef getGlobalLocation(JSContextRef, JSObjectRef, JSStringRef, JSValueRef*);
    static bool setLocation(JSContextRef, JSObjectRef, JSStringRef, JSValueRef, JSValueRef*);
    static JSValueRef getDocumentProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef*);
    static bool setDocumentTitle(JSContextRef, JSObjectRef, JSStringRef, JSValueRef, JSValueRef*);
    static JSValueRef getLocationProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef*);
    static JSValueRef locationAssign(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                     JSValueRef*);
    static JSValueRef locationToString(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                       JSValueRef*);
    static JSValueRef setTimeoutCallback(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                         JSValueRef*);
    static JSValueRef setIntervalCallback(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                          JSValueRef*);
    static JSValueRef clearTimerCallback(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                         JSValueRef*);
    template <int Level>
    static JSValueRef consoleCallback(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                      JSValueRef*);

    std::string m_pageURL;
    NavigationHandler m_onNavigation;
    std::string m_title;
    std::string m_readyState = "loading";

    JSClassRef m_globalClass = nullptr;
    JSClassRef m_documentClass = nullptr;
    JSClassRef m_locationClass = nullptr;
    JSGlobalContextRef m_context = nullptr;
    // Protected from the collector for the context's life: nothing in the page refers to them.
    JSObjectRef m_location = nullptr;
    JSObjectRef m_document = nullptr;
    JSObjectRef m_fireEvent = nullptr;

    std::map<int, std::shared_ptr<Timer>> m_timers;
    int m_nextTimerId = 1;
    int m_timerNesting = 0;  // nesting level of the timer whose callback is running
};
