#pragma once
// The built-in demo: what the app can do so far, as host commands. It runs
// with the generated settings (core/settings/LXGeneratedSettings.h).

class DemoScenario {
public:
    static const char* script();
};
