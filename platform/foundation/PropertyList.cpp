#include "platform/foundation/PropertyList.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <locale.h>
#include <plist/plist.h>

#include "platform/files/FileSystem.h"
#include "platform/foundation/DistinctNames.h"
#include "platform/foundation/PropertyListScalars.h"
#include "platform/foundation/PropertyListShape.h"
#include "platform/json/JSONNesting.h"
#include "platform/log/Log.h"

namespace {

using json = nlohmann::json;

// libplist reads reals with strtod, which follows the thread's LC_NUMERIC; a
// host that set a decimal-comma locale would read 0.5 as 0.
class CLocaleScope {
public:
    CLocaleScope() {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        if (cLocale) {
            m_previous = uselocale(cLocale);
        }
    }
    ~CLocaleScope() {
        if (m_previous) {
            uselocale(m_previous);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous = nullptr;
};

// Length of the valid UTF-8 sequence at `s[i]`, 0 when it is not one.
size_t utf8SequenceLength(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        return 1;
    }
    size_t length;
    uint32_t min;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Whether XML 1.0 can carry the character whose valid UTF-8 sequence is
// `c`: not the control characters but tab, line feed and carriage return,
// nor U+FFFE or U+FFFF (surrogates are no valid sequence).
bool xmlCarries(std::string_view c) {
    if (c.size() == 1) {
        return static_cast<unsigned char>(c[0]) >= 0x20 || c[0] == '\t' || c[0] == '\n' || c[0] == '\r';
    }
    // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(c[k]); };
    return !(c.size() == 3 && byte(0) == 0xEF && byte(1) == 0xBF && (byte(2) & 0xFE) == 0xBE);
}

enum class TextFor { JSON, XML };

// A JSON string must be UTF-8 (dumping one that is not throws), and neither
// a NUL nor a broken sequence can go into an XML file: each such byte becomes
// U+FFFD instead of losing the whole value. For XML, so does each character
// XML 1.0 can't carry (a file holding one is no XML, whatever reads it now).
std::string validText(std::string_view s, TextFor use = TextFor::JSON) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = s[i] == '\0' ? 0 : utf8SequenceLength(s, i);
        if (n == 0) {
            out += kReplacement;
            ++i;
        } else if (use == TextFor::XML && !xmlCarries(s.substr(i, n))) {
            out += kReplacement;
            i += n;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// The text as a JSON string holds it; `altered` is set when a byte had to be
// replaced, or when writing the text back would replace a character.
std::string readText(std::string_view raw, bool* altered) {
    std::string s = validText(raw);
    if (s != raw || validText(s, TextFor::XML) != s) {
        *altered = true;
    }
    return s;
}

// libplist 2.2 keeps every integer as a uint64 and marks the ones above
// INT64_MAX only internally (as 128-bit); the binary form shows that mark.
bool isLargeUnsigned(plist_t node) {
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    bool large = bin && length > 8 && static_cast<unsigned char>(bin[8]) == 0x14;
    if (bin) {
        plist_to_bin_free(bin);
    }
    return large;
}

// Deeper structures are refused before libplist reads them (see
// PropertyListShape); the walks below keep the bound too.
constexpr int kMaxDepth = static_cast<int>(kMaxNesting);

uint64_t bigEndian(const unsigned char* p, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

enum class BinaryTexts { Clean, HoldNul, Unreadable };

// libplist (2.2, built with assertions) aborts the process when a text it
// decoded holds U+0000: its getters assert that the length they stored equals
// strlen. A dictionary key has no getter that avoids the assertion, so every
// text object of a binary list is looked at here, before libplist builds
// anything. The walk covers every object in the offset table, which is all
// libplist can reach; a table it can't follow is refused outright.
BinaryTexts checkBinaryTexts(std::string_view bytes) {
    constexpr size_t kHeader = 8;
    constexpr size_t kTrailer = 32;
    if (bytes.size() < kHeader + kTrailer) {
        return BinaryTexts::Unreadable;
    }
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    const unsigned char* trailer = data + size - kTrailer;
    size_t offsetWidth = trailer[6];
    uint64_t objects = bigEndian(trailer + 8, 8);
    uint64_t table = bigEndian(trailer + 24, 8);
    if (offsetWidth < 1 || offsetWidth > 8 || table < kHeader || table > size - kTrailer ||
        objects > (size - kTrailer - table) / offsetWidth) {
        return BinaryTexts::Unreadable;
    }
    for (uint64_t i = 0; i < objects; ++i) {
        uint64_t at = bigEndian(data + table + i * offsetWidth, offsetWidth);
        if (at >= size) {
            continue;  // libplist refuses to read there
        }
        unsigned char marker = data[at];
        unsigned kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) {
            continue;  // 0x5: ASCII text, 0x6: UTF-16 text
        }
        uint64_t count = marker & 0x0F;
        uint64_t start = at + 1;
        if (count == 0x0F) {
            // The length follows as an integer object: 0x1n, then 2^n bytes.
            if (start >= size || (data[start] >> 4) != 0x1 || (data[start] & 0x0F) > 3) {
                return BinaryTexts::Unreadable;
            }
            size_t width = size_t{1} << (data[start] & 0x0F);
            if (start + 1 + width > size) {
                return BinaryTexts::Unreadable;
            }
            count = bigEndian(data + start + 1, width);
            start += 1 + width;
        }
        uint64_t unit = kind == 0x6 ? 2 : 1;
        if (count > (size - start) / unit) {
            continue;  // runs past the end: libplist refuses it
        }
        for (uint64_t k = 0; k < count; ++k) {
            const unsigned char* c = data + start + k * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) {
                return BinaryTexts::HoldNul;
            }
        }
    }
    return BinaryTexts::Clean;
}

// libplist 2.2 hands out a date only as 32-bit seconds since 2001, which
// hold the years 1933 to 2068 and come back wrong outside them; the binary
// form shows the double it keeps: 0x33, then 8 bytes big-endian.
std::optional<double> dateSeconds(plist_t node) {
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    std::optional<double> seconds;
    if (bin && length > 17 && static_cast<unsigned char>(bin[8]) == 0x33) {
        uint64_t bits = bigEndian(reinterpret_cast<const unsigned char*>(bin) + 9, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        seconds = value;
    }
    if (bin) {
        plist_to_bin_free(bin);
    }
    return seconds;
}

// Why a walk of libplist's tree stopped, if it did, and whether what it
// gives differs from what the file holds.
struct Walk {
    const char* failure = nullptr;
    bool altered = false;
    // An XML list's dates as their texts spell them, in the order of the
    // document, which is the order the walk meets them in.
    const std::vector<std::optional<double>>* dates = nullptr;
    size_t nextDate = 0;
    // An XML list's dictionaries as the file spells them, in the same order.
    const std::vector<PropertyListDictionary>* dictionaries = nullptr;
    size_t nextDictionary = 0;
};

// libplist reads an XML date to the whole second: the next date the scan
// read from the texts gives the fraction, when it spells that second. Any
// other text leaves libplist's second, and the read altered.
double spelt(double second, Walk* walk) {
    size_t index = walk->nextDate++;
    if (index < walk->dates->size()) {
        const std::optional<double>& text = (*walk->dates)[index];
        if (text && std::floor(*text) == second) {
            return *text;
        }
    }
    walk->altered = true;
    return second;
}

// A dictionary's entries under texts JSON can hold. Keys that are not UTF-8
// have U+FFFD for their broken bytes; when two keys come out the same, the
// later ones get " 2", " 3"... (after any key the file holds as it stands),
// so no entry is lost.
json dictionaryToJSON(plist_t node, int depth, Walk* walk);

json toJSON(plist_t node, int depth, Walk* walk) {
    if (depth > kMaxDepth) {
        walk->failure = "nested too deeply";
        return nullptr;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) && isLargeUnsigned(node)) {
                return value;
            }
            return static_cast<int64_t>(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_STRING: {
            // The pointer getter, unlike plist_get_string_val, can't assert.
            uint64_t length = 0;
            const char* value = plist_get_string_ptr(node, &length);
            if (!value) {
                return "";
            }
            if (strnlen(value, length) != length) {
                walk->failure = "a text holds U+0000";
                return nullptr;
            }
            return readText(std::string_view(value, length), &walk->altered);
        }
        case PLIST_KEY: {
            char* raw = nullptr;
            plist_get_key_val(node, &raw);
            std::string value = raw ? readText(raw, &walk->altered) : std::string();
            std::free(raw);
            return value;
        }
        case PLIST_DATA: {
            char* value = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &value, &length);
            json::binary_t bytes;
            if (value) {
                bytes.assign(reinterpret_cast<uint8_t*>(value), reinterpret_cast<uint8_t*>(value) + length);
                std::free(value);
            }
            return json::binary(std::move(bytes));
        }
        case PLIST_DATE: {
            std::optional<double> seconds = dateSeconds(node);
            if (!seconds || !PropertyList::isDateInRange(*seconds)) {
                walk->failure = "a date is outside the years 1 to 9999";
                return nullptr;
            }
            if (walk->dates) {
                *seconds = spelt(*seconds, walk);
            } else if (propertyListDateSeconds(propertyListDateText(*seconds)) != *seconds) {
                walk->altered = true;  // a fraction finer than a date's text holds
            }
            return PropertyList::date(*seconds);
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            walk->altered = true;  // written back as a dictionary
            return json{{"CF$UID", value}};
        }
        case PLIST_ARRAY: {
            json array = json::array();
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                array.push_back(toJSON(plist_array_get_item(node, i), depth + 1, walk));
            }
            return array;
        }
        case PLIST_DICT:
            return dictionaryToJSON(node, depth, walk);
        case PLIST_NONE:
            break;
    }
    return nullptr;
}

// libplist keeps the last value of a key an XML dictionary repeats, and
// drops a key without a value: the dictionary it built has fewer entries
// than the file spells. Unlike a binary list's repeated keys, the values
// left out are gone by now, so the read is only marked altered: the file
// is kept before a save writes it without them.
void countEntries(plist_t node, Walk* walk) {
    size_t index = walk->nextDictionary++;
    if (index >= walk->dictionaries->size()) {
        walk->altered = true;
        return;
    }
    const PropertyListDictionary& spelt = (*walk->dictionaries)[index];
    uint32_t built = plist_dict_get_size(node);
    if (spelt.keys != built || spelt.values != built) {
        walk->altered = true;
    }
}

json dictionaryToJSON(plist_t node, int depth, Walk* walk) {
    if (walk->dictionaries) {
        countEntries(node, walk);
    }
    // Values are read in the order of the file, as the dates' texts are.
    struct Entry {
        std::string key;
        bool changed;
        json value;
    };
    std::vector<Entry> entries;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (;;) {
        char* raw = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &raw, &value);
        if (!value) {
            std::free(raw);
            break;
        }
        bool changed = false;
        std::string key = raw ? readText(raw, &changed) : std::string();
        std::free(raw);
        entries.push_back({std::move(key), changed, toJSON(value, depth + 1, walk)});
    }
    std::free(it);
    json object = json::object();
    std::vector<Entry*> renamed;
    for (Entry& entry : entries) {
        if (entry.changed || object.contains(entry.key)) {
            renamed.push_back(&entry);
        } else {
            object[entry.key] = std::move(entry.value);
        }
    }
    DistinctNames names([&](const std::string& name) { return object.contains(name); });
    for (Entry* entry : renamed) {
        walk->altered = true;
        object[names.distinct(entry->key)] = std::move(entry->value);
    }
    // A dictionary of one "$date" number reads as a date, and is written back as one.
    if (PropertyList::isDate(object)) {
        walk->altered = true;
    }
    return object;
}

