#pragma once
// Settings of the right form for both editions (docs/settings.md), the same
// on every run: the host's demo and the tests run with them. Generated test
// values, never real keys ("DEMO" marks the keys wherever they show up).

#include <map>
#include <string>

std::map<std::string, std::string> LXGeneratedSettings();
