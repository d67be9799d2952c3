#include "platform/foundation/PropertyListShape.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "platform/foundation/PropertyListScalars.h"
#include "platform/json/JSONNesting.h"

namespace {

constexpr const char* kTooDeep = "nested too deeply";

struct Shape {
    size_t depth = 0;
    PropertyListScan scan;
};

Shape refused(size_t depth, std::string why) {
    Shape shape;
    shape.depth = depth;
    shape.scan.refusal = std::move(why);
    return shape;
}

// --- XML ---
//
// The scan reads the markup as libplist's reader does: a tag's name runs to
// white space, '<' or '>'; "/>" makes it empty; '>' inside double quotes
// doesn't end a tag, a processing instruction or a DOCTYPE; comments and
// CDATA end at their first terminator. Wherever libplist would stop with an
// error the scan may go on or stop too: what follows is never built. So it
// counts at least the nesting libplist builds, whatever the spelling
// (<array >, <array\n>, <dict a="b">, <dict/>). The text of each number,
// date and data is judged as it stands; one with markup inside it (a
// comment, CDATA, an entity) is taken as one libplist may read as another
// value. The root is the first element but <plist>: libplist reads on to its
// end and no further.

// Just past the first `terminator` at or after `at`, skipping texts in
// double quotes; npos when there is none.
size_t pastQuoted(std::string_view s, size_t at, std::string_view terminator) {
    while (at < s.size()) {
        if (s.substr(at, terminator.size()) == terminator) {
            return at + terminator.size();
        }
        if (s[at] == '"') {
            size_t closing = s.find('"', at + 1);
            if (closing == std::string_view::npos) {
                return closing;
            }
            at = closing;
        }
        ++at;
    }
    return std::string_view::npos;
}

// The first of `chars` at or after `at`, skipping texts in double quotes; npos when none.
size_t nextOutsideQuotes(std::string_view s, size_t at, std::string_view chars) {
    while (at < s.size()) {
        if (s[at] == '"') {
            size_t closing = s.find('"', at + 1);
            if (closing == std::string_view::npos) {
                return closing;
            }
            at = closing + 1;
            continue;
        }
        if (chars.find(s[at]) != std::string_view::npos) {
            return at;
        }
        ++at;
    }
    return std::string_view::npos;
}

size_t pastPlain(std::string_view s, size_t at, std::string_view terminator) {
    size_t found = s.find(terminator, at);
    return found == std::string_view::npos ? found : found + terminator.size();
}

// The text of the element whose start tag ends at `close`, when its end tag
// follows it with nothing but text between.
std::optional<std::string_view> plainText(std::string_view s, size_t close, std::string_view name) {
    size_t end = s.find('<', close + 1);
    if (end == std::string_view::npos || s.substr(end, 2) != "</" || s.substr(end + 2, name.size()) != name) {
        return std::nullopt;
    }
    size_t after = s.find_first_not_of(" \r\n\t", end + 2 + name.size());
    if (after == std::string_view::npos || s[after] != '>') {
        return std::nullopt;
    }
    return s.substr(close + 1, end - close - 1);
}

// Notes what libplist makes of a number's, a date's or data's text; `text`
// is nullopt when the element holds markup, "" when it is empty.
void judgeScalar(std::string_view name, std::optional<std::string_view> text, PropertyListScan* scan) {
    if (name == "integer") {
        scan->altered = scan->altered || !text || !integerTextReadsExactly(*text);
    } else if (name == "real") {
        scan->altered = scan->altered || !text || !realTextReadsExactly(*text);
    } else if (name == "date") {
        scan->dates.push_back(text ? propertyListDateSeconds(*text) : std::nullopt);
    } else if (name == "data") {
        scan->altered = scan->altered || !text || !dataTextReadsExactly(*text);
    }
}

Shape xmlShape(std::string_view s) {
    constexpr size_t npos = std::string_view::npos;
    // The arrays and dictionaries open, innermost last: a dictionary as its
    // index in scan.dictionaries, an array as npos. Never past the bound.
    std::vector<size_t> open;
    size_t deepest = 0;
    bool afterRoot = false;
    PropertyListScan scan;
    for (size_t at = s.find('<'); at != npos; at = s.find('<', at)) {
        std::string_view rest = s.substr(at + 1);
        if (rest.starts_with('?')) {
            at = pastQuoted(s, at + 1, "?>");
        } else if (rest.starts_with("!--")) {
            at = pastPlain(s, at + 4, "-->");
        } else if (rest.starts_with("![CDATA[")) {
            at = pastPlain(s, at + 9, "]]>");
        } else if (rest.starts_with("!DOCTYPE")) {
            at = nextOutsideQuotes(s, at + 9, "[>");
            if (at != npos) {
                at = s[at] == '[' ? pastQuoted(s, at, "]>") : at + 1;
            }
        } else if (rest.starts_with('!')) {
            break;  // libplist stops at any other declaration
        } else {
            size_t nameEnd = s.find_first_of(" \r\n\t<>", at + 1);
            if (nameEnd == npos) {
                break;
            }
            size_t close = s[nameEnd] == '>' ? nameEnd : nextOutsideQuotes(s, nameEnd, "<>");
            if (close == npos || s[close] == '<') {
                break;  // a tag without its '>'
            }
            std::string_view name = s.substr(at + 1, nameEnd - at - 1);
            bool empty = s[close - 1] == '/';
            if (empty && close == nameEnd) {
                name.remove_suffix(1);  // "<dict/>"
            }
            if (name.starts_with('/')) {
                if ((name == "/dict" || name == "/array") && !open.empty()) {
                    open.pop_back();
                    afterRoot = afterRoot || open.empty();
                }
            } else if (name != "plist") {
                scan.altered = scan.altered || afterRoot;
                if (!open.empty() && open.back() != npos) {
                    PropertyListDictionary& members = scan.dictionaries[open.back()];
                    ++(name == "key" ? members.keys : members.values);
                }
                if (name == "dict" || name == "array") {
                    deepest = std::max(deepest, open.size() + 1);
                    if (deepest > kMaxNesting) {
                        return refused(deepest, kTooDeep);
                    }
                    size_t index = npos;
                    if (name == "dict") {
                        index = scan.dictionaries.size();
                        scan.dictionaries.emplace_back();
                    }
                    if (!empty) {
                        open.push_back(index);
                    }
                } else if (name == "integer" || name == "real" || name == "date" || name == "data") {
                    judgeScalar(name, empty ? std::optional<std::string_view>("") : plainText(s, close, name),
                                &scan);
                }
                // A value at the top, or an empty container, is the whole root.
                afterRoot = afterRoot || open.empty();
            }
            at = close + 1;
        }
        if (at == npos) {
            break;  // an unterminated comment, instruction or section: libplist stops there too
        }
    }
    return {deepest, std::move(scan)};
}

// --- Binary ---
//
// "bplist00", the objects, a table of their offsets and a 32-byte trailer.
// An array (0xA), set (0xC) or dictionary (0xD) object holds references:
// indexes into the table, refWidth bytes each (a dictionary its keys' and
// then its values'). libplist follows each reference depth first, building
// a copy of the object for each; the walk below follows them with a stack of
// its own, and reaches each object once, keeping how deep it nests and how
// many objects and bytes libplist would build for it.

uint64_t bigEndian(const unsigned char* p, size_t width) {
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = value << 8 | p[i];
    }
    return value;
}

