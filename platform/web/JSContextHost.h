#pragma once
// One page's JavaScript world: a JavaScriptCore global context with the small
// DOM that headless pages use: `window` (the global object), `document`
// (title, URL, readyState, event listeners), `location` (href and its parts,
// assign, replace), setTimeout/setInterval and their clears on the main run
// loop, `console` into the log, and a Date whose "now" is the main run loop's
// clock (virtual under tests and scenarios), never the machine's. A host is made for every page and dropped
// with it; dropping it cancels its timers and releases the context.
//
// Every run of the page's JavaScript (a script, a timer, an event, an
// evaluation for the app) is held to the script limits: a run that takes
// more CPU time than `seconds` is ended, and so are the page's scripts once
// the process's resident memory has grown by more than `memoryBytes` while
// they ran (summed over the page's runs). Either stops the page: its timers
// are cancelled, nothing of it runs again, and the stop handler hears why.
// Main thread only.

#include <cstdint>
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
    // Told once, at the end of the run that stopped the page, why it was stopped.
    using StopHandler = std::function<void(const std::string& reason)>;

    struct ScriptLimits {
        // As the device holds a page's script: ten seconds of each run.
        double seconds = 10;
        // Far more than the pages we show take; far less than gets an app ended on a phone.
        uint64_t memoryBytes = uint64_t{256} << 20;
    };
    static ScriptLimits scriptLimits();
    // For tests: other limits for every page from now on.
    static void setScriptLimits(ScriptLimits limits);

    JSContextHost(std::string pageURL, NavigationHandler onNavigation);
    ~JSContextHost();
    JSContextHost(const JSContextHost&) = delete;
    JSContextHost& operator=(const JSContextHost&) = delete;

    const std::string& pageURL() const { return m_pageURL; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    void setStopHandler(StopHandler onStopped) { m_onStopped = std::move(onStopped); }
    // Why the page was stopped; empty while it runs.
    const std::string& stopReason() const { return m_stopReason; }
    bool isStopped() const { return !m_stopReason.empty(); }

    // Runs one of the page's scripts; an exception (or a stopped page) gives false.
    bool runScript(const std::string& source, const std::string& sourceURL, int startingLine);
    // Runs text for the app: a string, number or boolean result as text; anything
    // else, and an exception (logged), gives "".
    std::string evaluate(const std::string& script);
    // The scripts have run: DOMContentLoaded on document, then load on window.
    void dispatchLoadEvents();

private:
    struct Timer;
    class Run;
    friend class Run;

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
    void endRun(int64_t residentGrowth);
    void stop(const std::string& reason);
    static JSContextGroupRef sharedGroup();
    static void armWatchdog(JSContextGroupRef group);
    static bool shouldTerminate(JSContextRef ctx, void* context);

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
    StopHandler m_onStopped;
    std::string m_stopReason;
    std::string m_pendingStop;   // set inside a run, acted on when it ends
    int64_t m_memoryGrowth = 0;  // bytes the process grew by while this page's scripts ran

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
