#include "platform/web/JSContextHost.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "platform/dispatch/RunLoop.h"
#include "platform/log/Log.h"
#include "platform/web/JSStringPtr.h"
#include "platform/web/WebURL.h"

// JavaScriptCore's watchdog is API on Apple's platforms, but its header
// (JSContextRefPrivate.h) is not among those the system's development package
// installs. The library exports the function, so it is declared here as the
// engine defines it.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
}

namespace {

constexpr JSPropertyAttributes kFixed = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
// Browsers stop short timers from spinning once they nest deeper than this.
constexpr int kMaxUnclampedNesting = 5;
constexpr double kMinimumClampedDelay = 0.004;
constexpr double kLongestDelayMilliseconds = 2147483647.0;
const char* const kConsoleLevels[] = {"log", "info", "warn", "error", "debug"};

// Event listeners for window and document, written in the page's own language:
// the returned function fires one event at one target.
constexpr const char* kEventPrelude = R"JS((function (win, doc) {
    var registries = [];
    function listenersOf(target) {
        for (var i = 0; i < registries.length; i++) {
            if (registries[i].target === target) return registries[i].listeners;
        }
        var listeners = Object.create(null);
        registries.push({ target: target, listeners: listeners });
        return listeners;
    }
    [win, doc].forEach(function (target) {
        target.addEventListener = function (type, listener) {
            if (typeof listener !== "function") return;
            var list = listenersOf(target)[type] || (listenersOf(target)[type] = []);
            if (list.indexOf(listener) < 0) list.push(listener);
        };
        target.removeEventListener = function (type, listener) {
            var list = listenersOf(target)[type];
            var at = list ? list.indexOf(listener) : -1;
            if (at >= 0) list.splice(at, 1);
        };
    });
    return function (target, type) {
        var event = { type: type, target: target, currentTarget: target, bubbles: false, cancelable: false,
                      defaultPrevented: false, preventDefault: function () {},
                      stopPropagation: function () {} };
        var list = (listenersOf(target)[type] || []).slice();
        var handler = target["on" + type.toLowerCase()];
        if (typeof handler === "function") list.unshift(handler);
        for (var i = 0; i < list.length; i++) {
            try { list[i].call(target, event); } catch (e) { console.error("Uncaught " + e); }
        }
    };
}))JS";

// The page's clock is the device's: Date (its constructor without
// arguments, called as a function, and Date.now) reads the main run loop's
// clock, as the app's own dates do, so a page's "now" moves with tests and
// scenarios and never with the machine's wall clock.
constexpr const char* kClockPrelude = R"JS((function (win, clock) {
    var SystemDate = win.Date;
    var PageDate = new Proxy(SystemDate, {
        construct: function (target, args, newTarget) {
            return Reflect.construct(target, args.length > 0 ? args : [clock()], newTarget);
        },
        apply: function () {
            return SystemDate.prototype.toString.call(new SystemDate(clock()));
        }
    });
    Object.defineProperty(SystemDate, "now",
                          { value: function now() { return clock(); }, writable: true, configurable: true });
    Object.defineProperty(SystemDate.prototype, "constructor",
                          { value: PageDate, writable: true, configurable: true });
    Object.defineProperty(win, "Date", { value: PageDate, writable: true, configurable: true });
}))JS";

// Every callback the page hands to a promise (then, and so catch, finally and
// the combinators, which call it) is called through the guard, which throws
// once the page's run must end. The original then stays in this closure only,
// so the page cannot go round the guard. (These contexts have no queueMicrotask.)
constexpr const char* kPromiseGuardPrelude = R"JS((function (win, guard) {
    function guarded(callback) {
        if (typeof callback !== "function") return callback;
        return function (value) {
            guard();
            return callback(value);
        };
    }
    var originalThen = win.Promise.prototype.then;
    Object.defineProperty(win.Promise.prototype, "then", {
        value: function then(onFulfilled, onRejected) {
            return originalThen.call(this, guarded(onFulfilled), guarded(onRejected));
        },
        writable: true, configurable: true
    });
}))JS";