class BinaryWalk {
public:
    explicit BinaryWalk(std::string_view bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.data())), m_size(bytes.size()) {}

    Shape shape() {
        if (!readTrailer()) {
            return refused(0, "not a valid binary property list");
        }
        // Without shared objects a list builds at most one object per byte,
        // and no more bytes than it has; sharing is allowed some room beyond.
        m_builtLimit = std::max<uint64_t>(m_size, kSharingAllowance);
        m_bytesLimit = kBytesFactor * m_size + kBytesAllowance;
        m_state.assign(m_objects, State::New);
        m_height.assign(m_objects, 0);
        m_built.assign(m_objects, 0);
        m_bytes.assign(m_objects, 0);
        Shape shape = walk();
        shape.scan.altered = m_altered;
        return shape;
    }

private:
    enum class State : uint8_t { New, Open, Done };
    // What the stack keeps for a container being walked.
    struct Frame {
        uint64_t index;
        uint64_t refs;   // offset of its first reference
        uint64_t count;  // how many of its references lie before the table
        uint64_t next = 0;
        size_t height = 1;
        uint64_t built = 1;
        uint64_t bytes = 0;  // its own, then with its members'
    };
    // One object as the walk needs it: a container's references, and the
    // bytes it takes in the file (a container's marker, count and references).
    struct Object {
        std::optional<Frame> frame;
        uint64_t bytes = 0;
    };
    static constexpr uint64_t kSharingAllowance = uint64_t{1} << 16;
    static constexpr uint64_t kBytesFactor = 8;
    static constexpr uint64_t kBytesAllowance = uint64_t{1} << 20;

    bool readTrailer() {
        constexpr size_t kHeader = 8;
        constexpr size_t kTrailer = 32;
        if (m_size < kHeader + kTrailer) {
            return false;
        }
        const unsigned char* trailer = m_data + m_size - kTrailer;
        m_offsetWidth = trailer[6];
        m_refWidth = trailer[7];
        m_objects = bigEndian(trailer + 8, 8);
        m_root = bigEndian(trailer + 16, 8);
        m_table = bigEndian(trailer + 24, 8);
        // Wider offsets or references would be read by libplist in its own way; none is ever written.
        return m_offsetWidth >= 1 && m_offsetWidth <= 8 && m_refWidth >= 1 && m_refWidth <= 8 &&
               m_table >= kHeader && m_table < m_size - kTrailer &&
               m_objects <= (m_size - kTrailer - m_table) / m_offsetWidth && m_root < m_objects;
    }

    // The object at `index`: a container as a frame, and its bytes. Counts
    // that run past the objects count the bytes there are (libplist refuses
    // such an object, and builds nothing of it). Fails only for a container's
    // count whose width libplist reads in its own way.
    bool inspect(uint64_t index, Object* object) {
        *object = Object{};
        uint64_t at = bigEndian(m_data + m_table + index * m_offsetWidth, m_offsetWidth);
        if (at < 8 || at >= m_table) {
            return true;
        }
        const unsigned kind = m_data[at] >> 4;
        const unsigned low = m_data[at] & 0x0F;
        const uint64_t tail = m_table - at - 1;
        switch (kind) {
            case 0x1:  // an integer or a real of 2^low bytes (libplist reads up to 16)
            case 0x2: {
                uint64_t width = low <= 4 ? uint64_t{1} << low : 0;
                // libplist keeps a 16-byte integer's low half only.
                if (kind == 0x1 && width == 16 && width <= tail &&
                    std::any_of(m_data + at + 1, m_data + at + 9, [](unsigned char b) { return b != 0; })) {
                    m_altered = true;
                }
                object->bytes = 1 + std::min(width, tail);
                return true;
            }
            case 0x3:  // a date, 8 bytes
                object->bytes = 1 + std::min<uint64_t>(8, tail);
                return true;
            case 0x4:  // data, ASCII, UTF-16 and UTF-8 texts: a count, then that many units
            case 0x5:
            case 0x6:
            case 0x7:
            case 0xA:  // arrays, sets and dictionaries: references
            case 0xC:
            case 0xD:
                break;
            default:
                object->bytes = 1;
                return true;
        }
        uint64_t count = low;
        uint64_t start = at + 1;
        if (count == 0x0F) {
            // The count follows as an integer object: 0x1n, then 2^n bytes.
            if (start >= m_table || (m_data[start] >> 4) != 0x1) {
                object->bytes = 1;
                return true;
            }
            size_t width = size_t{1} << (m_data[start] & 0x0F);
            if (width > 8 && kind >= 0xA) {
                return false;
            }
            if (start + 1 + width > m_table) {
                object->bytes = 1;
                return true;
            }
            count = width > 8 ? std::numeric_limits<uint64_t>::max() : bigEndian(m_data + start + 1, width);
            start += 1 + width;
        }
        const uint64_t left = m_table - start;
        if (kind < 0xA) {
            uint64_t unit = kind == 0x6 ? 2 : 1;
            object->bytes = (start - at) + (count > left / unit ? left : count * unit);
            if (kind == 0x6 && count <= left / unit && holdsUnpairedSurrogate(m_data + start, count)) {
                m_altered = true;
            }
            return true;
        }
        if (kind == 0xC) {
            m_altered = true;  // libplist builds a set as an array
        }
        uint64_t room = left / m_refWidth;
        uint64_t slots = kind == 0xD ? (count > room / 2 ? room : 2 * count) : std::min(count, room);
        object->bytes = (start - at) + slots * m_refWidth;
        object->frame = Frame{index, start, slots};
        object->frame->bytes = object->bytes;
        return true;
    }

    Shape walk() {
        std::vector<Frame> stack;
        Object root;
        if (!inspect(m_root, &root)) {
            return refused(0, "not a valid binary property list");
        }
        if (!root.frame) {
            return {};
        }
        stack.push_back(*root.frame);
        m_state[m_root] = State::Open;
        size_t deepest = 1;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.count) {
                Frame done = top;
                stack.pop_back();
                m_state[done.index] = State::Done;
                m_height[done.index] = done.height;
                m_built[done.index] = done.built;
                m_bytes[done.index] = done.bytes;
                if (!stack.empty() && !account(stack.back(), done.height, done.built, done.bytes)) {
                    return tooMuch(stack.back());
                }
                continue;
            }
            uint64_t child = bigEndian(m_data + top.refs + top.next * m_refWidth, m_refWidth);
            ++top.next;
            if (child >= m_objects) {
                continue;  // libplist refuses it
            }
            switch (m_state[child]) {
                case State::Open:
                    return refused(deepest, "its references form a loop");
                case State::Done:
                    if (stack.size() + m_height[child] > kMaxNesting) {
                        return refused(stack.size() + m_height[child], kTooDeep);
                    }
                    if (!account(top, m_height[child], m_built[child], m_bytes[child])) {
                        return tooMuch(top);
                    }
                    break;
                case State::New: {
                    Object object;
                    if (!inspect(child, &object)) {
                        return refused(deepest, "not a valid binary property list");
                    }
                    if (!object.frame) {
                        m_state[child] = State::Done;
                        m_built[child] = 1;
                        m_bytes[child] = object.bytes;
                        if (!account(top, 0, 1, object.bytes)) {
                            return tooMuch(top);
                        }
                        break;
                    }
                    if (stack.size() + 1 > kMaxNesting) {
                        return refused(stack.size() + 1, kTooDeep);
                    }
                    m_state[child] = State::Open;
                    stack.push_back(*object.frame);
                    deepest = std::max(deepest, stack.size());
                    break;
                }
            }
        }
        return {std::max(deepest, m_height[m_root]), {}};
    }

    // Whether `count` UTF-16 units, big-endian, hold a surrogate that is not
    // part of a pair: libplist leaves it out of the text.
    static bool holdsUnpairedSurrogate(const unsigned char* units, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) {
            unsigned unit = units[2 * i] << 8 | units[2 * i + 1];
            if (unit < 0xD800 || unit > 0xDFFF) {
                continue;
            }
            if (unit >= 0xDC00 || i + 1 == count) {
                return true;
            }
            unsigned next = units[2 * i + 2] << 8 | units[2 * i + 3];
            if (next < 0xDC00 || next > 0xDFFF) {
                return true;
            }
            ++i;
        }
        return false;
    }

    // Adds a child's nesting, objects and bytes to its container's; false past a limit.
    bool account(Frame& parent, size_t height, uint64_t built, uint64_t bytes) const {
        parent.height = std::max(parent.height, height + 1);
        parent.built = built > m_builtLimit - parent.built ? m_builtLimit + 1 : parent.built + built;
        parent.bytes = bytes > m_bytesLimit - parent.bytes ? m_bytesLimit + 1 : parent.bytes + bytes;
        return parent.built <= m_builtLimit && parent.bytes <= m_bytesLimit;
    }

    Shape tooMuch(const Frame& container) const {
        return refused(0, container.built > m_builtLimit
                              ? fmt::format("its shared objects expand to more than {} objects", m_builtLimit)
                              : fmt::format("its shared objects expand to more than {} bytes", m_bytesLimit));
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_offsetWidth = 0;
    size_t m_refWidth = 0;
    uint64_t m_objects = 0;
    uint64_t m_root = 0;
    uint64_t m_table = 0;
    uint64_t m_builtLimit = 0;
    uint64_t m_bytesLimit = 0;
    bool m_altered = false;
    std::vector<State> m_state;
    std::vector<size_t> m_height;  // containers inside one another below each object, itself included
    std::vector<uint64_t> m_built;
    std::vector<uint64_t> m_bytes;  // what libplist copies for each reference to the object
};

Shape shapeOf(std::string_view bytes) {
    return bytes.substr(0, 8) == "bplist00" ? BinaryWalk(bytes).shape() : xmlShape(bytes);
}

}  // namespace

PropertyListScan scanPropertyList(std::string_view bytes) {
    return shapeOf(bytes).scan;
}

std::optional<std::string> propertyListRefusal(std::string_view bytes) {
    return shapeOf(bytes).scan.refusal;
}

size_t propertyListNesting(std::string_view bytes) {
    return shapeOf(bytes).depth;
}
