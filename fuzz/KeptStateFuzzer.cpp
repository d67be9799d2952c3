// Feeds arbitrary bytes as the files the platform keeps for the app: the
// credential store and the location platform's kept state. Checks what must
// hold for any input: nothing throws or crashes, a refused file says why,
// stored logins have a kept persistence and a default among their users, and
// a location state read is written back to a file that reads the same.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "platform/json/JSONNesting.h"
#include "platform/location/LocationKeptState.h"
#include "platform/net/NSURLCredentialStorage.h"

namespace {

void checkCredentials(std::string_view bytes) {
    std::string why;
    auto spaces = NSURLCredentialStorage::parseFile(bytes, &why);
    check(spaces.has_value() || !why.empty(), "a refused credentials file says why");
    if (!spaces) {
        return;
    }
    for (const auto& [space, stored] : *spaces) {
        check(space.port >= 0 && space.port <= 65535, "ports are in range");
        check(stored.defaultUser.empty() || stored.byUser.count(stored.defaultUser) == 1,
              "the default login is one of the space's");
        for (const auto& [user, credential] : stored.byUser) {
            check(user == credential.user, "logins are kept by their user");
            check(credential.persistence == NSURLCredentialPersistence::Permanent ||
                      credential.persistence == NSURLCredentialPersistence::Synchronizable,
                  "stored logins are kept on the device");
        }
    }
}

void checkLocationState(std::string_view bytes) {
    nlohmann::json json = parseBoundedJSON(bytes);
    if (json.is_discarded()) {
        return;
    }
    std::string why;
    std::optional<LocationKeptState> state = LocationKeptState::fromJSON(json, &why);
    check(state.has_value() || !why.empty(), "a refused location state says why");
    if (!state) {
        return;
    }
    for (const auto& kept : state->regions) {
        check(std::isfinite(kept.region.radius()) && kept.region.radius() >= 0, "region radii are real");
    }
    nlohmann::json written = state->toJSON();
    std::string whyAgain;
    std::optional<LocationKeptState> again = LocationKeptState::fromJSON(written, &whyAgain);
    check(again.has_value(), "a kept state written back reads again");
    check(again->toJSON() == written, "a kept state reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    return allowNestedInputs(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietFuzzLog();
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkCredentials(bytes);
    checkLocationState(bytes);
    return 0;
}
