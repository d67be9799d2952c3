#pragma once
// Property lists (XML and binary) through libplist, as JSON values:
// dictionaries <-> objects, arrays, strings, booleans, integers (signed 64-bit),
// reals <-> numbers; <data> <-> JSON binary; <date> <-> {"$date": seconds since
// 2001-01-01 UTC}. Lists nested deeper than kMaxNesting are unreadable.
// Pure functions, callable from any thread.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

class PropertyList {
public:
    // nullopt with a reason when the bytes are not a property list.
    // `altered`, when given, tells whether the value differs from what the
    // bytes hold, so that writing it back would change the file: a text or
    // key had bytes that are not UTF-8 (each became U+FFFD) or holds a
    // character the XML form can't carry (see toXML), two keys came
    // out the same (the later ones get " 2", " 3"...; no entry is lost), a
    // dictionary reads as a date (its only key is "$date", with a number),
    // a UID became a dictionary, or a number or a date reads as another
    // value: an XML integer outside 64 bits or whose text is no whole
    // number ("12abc", "0x10", "010"), a real whose text is no real or
    // overflows or vanishes ("1e400"), a date whose text libplist reads as
    // another date ("2015-02-30"), a binary integer past 64 bits (see
    // PropertyListScalars). Or an entry or value was left out or read as
    // another: in XML, a dictionary repeats a key (only the last value is
    // read; keys compare as their texts read, references decoded) or has a
    // key without a value, a <data> text is not base64 ("@@@@" reads as no
    // bytes), an element follows the root (it is not read); in binary, a
    // set reads as an array, a UTF-16 text loses an unpaired surrogate. A
    // date keeps its fraction of a second.
    static std::optional<nlohmann::json> parse(std::string_view bytes, std::string* error,
                                               bool* altered = nullptr);
    // nullopt when missing (error "missing") or unreadable/corrupt (error says why).
    static std::optional<nlohmann::json> readFile(const std::filesystem::path& path, std::string* error,
                                                  bool* altered = nullptr);

    // XML form. Values JSON can hold but a property list cannot (null) are
    // left out of dictionaries and arrays; a null root gives an empty
    // dictionary. Dates keep their fraction of a second, in as many digits
    // as read back the same. A byte that is not UTF-8 in a text becomes
    // U+FFFD, and so does a character XML 1.0 can't carry (a control
    // character other than tab, line feed and carriage return; U+FFFE,
    // U+FFFF), so that the file is always read back.
    static std::string toXML(const nlohmann::json& value);
    // Writes to a temporary file in the same folder, flushes it and renames it
    // over `path`, so a reader sees the old file or the new one, never half.
    static bool writeFileAtomically(const std::filesystem::path& path, const nlohmann::json& value,
                                    std::string* error);

    // {"$date": secondsSince2001}, and the test for that form.
    static nlohmann::json date(double secondsSince2001);
    static bool isDate(const nlohmann::json& value);
    // Dates run from 0001-01-01 to 9999-12-31 (UTC), the years the XML form
    // spells: a list holding any other date is unreadable, and a value
    // outside them is written as the dictionary it is.
    static bool isDateInRange(double secondsSince2001);
};
