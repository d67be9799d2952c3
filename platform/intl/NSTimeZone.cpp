#include "platform/intl/NSTimeZone.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/tzfmt.h>
#include <unicode/ucal.h>

#include "platform/device/DeviceProfile.h"
#include "platform/intl/NSLocale.h"
#include "platform/log/Log.h"

namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

constexpr int kMaxOffsetSeconds = 18 * 3600;

struct Offsets {
    int32_t raw = 0;
    int32_t dst = 0;
};

Offsets offsetsAt(const icu::TimeZone& zone, NSDate date) {
    if (!std::isfinite(date.timeIntervalSince1970())) {
        return {zone.getRawOffset(), 0};
    }
    Offsets offsets;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(date.timeIntervalSince1970() * 1000.0, false, offsets.raw, offsets.dst, status);
    if (U_FAILURE(status)) {
        icu::UnicodeString id;
        LXLog("no offset of {} at {}: {}", toUTF8(zone.getID(id)), date.timeIntervalSince1970(),
              u_errorName(status));
        return {zone.getRawOffset(), 0};
    }
    return offsets;
}

}  // namespace

NSTimeZone::NSTimeZone() : m_zone(icu::TimeZone::getGMT()->clone()) {}
NSTimeZone::NSTimeZone(std::unique_ptr<icu::TimeZone> zone) : m_zone(std::move(zone)) {}
NSTimeZone::~NSTimeZone() = default;
NSTimeZone::NSTimeZone(const NSTimeZone& other) : m_zone(other.m_zone->clone()) {}

NSTimeZone& NSTimeZone::operator=(const NSTimeZone& other) {
    if (this != &other) {
        m_zone.reset(other.m_zone->clone());
    }
    return *this;
}

std::optional<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
    const icu::UnicodeString id =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    icu::UnicodeString made;
    // ICU answers an unknown name with its "unknown" zone rather than an error.
    if (name.empty() || !zone || zone->getID(made) == UNICODE_STRING_SIMPLE(UCAL_UNKNOWN_ZONE_ID)) {
        LXLog("unknown time zone \"{}\"", name);
        return std::nullopt;
    }
    return NSTimeZone(std::move(zone));
}

std::optional<NSTimeZone> NSTimeZone::timeZoneForSecondsFromGMT(int seconds) {
    if (seconds < -kMaxOffsetSeconds || seconds > kMaxOffsetSeconds) {
        LXLog("offset of {} s from GMT is out of range", seconds);
        return std::nullopt;
    }
    const int minutes = std::abs(seconds) / 60;
    const std::string name =
        fmt::format("GMT{}{:02}{:02}", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return NSTimeZone(
        std::make_unique<icu::SimpleTimeZone>(seconds * 1000, icu::UnicodeString::fromUTF8(name)));
}

NSTimeZone NSTimeZone::GMT() {
    return NSTimeZone();
}

NSTimeZone NSTimeZone::localTimeZone() {
    const std::string& name = DeviceProfile::current().timeZone;
    if (auto zone = timeZoneWithName(name)) {
        return *zone;
    }
    LXLog("the device's time zone \"{}\" is unknown, using GMT", name);
    return GMT();
}

std::string NSTimeZone::name() const {
    icu::UnicodeString id;
    return toUTF8(m_zone->getID(id));
}

int NSTimeZone::secondsFromGMTForDate(NSDate date) const {
    const Offsets offsets = offsetsAt(*m_zone, date);
    return (offsets.raw + offsets.dst) / 1000;
}

bool NSTimeZone::isDaylightSavingTimeForDate(NSDate date) const {
    return offsetsAt(*m_zone, date).dst != 0;
}

double NSTimeZone::daylightSavingTimeOffsetForDate(NSDate date) const {
    return offsetsAt(*m_zone, date).dst / 1000.0;
}

std::string NSTimeZone::abbreviationForDate(NSDate date) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneFormat> format(
        icu::TimeZoneFormat::createInstance(NSLocale::currentLocale().icuLocale(), status));
    if (U_FAILURE(status)) {
        LXLog("no time zone names for the current locale: {}", u_errorName(status));
        return {};
    }
    icu::UnicodeString text;
    format->format(UTZFMT_STYLE_SPECIFIC_SHORT, *m_zone, date.timeIntervalSince1970() * 1000.0, text);
    return toUTF8(text);
}

bool NSTimeZone::operator==(const NSTimeZone& other) const {
    return *m_zone == *other.m_zone;
}