// Milliseconds since 1970 on the main run loop's clock, whole as Date.now gives them.
JSValueRef runLoopMilliseconds(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                               JSValueRef*) {
    return JSValueMakeNumber(ctx, std::floor(RunLoop::main().now() * 1000));
}

// A long run is looked at after each slice of its CPU time.
constexpr double kWatchdogSlice = 0.025;

JSContextHost::ScriptLimits& limits() {
    static JSContextHost::ScriptLimits current;
    return current;
}

JSContextHost::InterruptCheck g_interruptCheck = nullptr;

bool interrupted() {
    return g_interruptCheck && g_interruptCheck();
}

constexpr const char* kInterrupted = "the app is ending";

double threadCPUSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The process's resident memory as the kernel counts it; 0 when it can't be
// read. Read twice a run, so the file stays open: a read from its start is a
// fresh count.
int64_t residentBytes() {
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[128];
    const ssize_t length = ::pread(fd, text, sizeof text, 0);
    // "<size> <resident> ...", in pages.
    const char* end = text + std::max<ssize_t>(length, 0);
    const char* at = std::find(static_cast<const char*>(text), end, ' ');
    int64_t pages = 0;
    if (at == end || std::from_chars(at + 1, end, pages).ec != std::errc()) {
        return 0;
    }
    return pages * static_cast<int64_t>(::sysconf(_SC_PAGESIZE));
}

std::string tooMuchMemory() {
    return fmt::format("its scripts took more than {} MiB of memory", limits().memoryBytes >> 20);
}

std::string tooMuchTime() {
    return fmt::format("its script ran for more than {} s", limits().seconds);
}

// The run of JavaScript under way: pages run one at a time, on the main thread.
struct RunState {
    JSContextHost* host = nullptr;
    double cpuStart = 0;
    double budget = 0;  // the CPU time the page had when the run began
    int64_t residentStart = 0;
    double memoryLookedAt = 0;  // the run's CPU time when its memory was last read
};

RunState& currentRun() {
    static RunState run;
    return run;
}

}  // namespace

// Every page of the process runs in one virtual machine, kept to the end: a
// machine per page would cost its start-up on every load, and tearing one down
// runs JavaScriptCore's own shutdown paths for nothing.
JSContextGroupRef JSContextHost::sharedGroup() {
    static JSContextGroupRef group = [] {
        JSContextGroupRef made = JSContextGroupCreate();
        armWatchdog(made);
        return made;
    }();
    return group;
}

void JSContextHost::armWatchdog(JSContextGroupRef group) {
    JSContextGroupSetExecutionTimeLimit(group, std::min(kWatchdogSlice, limits().seconds), shouldTerminate,
                                        nullptr);
}

JSContextHost::ScriptLimits JSContextHost::scriptLimits() {
    return limits();
}

void JSContextHost::setScriptLimits(ScriptLimits newLimits) {
    limits() = newLimits;
    armWatchdog(sharedGroup());
}

void JSContextHost::setInterruptCheck(InterruptCheck check) {
    g_interruptCheck = check;
}

std::string JSContextHost::lookAtRun() {
    RunState& run = currentRun();
    JSContextHost& host = *run.host;
    if (!host.m_pendingStop.empty()) {
        return host.m_pendingStop;
    }
    const double cpu = threadCPUSeconds() - run.cpuStart;
    if (interrupted()) {
        return kInterrupted;
    }
    if (cpu > run.budget) {
        return tooMuchTime();
    }
    // A read of the process's memory costs a system call: once a slice.
    if (cpu - run.memoryLookedAt >= kWatchdogSlice || cpu < run.memoryLookedAt) {
        run.memoryLookedAt = cpu;
        if (host.m_memoryGrowth + (residentBytes() - run.residentStart) >
            static_cast<int64_t>(limits().memoryBytes)) {
            return tooMuchMemory();
        }
    }
    return {};
}

