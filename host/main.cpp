// wayfel: boots the simulated device and runs a scenario on it.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostOptions.h"
#include "host/HostSignals.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
    // Before anything starts a thread.
    HostSignals::install();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = HostOptions::parse(args, &error);
    if (!options) {
        std::cerr << "wayfel: " << error << "\n" << HostOptions::usage();
        return 2;
    }
    if (options->help) {
        std::cout << HostOptions::usage();
        return 0;
    }
    Log::setEchoToStderr(options->verbose);
    int code = 2;
    {
        Host host(std::cout, std::cerr);
        if (!host.boot(*options, &error)) {
            std::cerr << "wayfel: " << error << "\n";
        } else {
            code = host.run(*options);
        }
    }
    // The run stopped early for a signal and has cleaned up: now it ends of it.
    if (const int signal = HostSignals::stopRequested()) {
        std::cout.flush();
        HostSignals::endOf(signal);
    }
    return code;
}
