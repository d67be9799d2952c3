#include "platform/intl/NSLocale.h"

#include <algorithm>
#include <cctype>

#include <unicode/dcfmtsym.h>
#include <unicode/ulocdata.h>

#include "platform/device/DeviceProfile.h"
#include "platform/log/Log.h"

namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::Locale makeLocale(std::string_view identifier) {
    icu::Locale locale(std::string(identifier).c_str());
    if (locale.isBogus()) {
        LXLog("unusable locale identifier \"{}\", using the root locale", identifier);
        return icu::Locale::getRoot();
    }
    return locale;
}

bool isRegionCode(std::string_view code) {
    if (code.size() == 2) {
        return std::isalpha(static_cast<unsigned char>(code[0])) &&
               std::isalpha(static_cast<unsigned char>(code[1]));
    }
    if (code.size() == 3) {
        return std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

}  // namespace

NSLocale::NSLocale(std::string_view identifier)
    : m_locale(makeLocale(identifier)), m_countryCode(m_locale.getCountry()) {}

NSLocale NSLocale::currentLocale() {
    const DeviceProfile& device = DeviceProfile::current();
    NSLocale locale(device.localeIdentifier);
    locale.m_countryCode = device.effectiveCountryCode();
    return locale;
}

bool NSLocale::usesMetricSystem() const {
    // The country code decides, so that a device whose region differs from its
    // locale's measures like its region; without one ICU infers the region.
    const std::string id = m_countryCode.empty() ? std::string(m_locale.getName()) : "und_" + m_countryCode;
    UErrorCode status = U_ZERO_ERROR;
    const UMeasurementSystem system = ulocdata_getMeasurementSystem(id.c_str(), &status);
    if (U_FAILURE(status)) {
        LXLog("no measurement system for {}: {}", id, u_errorName(status));
        return true;
    }
    return system != UMS_US;
}

std::string NSLocale::decimalSeparator() const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(m_locale, status);
    if (U_FAILURE(status)) {
        LXLog("no number symbols for {}: {}", m_locale.getName(), u_errorName(status));
        return ".";
    }
    return toUTF8(symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

std::optional<std::string> NSLocale::displayNameForCountry(std::string_view countryCode) const {
    if (!isRegionCode(countryCode)) {
        return std::nullopt;
    }
    const std::string code(countryCode);
    const icu::Locale region("und", code.c_str());
    icu::UnicodeString name;
    region.getDisplayCountry(m_locale, name);
    // ICU echoes a code it has no name for.
    std::string text = toUTF8(name);
    if (text.empty() || text == region.getCountry()) {
        return std::nullopt;
    }
    return text;
}