// Called by the engine on the main thread, inside a run, after each slice of
// its CPU time. True ends the run at once: the page's code can't catch it.
bool JSContextHost::shouldTerminate(JSContextRef, void*) {
    const RunState& run = currentRun();
    if (!run.host) {
        return true;  // JavaScript runs only inside a run: anything else is ended
    }
    run.host->m_pendingStop = lookAtRun();
    if (!run.host->m_pendingStop.empty()) {
        return true;
    }
    // The engine gives no second slice by itself once it has called back.
    armWatchdog(sharedGroup());
    return false;
}

// Called before every promise reaction of the page runs its callback. The engine runs each such job as an
// entry of its own and its watchdog counts each entry afresh, so a chain of short jobs would never be looked
// at: the run is looked at here instead, and once it must end, no callback of the page runs again (each job
// throws before it, its promise rejects, and the handlers of that rejection are held back the same way).
JSValueRef JSContextHost::promiseGuard(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                       JSValueRef* exception) {
    const RunState& run = currentRun();
    if (run.host) {
        run.host->m_pendingStop = lookAtRun();
    }
    if (!run.host || !run.host->m_pendingStop.empty()) {
        JSValueRef message = JSStringPtr::makeString(ctx, "the page's script was stopped");
        *exception = JSObjectMakeError(ctx, 1, &message, nullptr);
    }
    return JSValueMakeUndefined(ctx);
}

double JSContextHost::renewedBudget() {
    const ScriptLimits& limit = limits();
    const double now = RunLoop::main().now();
    const double earned = std::max(0.0, now - m_budgetTime) * limit.renewal;
    m_budgetTime = now;
    m_cpuBudget = std::min(limit.seconds, m_cpuBudget + earned);
    return m_cpuBudget;
}

bool JSContextHost::inRun(const std::function<void()>& work) {
    RunState& run = currentRun();
    if (run.host) {
        // The engine called us back inside a run (a native function the page
        // calls reads one of its values): the outer run counts it.
        work();
        return true;
    }
    if (isStopped()) {
        return false;
    }
    if (interrupted()) {
        stop(kInterrupted);
        return false;
    }
    run.host = this;
    run.budget = renewedBudget();
    run.residentStart = residentBytes();
    run.cpuStart = threadCPUSeconds();
    run.memoryLookedAt = 0;
    work();
    if (!m_pendingStop.empty()) {
        takePendingTermination();
    }
    const double cpuSeconds = threadCPUSeconds() - run.cpuStart;
    const int64_t residentGrowth = residentBytes() - run.residentStart;
    run.host = nullptr;
    endRun(cpuSeconds, residentGrowth);
    return true;
}

// The engine runs the page's promise jobs when our call returns; a run ended
// among them leaves the end pending in the engine, to be thrown into whatever
// enters it next: another page's run, or the making of a page, which the
// engine refuses outright. An empty script in the page being stopped takes it.
void JSContextHost::takePendingTermination() {
    JSValueRef exception = nullptr;
    JSEvaluateScript(m_context, JSStringPtr("").get(), nullptr, nullptr, 1, &exception);
}

void JSContextHost::endRun(double cpuSeconds, int64_t residentGrowth) {
    m_cpuBudget -= cpuSeconds;
    if (m_pendingStop.empty() && m_cpuBudget < 0) {
        m_pendingStop = tooMuchTime();
    }
    // Memory handed back during a run counts for the page; a page never banks credit below nothing.
    m_memoryGrowth = std::max<int64_t>(0, m_memoryGrowth + residentGrowth);
    if (m_pendingStop.empty() && m_memoryGrowth > static_cast<int64_t>(limits().memoryBytes)) {
        m_pendingStop = tooMuchMemory();
    }
    if (!m_pendingStop.empty() && m_stopReason.empty()) {
        stop(m_pendingStop);
    }
}

void JSContextHost::stop(const std::string& reason) {
    m_stopReason = reason;
    m_timers.clear();
    RunLoop::main().cancelTarget(this);
    LXLog("stopped the page {}: {}", WebURL::redacted(m_pageURL), reason);
    if (m_onStopped) {
        m_onStopped(reason);
    }
}

