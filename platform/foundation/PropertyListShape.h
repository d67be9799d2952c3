#pragma once
// What a property list's bytes would make libplist build, found without
// recursion before libplist builds anything. libplist builds a binary list,
// and frees every list it built, one call per level of nesting; it copies a
// binary list's shared objects once for every reference to them. A list
// nested past kMaxNesting, or whose references loop or expand past what
// its bytes spell out would end the process, so it is refused before
// libplist sees it. The expansion is bounded twice: in objects, at most one
// per byte of the file (or 65,536); and in bytes, counting for every
// reference the bytes of all it reaches (a text's, a number's, a container's
// own and its members'), at most eight times the file's size and 1 MiB
// beyond. A list without shared objects spells out no more than its own
// size either way; a few hundred bytes of references can name billions of
// objects, and 1,500 references to a 1 MB text 1.5 GB.
// Pure functions, any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An XML dictionary's members as the file spells them: its <key> elements
// and its values. libplist builds one entry for each only when they pair up
// and no key repeats (keys compare as their texts read).
struct PropertyListDictionary {
    size_t keys = 0;
    size_t values = 0;
};

// What the scan finds before libplist reads the bytes.
struct PropertyListScan {
    // Why libplist must not be given the bytes ("nested too deeply", ...),
    // or nullopt. Bytes that are no property list at all are left to libplist.
    std::optional<std::string> refusal;
    // What libplist builds is not what the bytes hold: an XML <integer> or
    // <real> whose text it reads as another value (see PropertyListScalars),
    // a <data> text that is not base64 (it skips what isn't), an element
    // after the root (it reads no further); a binary integer past 64 bits, a
    // set (built as an array), a UTF-16 text with an unpaired surrogate (left
    // out). Binary: only what the root reaches counts.
    bool altered = false;
    // XML: what each <date> spells, in the order of the document, fraction
    // and all (libplist keeps whole seconds); nullopt for a text libplist may
    // read as another date.
    std::vector<std::optional<double>> dates;
    // XML: each <dict>'s members, in the order of the document.
    std::vector<PropertyListDictionary> dictionaries;
};

PropertyListScan scanPropertyList(std::string_view bytes);

// Why libplist must not be given `bytes`, or nullopt (the scan's refusal).
std::optional<std::string> propertyListRefusal(std::string_view bytes);

// For tests and the fuzz targets: how deeply arrays and dictionaries nest
// in `bytes` ([] is one level), counted as libplist reads them (never less),
// up to just past kMaxNesting.
size_t propertyListNesting(std::string_view bytes);
