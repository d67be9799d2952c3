#include "platform/json/JSONText.h"

std::string jsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string repairedUTF8(std::string_view text) {
    nlohmann::json value = std::string(text);
    // Only the replacement nlohmann's dump makes decides what is valid, so the
    // text goes out and back in the same way a file's does.
    nlohmann::json back = nlohmann::json::parse(jsonText(value), nullptr, false);
    return back.is_string() ? back.get<std::string>() : std::string();
}
