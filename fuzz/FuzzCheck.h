#pragma once
// What every fuzz target shares: a property check that stops the run with
// the property's name, and a log that stays off the system log.

#include <cstdio>
#include <cstdlib>

#include "platform/log/Log.h"

// Aborts (so the fuzzer keeps the input) when `holds` is false.
inline void check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

// Once per process: the targets' own log lines go to the capture only.
inline void quietFuzzLog() {
    static const bool quiet = [] {
        Log::setSyslogEnabled(false);
        return true;
    }();
    (void)quiet;
}