void appendEscaped(std::string& out, std::string_view raw) {
    for (char c : validText(raw, TextFor::XML)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                // A raw CR would be folded into a line feed by an XML reader.
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
}

std::string base64(const json::binary_t& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = bytes[i] << 16;
        if (i + 1 < bytes.size()) {
            v |= bytes[i + 1] << 8;
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Shortest text that reads back as the same double, whatever the locale.
std::string realText(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool writable(const json& value) {
    return !value.is_null() && !value.is_discarded();
}

void writeValue(std::string& out, const json& value, int depth) {
    std::string indent(depth, '\t');
    if (depth > kMaxDepth && (value.is_object() || value.is_array())) {
        // Cannot come from a file we read; written empty rather than overflowing the stack.
        LXLog("a value nested deeper than {} levels is written empty", kMaxDepth);
        out += indent + (value.is_object() ? "<dict/>\n" : "<array/>\n");
        return;
    }
    out += indent;
    if (PropertyList::isDate(value)) {
        double seconds = value["$date"].get<double>();
        if (PropertyList::isDateInRange(seconds)) {
            out += "<date>" + propertyListDateText(seconds) + "</date>\n";
            return;
        }
    }
    switch (value.type()) {
        case json::value_t::object: {
            if (value.empty()) {
                out += "<dict/>\n";
                return;
            }
            out += "<dict>\n";
            for (const auto& [key, item] : value.items()) {
                if (!writable(item)) {
                    continue;
                }
                out += indent + "\t<key>";
                appendEscaped(out, key);
                out += "</key>\n";
                writeValue(out, item, depth + 1);
            }
            out += indent + "</dict>\n";
            return;
        }
        case json::value_t::array: {
            if (value.empty()) {
                out += "<array/>\n";
                return;
            }
            out += "<array>\n";
            for (const auto& item : value) {
                if (writable(item)) {
                    writeValue(out, item, depth + 1);
                }
            }
            out += indent + "</array>\n";
            return;
        }
        case json::value_t::string:
            out += "<string>";
            appendEscaped(out, value.get_ref<const std::string&>());
            out += "</string>\n";
            return;
        case json::value_t::boolean:
            out += value.get<bool>() ? "<true/>\n" : "<false/>\n";
            return;
        case json::value_t::number_integer:
            out += fmt::format("<integer>{}</integer>\n", value.get<int64_t>());
            return;
        case json::value_t::number_unsigned:
            out += fmt::format("<integer>{}</integer>\n", value.get<uint64_t>());
            return;
        case json::value_t::number_float:
            out += "<real>" + realText(value.get<double>()) + "</real>\n";
            return;
        case json::value_t::binary:
            out += "<data>" + base64(value.get_binary()) + "</data>\n";
            return;
        case json::value_t::null:
        case json::value_t::discarded:
            // Only reached for the root: callers skip these inside containers.
            out += "<dict/>\n";
            return;
    }
}

}  // namespace

bool PropertyList::isDate(const nlohmann::json& value) {
    if (!value.is_object() || value.size() != 1) {
        return false;
    }
    auto it = value.find("$date");
    return it != value.end() && it->is_number();
}

bool PropertyList::isDateInRange(double secondsSince2001) {
    using namespace std::chrono;
    constexpr auto reference = sys_days(year(2001) / January / 1);
    constexpr double kEarliest = (sys_seconds(sys_days(year(1) / January / 1)) - reference).count();
    constexpr double kPastLatest = (sys_seconds(sys_days(year(10000) / January / 1)) - reference).count();
    return secondsSince2001 >= kEarliest && secondsSince2001 < kPastLatest;
}

nlohmann::json PropertyList::date(double secondsSince2001) {
    return json{{"$date", secondsSince2001}};
}

std::optional<nlohmann::json> PropertyList::parse(std::string_view bytes, std::string* error, bool* altered) {
    auto fail = [&](std::string why) -> std::optional<nlohmann::json> {
        if (error) {
            *error = std::move(why);
        }
        return std::nullopt;
    };
    if (bytes.empty()) {
        return fail("empty");
    }
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        return fail("too large for a property list");
    }
    PropertyListScan scan = scanPropertyList(bytes);
    if (scan.refusal) {
        return fail(std::move(*scan.refusal));
    }
    // The way libplist tells the two forms apart.
    bool binary = bytes.substr(0, 8) == "bplist00";
    if (binary) {
        BinaryTexts texts = checkBinaryTexts(bytes);
        if (texts != BinaryTexts::Clean) {
            return fail(texts == BinaryTexts::HoldNul ? "a text holds U+0000"
                                                      : "not a valid binary property list");
        }
    } else if (bytes.find('\0') != std::string_view::npos) {
        // No XML holds a NUL byte, and libplist's reader would keep it inside a text.
        return fail("not a valid property list");
    }
    // The XML reader expects the terminating NUL that a std::string carries.
    std::string text(bytes);
    plist_t root = nullptr;
    {
        CLocaleScope cLocale;
        plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &root);
    }
    if (!root) {
        return fail(binary ? "not a valid binary property list" : "not a valid property list");
    }
    Walk walk;
    walk.altered = scan.altered;
    walk.dates = binary ? nullptr : &scan.dates;
    walk.dictionaries = binary ? nullptr : &scan.dictionaries;
    json value = toJSON(root, 0, &walk);
    plist_free(root);
    if (walk.failure) {
        return fail(walk.failure);
    }
    if (!binary &&
        (walk.nextDate != walk.dates->size() || walk.nextDictionary != walk.dictionaries->size())) {
        walk.altered = true;  // dates or dictionaries the scan and libplist don't agree on
    }
    if (altered) {
        *altered = walk.altered;
    }
    return value;
}

std::optional<nlohmann::json> PropertyList::readFile(const std::filesystem::path& path, std::string* error,
                                                     bool* altered) {
    std::string bytes;
    FileStatus read = FileSystem::current().readFile(path, &bytes);
    if (!read) {
        if (error) {
            *error = read.isMissing() ? "missing" : read.message();
        }
        return std::nullopt;
    }
    return parse(bytes, error, altered);
}

std::string PropertyList::toXML(const nlohmann::json& value) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    writeValue(out, value, 0);
    out += "</plist>\n";
    return out;
}

bool PropertyList::writeFileAtomically(const std::filesystem::path& path, const nlohmann::json& value,
                                       std::string* error) {
    FileStatus written = FileSystem::current().writeAtomically(path, toXML(value));
    if (!written && error) {
        *error = written.message();
    }
    return written.ok();
}
