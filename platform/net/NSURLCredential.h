#pragma once
// A user name and password with how long the platform keeps them. A value;
// any thread.

#include <string>

enum class NSURLCredentialPersistence {
    None = 0,            // used for one request, never stored
    ForSession = 1,      // kept until the app quits
    Permanent = 2,       // kept on the device
    Synchronizable = 3,  // kept on the device (there is no account to share it with)
};

struct NSURLCredential {
    std::string user;
    std::string password;
    NSURLCredentialPersistence persistence = NSURLCredentialPersistence::ForSession;

    bool operator==(const NSURLCredential&) const = default;
};
