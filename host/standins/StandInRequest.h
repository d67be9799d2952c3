#pragma once
// One request as a stand-in server saw it: a plain value, any thread.

#include <map>
#include <string>

struct StandInRequest {
    std::string method;
    std::string path;                          // decoded, without the query
    std::map<std::string, std::string> query;  // decoded; a repeated key keeps its first value
    std::string host;                          // the Host header, as the client wrote it
    bool sentCredentials = false;              // an Authorization header came with it
    std::string user;                          // the user its Basic login named ("" without one)
    bool authorized = false;                   // and it named the expected user and password
    int status = 0;                            // the status answered
};
