#include "platform/intl/NSDateFormatter.h"

#include <cmath>

#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>

#include "platform/log/Log.h"

namespace {

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

icu::DateFormat::EStyle icuStyle(NSDateFormatterStyle style) {
    switch (style) {
        case NSDateFormatterStyle::None:
            return icu::DateFormat::kNone;
        case NSDateFormatterStyle::Short:
            return icu::DateFormat::kShort;
        case NSDateFormatterStyle::Medium:
            return icu::DateFormat::kMedium;
        case NSDateFormatterStyle::Long:
            return icu::DateFormat::kLong;
        case NSDateFormatterStyle::Full:
            return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

// Locale data since CLDR 42 puts a narrow no-break space before "AM"/"PM";
// the platform's formatters write an ordinary space there, and texts that
// users type back (or that tests compare) should not hinge on an invisible
// character.
icu::UnicodeString withPlainSpaces(icu::UnicodeString pattern) {
    return pattern.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(u' '));
}

constexpr double kSecondsIn80Years = 80 * 365.2425 * 86400;

}  // namespace

NSDateFormatter::NSDateFormatter()
    : m_locale(NSLocale::currentLocale()), m_timeZone(NSTimeZone::localTimeZone()) {}

NSDateFormatter::~NSDateFormatter() = default;

NSDateFormatter::NSDateFormatter(const NSDateFormatter& other)
    : m_locale(other.m_locale),
      m_timeZone(other.m_timeZone),
      m_dateStyle(other.m_dateStyle),
      m_timeStyle(other.m_timeStyle),
      m_usesStyles(other.m_usesStyles),
      m_pattern(other.m_pattern),
      m_format(other.m_format ? other.m_format->clone() : nullptr) {}

NSDateFormatter& NSDateFormatter::operator=(const NSDateFormatter& other) {
    if (this != &other) {
        m_locale = other.m_locale;
        m_timeZone = other.m_timeZone;
        m_dateStyle = other.m_dateStyle;
        m_timeStyle = other.m_timeStyle;
        m_usesStyles = other.m_usesStyles;
        m_pattern = other.m_pattern;
        m_format.reset(other.m_format ? other.m_format->clone() : nullptr);
    }
    return *this;
}

void NSDateFormatter::setDateFormat(std::string_view pattern) {
    m_usesStyles = false;
    m_pattern = pattern;
    rebuild();
}

void NSDateFormatter::setDateStyle(NSDateFormatterStyle style) {
    m_dateStyle = style;
    m_usesStyles = true;
    rebuild();
}

void NSDateFormatter::setTimeStyle(NSDateFormatterStyle style) {
    m_timeStyle = style;
    m_usesStyles = true;
    rebuild();
}

void NSDateFormatter::setLocalizedDateFormatFromTemplate(std::string_view dateTemplate) {
    if (auto pattern = dateFormatFromTemplate(dateTemplate, m_locale)) {
        setDateFormat(*pattern);
    }
}

std::optional<std::string> NSDateFormatter::dateFormatFromTemplate(std::string_view dateTemplate,
                                                                   const NSLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale.icuLocale(), status));
    if (U_FAILURE(status)) {
        LXLog("no date patterns for {}: {}", locale.localeIdentifier(), u_errorName(status));
        return std::nullopt;
    }
    const icu::UnicodeString pattern = generator->getBestPattern(fromUTF8(dateTemplate), status);
    if (U_FAILURE(status)) {
        LXLog("no date pattern for the template \"{}\" in {}: {}", dateTemplate, locale.localeIdentifier(),
              u_errorName(status));
        return std::nullopt;
    }
    return toUTF8(withPlainSpaces(pattern));
}

void NSDateFormatter::setLocale(NSLocale locale) {
    m_locale = std::move(locale);
    rebuild();
}

void NSDateFormatter::setTimeZone(NSTimeZone timeZone) {
    m_timeZone = std::move(timeZone);
    if (m_format) {
        m_format->setTimeZone(m_timeZone.icuTimeZone());
    }
}

