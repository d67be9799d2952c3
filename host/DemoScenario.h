#pragma once
// The built-in demo: what the app can do so far, as host commands, and the
// test values it runs with (generated, never real keys).

#include <map>
#include <string>

class DemoScenario {
public:
    static const char* script();
    // Settings of the right form for both editions, the same on every run.
    static std::map<std::string, std::string> generatedSettings();
};
