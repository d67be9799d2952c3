#include "platform/json/JSONNesting.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;

// Builds the document as nlohmann's own parser does, refusing nesting past
// the limit as it goes, so that no pass over the text comes before the parse.
class BoundedDocumentBuilder {
public:
    BoundedDocumentBuilder(json& root, size_t limit) : m_root(root), m_limit(limit) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(json::number_integer_t value) { return add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
    // Copied, as nlohmann's own builder does: taking the reader's buffer
    // would leave it to grow again from nothing for the next string, and
    // keep its spare room in the document.
    bool string(json::string_t& value) { return add(value); }
    bool binary(json::binary_t&) { return false; }  // JSON text has no binary values
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool key(json::string_t& name) {
        m_member = &(*m_open.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    json* place(json&& value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *m_member = std::move(value);
        return m_member;
    }
    template <typename Value>
    bool add(Value&& value) {
        place(json(std::forward<Value>(value)));
        return true;
    }
    bool open(json::value_t type) {
        if (m_open.size() >= m_limit) {
            return false;
        }
        m_open.push_back(place(json(type)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    json& m_root;
    const size_t m_limit;
    std::vector<json*> m_open;  // the arrays and objects being filled, outermost first
    json* m_member = nullptr;   // the object member the next value goes to
};

}  // namespace

nlohmann::json parseBoundedJSON(std::string_view text) {
    json parsed;
    BoundedDocumentBuilder builder(parsed, kMaxNesting);
    bool complete = false;
    try {
        complete = json::sax_parse(text, &builder);
    } catch (const std::exception&) {
        complete = false;  // nothing from outside ends the process
    }
    if (!complete) {
        return json(json::value_t::discarded);
    }
    return parsed;
}

bool nestsDeeperThan(const nlohmann::json& value, size_t limit) {
    // Each open container with the depth it stands at ([] at the top is 1).
    std::vector<std::pair<const json*, size_t>> pending;
    if (value.is_structured()) {
        pending.emplace_back(&value, 1);
    }
    while (!pending.empty()) {
        auto [container, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) {
            return true;
        }
        for (const json& item : *container) {
            if (item.is_structured()) {
                pending.emplace_back(&item, depth + 1);
            }
        }
    }
    return false;
}