void NSDateFormatter::rebuild() {
    m_format.reset();
    UErrorCode status = U_ZERO_ERROR;
    if (m_usesStyles) {
        m_pattern.clear();
        if (m_dateStyle == NSDateFormatterStyle::None && m_timeStyle == NSDateFormatterStyle::None) {
            return;
        }
        // Non-relative styles always give a SimpleDateFormat; the pattern is
        // taken out so that it can be cleaned and reported by dateFormat().
        std::unique_ptr<icu::DateFormat> styled(icu::DateFormat::createDateTimeInstance(
            icuStyle(m_dateStyle), icuStyle(m_timeStyle), m_locale.icuLocale()));
        auto* simple = dynamic_cast<icu::SimpleDateFormat*>(styled.get());
        if (!simple) {
            LXLog("no date styles for {}", m_locale.localeIdentifier());
            return;
        }
        icu::UnicodeString pattern;
        m_pattern = toUTF8(withPlainSpaces(simple->toPattern(pattern)));
    }
    if (m_pattern.empty()) {
        return;
    }
    auto format = std::make_unique<icu::SimpleDateFormat>(fromUTF8(m_pattern), m_locale.icuLocale(), status);
    if (U_FAILURE(status)) {
        LXLog("unusable date format \"{}\": {}", m_pattern, u_errorName(status));
        return;
    }
    format->setTimeZone(m_timeZone.icuTimeZone());
    format->setLenient(false);
    // ICU would take the century for two-digit years from the wall clock.
    format->set2DigitYearStart((NSDate::now().timeIntervalSince1970() - kSecondsIn80Years) * 1000.0, status);
    if (U_FAILURE(status)) {
        LXLog("cannot set the two-digit year start: {}", u_errorName(status));
    }
    m_format = std::move(format);
}

std::string NSDateFormatter::stringFromDate(NSDate date) const {
    if (!m_format) {
        return {};
    }
    if (!std::isfinite(date.timeIntervalSince1970())) {
        LXLog("cannot format the date {}", date.timeIntervalSince1970());
        return {};
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    m_format->format(date.timeIntervalSince1970() * 1000.0, text, nullptr, status);
    if (U_FAILURE(status)) {
        LXLog("cannot format {} with \"{}\": {}", date.timeIntervalSince1970(), m_pattern,
              u_errorName(status));
        return {};
    }
    return toUTF8(text);
}

std::optional<NSDate> NSDateFormatter::dateFromString(std::string_view text) const {
    if (!m_format) {
        return std::nullopt;
    }
    const icu::UnicodeString input = fromUTF8(text);
    icu::ParsePosition position(0);
    const UDate millis = m_format->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return NSDate::dateWithTimeIntervalSince1970(millis / 1000.0);
}

std::string NSDateFormatter::localizedStringFromDate(NSDate date, NSDateFormatterStyle dateStyle,
                                                     NSDateFormatterStyle timeStyle) {
    struct Cached {
        std::string key;
        NSDateFormatter formatter;
    };
    thread_local std::optional<Cached> cached;
    NSLocale locale = NSLocale::currentLocale();
    NSTimeZone zone = NSTimeZone::localTimeZone();
    std::string key = locale.localeIdentifier() + "|" + locale.countryCode() + "|" + zone.name() + "|" +
                      std::to_string(static_cast<int>(dateStyle)) +
                      std::to_string(static_cast<int>(timeStyle));
    if (!cached || cached->key != key) {
        NSDateFormatter formatter;
        formatter.setLocale(std::move(locale));
        formatter.setTimeZone(std::move(zone));
        formatter.setDateStyle(dateStyle);
        formatter.setTimeStyle(timeStyle);
        cached.emplace(Cached{std::move(key), std::move(formatter)});
    }
    return cached->formatter.stringFromDate(date);
}

std::string NSDateFormatter::todayName(const NSLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter relative(locale.icuLocale(), nullptr, UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    icu::UnicodeString word;
    relative.format(UDAT_DIRECTION_THIS, UDAT_ABSOLUTE_DAY, word, status);
    if (U_FAILURE(status)) {
        LXLog("no word for today in {}: {}", locale.localeIdentifier(), u_errorName(status));
        return {};
    }
    return toUTF8(word);
}
