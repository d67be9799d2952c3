#include "core/companion/Ratewick.h"

#include "platform/log/Log.h"

namespace {
struct State {
    Ratewick::Configuration configuration;
    std::weak_ptr<RatewickDelegate> delegate;
    int launches = 0;
    int foregrounds = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void Ratewick::setAppId(const std::string& appId) {
    state().configuration.appId = appId;
}
void Ratewick::setAppName(const std::string& appName) {
    state().configuration.appName = appName;
}
void Ratewick::setDaysUntilPrompt(double days) {
    state().configuration.daysUntilPrompt = days;
}
void Ratewick::setUsesUntilPrompt(int uses) {
    state().configuration.usesUntilPrompt = uses;
}
void Ratewick::setSignificantEventsUntilPrompt(int events) {
    state().configuration.significantEventsUntilPrompt = events;
}
void Ratewick::setTimeBeforeReminding(double days) {
    state().configuration.timeBeforeReminding = days;
}
void Ratewick::setDebug(bool debug) {
    state().configuration.debug = debug;
}
void Ratewick::setSupportEmail(const std::string& email) {
    state().configuration.supportEmail = email;
}
void Ratewick::setDelegate(std::weak_ptr<RatewickDelegate> delegate) {
    state().delegate = std::move(delegate);
}
std::shared_ptr<RatewickDelegate> Ratewick::delegate() {
    return state().delegate.lock();
}

void Ratewick::appLaunched(bool canPromptForRating) {
    ++state().launches;
    LXLog("use counted at launch (may prompt: {})", canPromptForRating);
}

void Ratewick::appEnteredForeground(bool canPromptForRating) {
    ++state().foregrounds;
    LXLog("use counted on return (may prompt: {})", canPromptForRating);
}

void Ratewick::userDidSignificantEvent(bool canPromptForRating) {
    LXLog("significant event (may prompt: {})", canPromptForRating);
}

void Ratewick::rateApp() {
    LXLog("Ratewick::rateApp");
}

void Ratewick::showModalEmailSupportPage() {
    LXLog("Ratewick::showModalEmailSupportPage");
}

const Ratewick::Configuration& Ratewick::configuration() {
    return state().configuration;
}
int Ratewick::launchCount() {
    return state().launches;
}
int Ratewick::foregroundCount() {
    return state().foregrounds;
}
void Ratewick::reset() {
    state() = State{};
}
