#pragma once
// The standard-error filter installed first thing at start-up: writes that
// begin "AssertMacros:" (noise from system libraries) are dropped, everything
// else passes through unchanged. Main thread at start-up; the filter itself
// is called by stdio from any thread.

#include <cstddef>
#include <cstdio>

#include <sys/types.h>

// The write function of the filtered stream. `cookie` is the FILE the
// original standard error writes to. A dropped write reports its full length,
// so stdio keeps treating the stream as healthy.
ssize_t LXFilteredStderrWrite(void* cookie, const char* buffer, size_t length);

// Replaces `stderr` by a filtered stream over the original one. Returns false
// (and leaves stderr alone) when the platform cannot make the stream.
bool LXInstallStderrFilter();
