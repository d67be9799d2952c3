#include "core/managers/LXDirectionsRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/web/NSString_LX_Coordinates.h"
#include "platform/foundation/NSStringFormat.h"

namespace {

const nlohmann::json* field(const nlohmann::json& record, const char* key) {
    if (!record.is_object()) {
        return nullptr;
    }
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// Beyond int64_t a page's number saturates (a plain cast of such a double is undefined).
int64_t saturatedInteger(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

}  // namespace

std::optional<std::string> directionsRecordText(const nlohmann::json& record, const char* key) {
    const nlohmann::json* value = field(record, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_number_unsigned()) {
        return naturalText(FormatArg(value->get<uint64_t>()));
    }
    if (value->is_number_integer()) {
        return naturalText(FormatArg(value->get<int64_t>()));
    }
    if (value->is_number()) {
        return naturalText(FormatArg(value->get<double>()));
    }
    return std::nullopt;
}

bool directionsRecordHas(const nlohmann::json& record, const char* key) {
    return directionsRecordText(record, key).has_value();
}

int64_t directionsRecordInteger(const nlohmann::json& record, const char* key) {
    const nlohmann::json* value = field(record, key);
    if (!value) {
        return 0;
    }
    if (value->is_number_unsigned()) {
        return static_cast<int64_t>(
            std::min<uint64_t>(value->get<uint64_t>(), std::numeric_limits<int64_t>::max()));
    }
    if (value->is_number_integer()) {
        return value->get<int64_t>();
    }
    if (value->is_number()) {
        return saturatedInteger(value->get<double>());
    }
    if (value->is_string()) {
        return saturatedInteger(coordinateNumberValue(value->get<std::string>()));
    }
    return 0;
}

std::vector<std::string> directionsRecordTexts(const nlohmann::json& record, const char* key) {
    std::vector<std::string> texts;
    const nlohmann::json* value = field(record, key);
    if (!value || !value->is_array()) {
        return texts;
    }
    for (const auto& entry : *value) {
        if (entry.is_string()) {
            texts.push_back(entry.get<std::string>());
        }
    }
    return texts;
}

const nlohmann::json& directionsRouteSteps(const nlohmann::json& route) {
    static const nlohmann::json kNone = nlohmann::json::array();
    const nlohmann::json* steps = field(route, "steps");
    return steps && steps->is_array() ? *steps : kNone;
}
