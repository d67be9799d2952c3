// wayfel: boots the simulated device and runs a scenario on it.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostOptions.h"
#include "platform/log/Log.h"

int main(int argc, char** argv) {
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
    Host host(std::cout, std::cerr);
    if (!host.boot(*options, &error)) {
        std::cerr << "wayfel: " << error << "\n";
        return 2;
    }
    return host.run(*options);
}
