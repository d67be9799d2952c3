#pragma once
// The hosted page's answers arrive as navigations to "wayfel+://" addresses:
//   wayfel+://load_complete                          the page is ready
//   wayfel+://runBlock/<code>/<status>/<payload>     an answer to one request
// The payload is percent-escaped UTF-8 text and holds no unescaped "/".
// This reads such an address and the payloads it carries. Everything here is
// outside input: a malformed address or payload gives an empty result, never
// an exception. Pure functions, callable from any thread.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JSONNesting.h"

class LXBridgeReplyParser {
public:
    LXBridgeReplyParser() = delete;

    static constexpr std::string_view kScheme = "wayfel+://";

    struct Reply {
        enum class Kind {
            NotAReply,     // any address that is not of our scheme
            LoadComplete,  // the page is ready
            RunBlock,      // an answer
            Unknown,       // our scheme, an unrecognised command
        };
        Kind kind = Kind::NotAReply;
        // The parts are views into the address parse() read, valid while it
        // is: an answer can run to megabytes and is not copied. An address
        // holding the scheme again past its start has its command made, and
        // kept by the reply.
        // The address with every "wayfel+://" removed.
        std::string_view command;
        // RunBlock: component 1 ("" when absent), component 2 ("ERROR" when
        // absent) and component 3, still percent-escaped ("" when absent).
        std::string_view blockCode;
        std::string_view status;
        std::string_view payload;
        bool success = false;  // status is "SUCCESS" exactly
        std::shared_ptr<const std::string> madeCommand;
    };

    // The scheme test is case-insensitive; the scheme is then removed where it
    // stands in lower case only, so "WAYFEL+://runBlock/..." is an unknown command.
    static Reply parse(std::string_view urlText);

    // The platform string's path splitting: a leading "/" and a trailing "/"
    // each stand as a component of their own, empty components (from repeated
    // slashes) are dropped; "" gives no components.
    static std::vector<std::string> pathComponents(std::string_view text);

    // Undoes %XX escapes (only those: "+" stays "+"). nullopt when an escape is
    // incomplete or not hexadecimal, or the result is not well-formed UTF-8.
    static std::optional<std::string> removePercentEncoding(std::string_view text);

    // A JSON payload: an array or an object at the top (no fragments), as the
    // platform's JSON reader accepts without options, nested no deeper than
    // kMaxNesting (its readers walk it recursively; the parse stops at the
    // first level too deep). nullopt otherwise.
    static std::optional<nlohmann::json> parseJSONContainer(std::string_view text);
    static constexpr size_t kMaxNesting = ::kMaxNesting;

    // The page writes the quotes of HTML attributes inside directions texts as
    // slash-quote (style=/"color:red/">), which JSON refuses; this turns "=/\""
    // into "=\\\"" and then "/\">" into "\\\">".
    static std::string repairDirectionsText(std::string_view text);
    // Parses as it stands first and repairs only when that fails, so a valid
    // reply that happens to hold those characters keeps its meaning. Text that
    // can't parse as it stands (a string ends where the page meant a
    // slash-quote) is repaired before the first parse.
    static std::optional<nlohmann::json> parseDirections(std::string_view text);
    // The same, repairing `text` where it stands instead of in a copy.
    static std::optional<nlohmann::json> parseDirectionsInPlace(std::string& text);
};