namespace {

bool nameIs(JSStringRef name, const char* text) {
    return JSStringIsEqualToUTF8CString(name, text);
}

std::string describe(JSContextRef ctx, JSValueRef value) {
    if (JSValueIsObject(ctx, value) && !JSObjectIsFunction(ctx, JSValueToObject(ctx, value, nullptr))) {
        JSValueRef exception = nullptr;
        JSStringPtr json(JSValueCreateJSONString(ctx, value, 0, &exception));
        if (json.get() && !exception) {
            return json.utf8();
        }
    }
    return JSStringPtr::valueToUTF8(ctx, value).value_or("?");
}

}  // namespace

struct JSContextHost::Timer {
    explicit Timer(JSGlobalContextRef context) : context(context) {}
    ~Timer() {
        if (function) {
            JSValueUnprotect(context, function);
        }
        for (JSValueRef argument : arguments) {
            JSValueUnprotect(context, argument);
        }
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    JSGlobalContextRef context;
    JSObjectRef function = nullptr;  // or else `code`
    std::string code;
    std::vector<JSValueRef> arguments;
    double interval = 0;
    bool repeats = false;
    int nesting = 0;
};

JSContextHost::JSContextHost(std::string pageURL, NavigationHandler onNavigation)
    : m_pageURL(std::move(pageURL)),
      m_onNavigation(std::move(onNavigation)),
      m_cpuBudget(limits().seconds),
      m_budgetTime(RunLoop::main().now()) {
    static const JSStaticValue kGlobalValues[] = {
        {"location", getGlobalLocation, setLocation, kJSPropertyAttributeDontDelete},
        {nullptr, nullptr, nullptr, 0},
    };
    static const JSStaticFunction kGlobalFunctions[] = {
        {"setTimeout", setTimeoutCallback, kJSPropertyAttributeNone},
        {"setInterval", setIntervalCallback, kJSPropertyAttributeNone},
        {"clearTimeout", clearTimerCallback, kJSPropertyAttributeNone},
        {"clearInterval", clearTimerCallback, kJSPropertyAttributeNone},
        {nullptr, nullptr, 0},
    };
    JSClassDefinition global = kJSClassDefinitionEmpty;
    global.className = "Window";
    global.staticValues = kGlobalValues;
    global.staticFunctions = kGlobalFunctions;
    m_globalClass = JSClassCreate(&global);

    static const JSStaticValue kDocumentValues[] = {
        {"title", getDocumentProperty, setDocumentTitle, kJSPropertyAttributeDontDelete},
        {"URL", getDocumentProperty, nullptr, kFixed},
        {"readyState", getDocumentProperty, nullptr, kFixed},
        {"location", getGlobalLocation, setLocation, kJSPropertyAttributeDontDelete},
        {nullptr, nullptr, nullptr, 0},
    };
    JSClassDefinition document = kJSClassDefinitionEmpty;
    document.className = "HTMLDocument";
    document.staticValues = kDocumentValues;
    m_documentClass = JSClassCreate(&document);

    static const JSStaticValue kLocationValues[] = {
        {"href", getLocationProperty, setLocation, kJSPropertyAttributeDontDelete},
        {"protocol", getLocationProperty, nullptr, kFixed},
        {"host", getLocationProperty, nullptr, kFixed},
        {"hostname", getLocationProperty, nullptr, kFixed},
        {"port", getLocationProperty, nullptr, kFixed},
        {"pathname", getLocationProperty, nullptr, kFixed},
        {"search", getLocationProperty, nullptr, kFixed},
        {"hash", getLocationProperty, nullptr, kFixed},
        {"origin", getLocationProperty, nullptr, kFixed},
        {nullptr, nullptr, nullptr, 0},
    };
    static const JSStaticFunction kLocationFunctions[] = {
        {"assign", locationAssign, kJSPropertyAttributeDontDelete},
        {"replace", locationAssign, kJSPropertyAttributeDontDelete},
        {"toString", locationToString, kJSPropertyAttributeDontDelete},
        {nullptr, nullptr, 0},
    };
    JSClassDefinition location = kJSClassDefinitionEmpty;
    location.className = "Location";
    location.staticValues = kLocationValues;
    location.staticFunctions = kLocationFunctions;
    m_locationClass = JSClassCreate(&location);

    m_context = JSGlobalContextCreateInGroup(sharedGroup(), m_globalClass);
    JSObjectRef globalObject = JSContextGetGlobalObject(m_context);
    JSObjectSetPrivate(globalObject, this);

    m_location = JSObjectMake(m_context, m_locationClass, nullptr);
    JSValueProtect(m_context, m_location);
    m_document = JSObjectMake(m_context, m_documentClass, nullptr);
    JSValueProtect(m_context, m_document);
    JSObjectSetProperty(m_context, globalObject, JSStringPtr("window").get(), globalObject, kFixed, nullptr);
    JSObjectSetProperty(m_context, globalObject, JSStringPtr("self").get(), globalObject, kFixed, nullptr);
    JSObjectSetProperty(m_context, globalObject, JSStringPtr("document").get(), m_document, kFixed, nullptr);

    JSObjectRef console = JSObjectMake(m_context, nullptr, nullptr);
    auto addConsole = [&](const char* name, JSObjectCallAsFunctionCallback callback) {
        JSStringPtr functionName(name);
        JSObjectSetProperty(m_context, console, functionName.get(),
                            JSObjectMakeFunctionWithCallback(m_context, functionName.get(), callback),
                            kJSPropertyAttributeNone, nullptr);
    };
    addConsole(kConsoleLevels[0], consoleCallback<0>);
    addConsole(kConsoleLevels[1], consoleCallback<1>);
    addConsole(kConsoleLevels[2], consoleCallback<2>);
    addConsole(kConsoleLevels[3], consoleCallback<3>);
    addConsole(kConsoleLevels[4], consoleCallback<4>);
    JSObjectSetProperty(m_context, globalObject, JSStringPtr("console").get(), console,
                        kJSPropertyAttributeDontEnum, nullptr);

    JSValueRef fire = callPrelude("page events", kEventPrelude, {globalObject, m_document});
    if (fire && JSValueIsObject(m_context, fire)) {
        m_fireEvent = JSValueToObject(m_context, fire, nullptr);
        JSValueProtect(m_context, m_fireEvent);
    }
    JSStringPtr clockName("clock");
    callPrelude(
        "page clock", kClockPrelude,
        {globalObject, JSObjectMakeFunctionWithCallback(m_context, clockName.get(), runLoopMilliseconds)});
    JSStringPtr guardName("guard");
    callPrelude("promise guard", kPromiseGuardPrelude,
                {globalObject, JSObjectMakeFunctionWithCallback(m_context, guardName.get(), promiseGuard)});
}

JSValueRef JSContextHost::callPrelude(const char* name, const char* source,
                                      std::initializer_list<JSValueRef> arguments) {
    JSValueRef result = nullptr;
    inRun([&] {
        JSValueRef exception = nullptr;
        JSValueRef prelude =
            JSEvaluateScript(m_context, JSStringPtr(source).get(), nullptr, nullptr, 1, &exception);
        if (!exception && prelude && JSValueIsObject(m_context, prelude)) {
            const std::vector<JSValueRef> values(arguments);
            result = JSObjectCallAsFunction(m_context, JSValueToObject(m_context, prelude, nullptr), nullptr,
                                            values.size(), values.data(), &exception);
        }
        if (exception) {
            logException(name, exception);
            result = nullptr;
        }
    });
    return result;
}

JSContextHost::~JSContextHost() {
    RunLoop::main().cancelTarget(this);
    m_timers.clear();
    for (JSObjectRef object : {m_location, m_document, m_fireEvent}) {
        if (object) {
            JSValueUnprotect(m_context, object);
        }
    }
    JSObjectSetPrivate(JSContextGetGlobalObject(m_context), nullptr);
    JSGlobalContextRelease(m_context);
    JSClassRelease(m_locationClass);
    JSClassRelease(m_documentClass);
    JSClassRelease(m_globalClass);
}

JSContextHost* JSContextHost::from(JSContextRef ctx) {
    return static_cast<JSContextHost*>(JSObjectGetPrivate(JSContextGetGlobalObject(ctx)));
}

bool JSContextHost::runScript(const std::string& source, const std::string& sourceURL, int startingLine) {
    bool ran = false;
    inRun([&] {
        JSValueRef exception = nullptr;
        JSStringPtr url(sourceURL);
        JSEvaluateScript(m_context, JSStringPtr(source).get(), nullptr, url.get(), startingLine, &exception);
        if (exception) {
            logException(sourceURL, exception);
        }
        ran = !exception;
    });
    return ran;
}

std::string JSContextHost::evaluate(const std::string& script) {
    std::string text;
    inRun([&] {
        JSValueRef exception = nullptr;
        JSValueRef result =
            JSEvaluateScript(m_context, JSStringPtr(script).get(), nullptr, nullptr, 1, &exception);
        if (exception) {
            logException("evaluated script", exception);
            return;
        }
        // Only strings, numbers and booleans come back as text, as the platform's web view does it.
        if (result && (JSValueIsString(m_context, result) || JSValueIsNumber(m_context, result) ||
                       JSValueIsBoolean(m_context, result))) {
            text = JSStringPtr::valueToUTF8(m_context, result).value_or("");
        }
    });
    return text;
}

void JSContextHost::dispatchLoadEvents() {
    inRun([&] {
        m_readyState = "interactive";
        fireEvent(m_document, "DOMContentLoaded");
        if (!m_pendingStop.empty()) {
            return;
        }
        m_readyState = "complete";
        fireEvent(JSContextGetGlobalObject(m_context), "load");
    });
}

void JSContextHost::fireEvent(JSObjectRef target, const char* type) {
    if (!m_fireEvent) {
        return;
    }
    JSValueRef arguments[] = {target, JSStringPtr::makeString(m_context, type)};
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(m_context, m_fireEvent, nullptr, 2, arguments, &exception);
    if (exception) {
        logException(type, exception);
    }
}

void JSContextHost::logException(const std::string& where, JSValueRef exception) {
    std::string message =
        JSStringPtr::valueToUTF8(m_context, exception).value_or("(an unprintable exception)");
    std::string line;
    if (JSValueIsObject(m_context, exception)) {
        JSObjectRef error = JSValueToObject(m_context, exception, nullptr);
        JSValueRef lineValue = JSObjectGetProperty(m_context, error, JSStringPtr("line").get(), nullptr);
        if (lineValue && JSValueIsNumber(m_context, lineValue)) {
            line = fmt::format(":{}", static_cast<long>(JSValueToNumber(m_context, lineValue, nullptr)));
        }
    }
    LXLog("JavaScript exception in {}{}: {}", WebURL::redacted(where), line, message);
}

void JSContextHost::navigate(JSContextRef ctx, JSValueRef value, JSValueRef* exception) {
    std::optional<std::string> text = JSStringPtr::valueToUTF8(ctx, value, exception);
    if (text && m_onNavigation) {
        m_onNavigation(*text);
    }
}

JSValueRef JSContextHost::addTimer(JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[],
                                   bool repeats, JSValueRef* exception) {
    auto timer = std::make_shared<Timer>(m_context);
    JSValueRef callback = argumentCount > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
    JSObjectRef callbackObject =
        JSValueIsObject(ctx, callback) ? JSValueToObject(ctx, callback, nullptr) : nullptr;
    if (callbackObject && JSObjectIsFunction(ctx, callbackObject)) {
        timer->function = callbackObject;
        JSValueProtect(m_context, callbackObject);
    } else {
        std::optional<std::string> code = JSStringPtr::valueToUTF8(ctx, callback, exception);
        if (!code) {
            return JSValueMakeUndefined(ctx);
        }
        timer->code = *code;
    }
    double milliseconds = 0;
    if (argumentCount > 1) {
        milliseconds = JSValueToNumber(ctx, arguments[1], exception);
        if (exception && *exception) {
            return JSValueMakeUndefined(ctx);
        }
    }
    if (!std::isfinite(milliseconds) || milliseconds < 0) {
        milliseconds = 0;
    }
    milliseconds = std::min(milliseconds, kLongestDelayMilliseconds);
    for (size_t i = 2; i < argumentCount; ++i) {
        JSValueProtect(m_context, arguments[i]);
        timer->arguments.push_back(arguments[i]);
    }
    timer->repeats = repeats;
    timer->nesting = m_timerNesting + 1;
    timer->interval = milliseconds / 1000.0;
    // An interval never spins at zero; a chain of short timeouts is slowed once it nests deep.
    if (repeats || timer->nesting > kMaxUnclampedNesting) {
        timer->interval = std::max(timer->interval, kMinimumClampedDelay);
    }
    int id = m_nextTimerId++;
    m_timers[id] = timer;
    scheduleTimer(id, timer->interval);
    return JSValueMakeNumber(ctx, id);
}

void JSContextHost::scheduleTimer(int id, double delay) {
    RunLoop::main().postAfter(
        delay, [this, id] { fireTimer(id); }, this, fmt::format("timer {}", id));
}

void JSContextHost::clearTimer(JSContextRef ctx, size_t argumentCount, const JSValueRef arguments[]) {
    if (argumentCount == 0) {
        return;
    }
    double number = JSValueToNumber(ctx, arguments[0], nullptr);
    if (!std::isfinite(number) || number < 1 || number >= m_nextTimerId || number != std::floor(number)) {
        return;
    }
    int id = static_cast<int>(number);
    if (m_timers.erase(id) > 0) {
        RunLoop::main().cancelTarget(this, fmt::format("timer {}", id));
    }
}

void JSContextHost::fireTimer(int id) {
    if (m_timers.count(id) == 0) {
        return;
    }
    inRun([&] {
        auto found = m_timers.find(id);
        if (found == m_timers.end()) {
            return;
        }
        std::shared_ptr<Timer> timer = found->second;  // keeps the callback alive while it runs
        if (timer->repeats) {
            // Scheduled before the call so that clearInterval inside the callback cancels it.
            scheduleTimer(id, timer->interval);
        } else {
            m_timers.erase(found);
        }
        int outerNesting = m_timerNesting;
        m_timerNesting = timer->nesting;
        JSValueRef exception = nullptr;
        if (timer->function) {
            JSObjectCallAsFunction(m_context, timer->function, nullptr, timer->arguments.size(),
                                   timer->arguments.data(), &exception);
        } else {
            JSEvaluateScript(m_context, JSStringPtr(timer->code).get(), nullptr, JSStringPtr(m_pageURL).get(),
                             1, &exception);
        }
        m_timerNesting = outerNesting;
        if (exception) {
            logException(fmt::format("timer {}", id), exception);
        }
    });
}

JSValueRef JSContextHost::getGlobalLocation(JSContextRef ctx, JSObjectRef, JSStringRef, JSValueRef*) {
    JSContextHost* host = from(ctx);
    return host ? host->m_location : JSValueMakeUndefined(ctx);
}

bool JSContextHost::setLocation(JSContextRef ctx, JSObjectRef, JSStringRef, JSValueRef value,
                                JSValueRef* exception) {
    if (JSContextHost* host = from(ctx)) {
        host->navigate(ctx, value, exception);
    }
    return true;
}

JSValueRef JSContextHost::getDocumentProperty(JSContextRef ctx, JSObjectRef, JSStringRef name, JSValueRef*) {
    JSContextHost* host = from(ctx);
    if (!host) {
        return JSValueMakeUndefined(ctx);
    }
    if (nameIs(name, "title")) {
        return JSStringPtr::makeString(ctx, host->m_title);
    }
    if (nameIs(name, "URL")) {
        return JSStringPtr::makeString(ctx, host->m_pageURL);
    }
    return JSStringPtr::makeString(ctx, host->m_readyState);
}

bool JSContextHost::setDocumentTitle(JSContextRef ctx, JSObjectRef, JSStringRef, JSValueRef value,
                                     JSValueRef* exception) {
    JSContextHost* host = from(ctx);
    std::optional<std::string> title = JSStringPtr::valueToUTF8(ctx, value, exception);
    if (host && title) {
        host->m_title = *title;
    }
    return true;
}

JSValueRef JSContextHost::getLocationProperty(JSContextRef ctx, JSObjectRef, JSStringRef name, JSValueRef*) {
    JSContextHost* host = from(ctx);
    if (!host) {
        return JSValueMakeUndefined(ctx);
    }
    if (nameIs(name, "href")) {
        return JSStringPtr::makeString(ctx, host->m_pageURL);
    }
    WebURL::Parts parts = WebURL::split(host->m_pageURL);
    std::string value;
    if (nameIs(name, "protocol")) {
        value = parts.scheme + ":";
    } else if (nameIs(name, "host")) {
        std::string port = WebURL::port(parts);
        value = WebURL::host(parts) + (port.empty() ? "" : ":" + port);
    } else if (nameIs(name, "hostname")) {
        value = WebURL::host(parts);
    } else if (nameIs(name, "port")) {
        value = WebURL::port(parts);
    } else if (nameIs(name, "pathname")) {
        value = parts.path.empty() && parts.hasAuthority ? "/" : parts.path;
    } else if (nameIs(name, "search")) {
        value = parts.hasQuery && !parts.query.empty() ? "?" + parts.query : "";
    } else if (nameIs(name, "hash")) {
        value = parts.hasFragment && !parts.fragment.empty() ? "#" + parts.fragment : "";
    } else if (nameIs(name, "origin")) {
        value = parts.hasAuthority ? parts.scheme + "://" + WebURL::host(parts) : "null";
        std::string port = WebURL::port(parts);
        if (parts.hasAuthority && !port.empty()) {
            value += ":" + port;
        }
    }
    return JSStringPtr::makeString(ctx, value);
}

JSValueRef JSContextHost::locationAssign(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                         const JSValueRef arguments[], JSValueRef* exception) {
    if (JSContextHost* host = from(ctx)) {
        host->navigate(ctx, argumentCount > 0 ? arguments[0] : JSValueMakeUndefined(ctx), exception);
    }
    return JSValueMakeUndefined(ctx);
}

JSValueRef JSContextHost::locationToString(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t,
                                           const JSValueRef[], JSValueRef*) {
    JSContextHost* host = from(ctx);
    return JSStringPtr::makeString(ctx, host ? host->m_pageURL : std::string());
}

JSValueRef JSContextHost::setTimeoutCallback(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                             const JSValueRef arguments[], JSValueRef* exception) {
    JSContextHost* host = from(ctx);
    return host ? host->addTimer(ctx, argumentCount, arguments, false, exception) : JSValueMakeUndefined(ctx);
}

JSValueRef JSContextHost::setIntervalCallback(JSContextRef ctx, JSObjectRef, JSObjectRef,
                                              size_t argumentCount, const JSValueRef arguments[],
                                              JSValueRef* exception) {
    JSContextHost* host = from(ctx);
    return host ? host->addTimer(ctx, argumentCount, arguments, true, exception) : JSValueMakeUndefined(ctx);
}

JSValueRef JSContextHost::clearTimerCallback(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                             const JSValueRef arguments[], JSValueRef*) {
    if (JSContextHost* host = from(ctx)) {
        host->clearTimer(ctx, argumentCount, arguments);
    }
    return JSValueMakeUndefined(ctx);
}

template <int Level>
JSValueRef JSContextHost::consoleCallback(JSContextRef ctx, JSObjectRef, JSObjectRef, size_t argumentCount,
                                          const JSValueRef arguments[], JSValueRef*) {
    std::string text;
    for (size_t i = 0; i < argumentCount; ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += describe(ctx, arguments[i]);
    }
    LXLog("console.{}: {}", kConsoleLevels[Level], text);
    return JSValueMakeUndefined(ctx);
}
