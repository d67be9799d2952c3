#pragma once
// One page's JavaScript world: a JavaScriptCore global context with the small
// DOM that headless pages use: `window` (the global object), `document`
// (title, URL, readyState, event listeners), `location` (href and its parts,
// assign, replace), setTimeout/setInterval and their clears on the main run
// loop, `console` into the log, and a Date whose "now" is the main run loop's
// clock (virtual under tests and scenarios), never the machine's. A host is made for every page and dropped
// with it; dropping it cancels its timers and releases the context.
//
// All of a page's JavaScript is held to the script limits: its scripts, its
// timers, its events, what the app evaluates in it, and the promise jobs the
// engine runs at the end of each of those, counted together. A long run is
// looked at after each slice of its CPU time, and a chain of short promise
// jobs before each callback the page handed to a promise (the engine's watchdog counts every job afresh, so
// it never sees a chain; a chain made only of awaits, or of a thenable resolving with itself, calls no such
// callback and is not held). The page may spend `seconds` of CPU time in script, and earns back `renewal` of
// every second of the run loop's clock it stays open, never holding more than `seconds`: a page that works
// now and then lives as long as it is shown, while one that keeps the CPU busy, in one run or in any number
// of short ones, is stopped about `seconds` after it began. The page is stopped too once the process's
// resident memory has grown by more than `memoryBytes` while its scripts ran (summed over its runs). A stop
// cancels the page's timers, nothing of it runs again, and the stop handler
// hears why.
//
// The host may end every running script at once (setInterruptCheck): its
// page is stopped as for its limits.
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
        // As the device holds a page's script: ten seconds of CPU time.
        double seconds = 10;
        // Far more than the pages we show take; far less than gets an app ended on a phone.
        uint64_t memoryBytes = uint64_t{256} << 20;
        // CPU seconds earned back for each second the page stays open: enough for a
        // page that answers the app's requests all day, too little to keep a core busy.
        double renewal = 0.1;
    };
    static ScriptLimits scriptLimits();
    // For tests: other limits for every page from now on.
    static void setScriptLimits(ScriptLimits limits);
    // For the host: asked whenever a running script is looked at (at least every
    // slice of its CPU time, and before each run); true ends the run and stops its
    // page ("the app is ending"). Called on the main thread; null for none.
    using InterruptCheck = bool (*)();
    static void setInterruptCheck(InterruptCheck check);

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

    static JSContextHost* from(JSContextRef ctx);
    // Runs `work`, which calls into the engine, as one run of the page's
    // JavaScript, with the engine's own work at the end of each call (the page's
    // queued promise jobs); false when the page was stopped before it could
    // begin. Inside a run (the engine calling us back) it is part of that run.
    bool inRun(const std::function<void()>& work);
    void takePendingTermination();
    // Why the run under way must end, or "" while it may go on.
    static std::string lookAtRun();
    static JSValueRef promiseGuard(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                   JSValueRef*);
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
    // The CPU time the page may still spend, with what it earned since it last ran.
    double renewedBudget();
    void endRun(double cpuSeconds, int64_t residentGrowth);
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
    double m_cpuBudget = 0;      // seconds of CPU time the page may still spend in script
    double m_budgetTime = 0;     // the run loop's time when the budget was last renewed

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
