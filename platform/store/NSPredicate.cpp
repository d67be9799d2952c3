#include "platform/store/NSPredicate.h"

#include <cctype>

#include "platform/log/Log.h"
#include "platform/store/NSManagedObject.h"
#include "platform/store/StoreValueOps.h"

namespace {

// Splits the format into keys, operators, %@ and joiners; none on a
// character that belongs to none of them (quotes included: values are only
// ever bound).
std::optional<std::vector<std::string>> tokenize(const std::string& format) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < format.size()) {
        const unsigned char c = static_cast<unsigned char>(format[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            size_t end = i + 1;
            while (end < format.size() &&
                   (std::isalnum(static_cast<unsigned char>(format[end])) || format[end] == '_')) {
                ++end;
            }
            tokens.push_back(format.substr(i, end - i));
            i = end;
        } else if (format.compare(i, 2, "%@") == 0) {
            tokens.emplace_back("%@");
            i += 2;
        } else {
            static const char* const kSymbols[] = {"==", "!=", "<>", "<=", ">=", "&&", "||", "=", "<", ">"};
            bool matched = false;
            for (const char* symbol : kSymbols) {
                const std::string text(symbol);
                if (format.compare(i, text.size(), text) == 0) {
                    tokens.push_back(text);
                    i += text.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                return std::nullopt;
            }
        }
    }
    return tokens;
}

std::optional<std::string> operatorOf(const std::string& token) {
    if (token == "==" || token == "=") {
        return "==";
    }
    if (token == "!=" || token == "<>") {
        return "!=";
    }
    if (token == "<" || token == "<=" || token == ">" || token == ">=") {
        return token;
    }
    return std::nullopt;
}

std::optional<std::string> joinerOf(std::string token) {
    for (char& c : token) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (token == "AND" || token == "&&") {
        return "AND";
    }
    if (token == "OR" || token == "||") {
        return "OR";
    }
    return std::nullopt;
}

bool isKey(const std::string& token) {
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_') &&
           !joinerOf(token);
}

}  // namespace

std::optional<NSPredicate> NSPredicate::predicateWithFormat(const std::string& format,
                                                            std::vector<StoreValue> arguments) {
    auto tokens = tokenize(format);
    if (!tokens || tokens->empty()) {
        LXLog("malformed predicate format: {}", format);
        return std::nullopt;
    }
    NSPredicate predicate;
    size_t argument = 0;
    const size_t count = tokens->size();
    for (size_t i = 0; i < count;) {
        if (i + 3 > count || !isKey((*tokens)[i]) || !operatorOf((*tokens)[i + 1]) ||
            (*tokens)[i + 2] != "%@") {
            LXLog("malformed predicate format: {}", format);
            return std::nullopt;
        }
        if (argument >= arguments.size()) {
            LXLog("predicate format {} has more %@ than values", format);
            return std::nullopt;
        }
        predicate.m_comparisons.push_back(
            {(*tokens)[i], *operatorOf((*tokens)[i + 1]), std::move(arguments[argument++])});
        i += 3;
        if (i < count) {
            auto joiner = joinerOf((*tokens)[i]);
            if (!joiner || i + 1 == count) {
                LXLog("malformed predicate format: {}", format);
                return std::nullopt;
            }
            predicate.m_joiners.push_back(*joiner);
            ++i;
        }
    }
    if (argument != arguments.size()) {
        LXLog("predicate format {} has fewer %@ than values", format);
        return std::nullopt;
    }
    return predicate;
}

bool NSPredicate::evaluate(const StoreValue& attributeValue, const std::string& op, const StoreValue& value) {
    const bool noValue = std::holds_alternative<std::monostate>(attributeValue) ||
                         std::holds_alternative<std::monostate>(value);
    if (op == "==" || op == "!=") {
        const bool equal = noValue ? attributeValue.index() == value.index()
                                   : store_value::compare(attributeValue, value) == 0;
        return (op == "==") == equal;
    }
    if (noValue) {
        return false;
    }
    const int order = store_value::compare(attributeValue, value);
    if (op == "<") {
        return order < 0;
    }
    if (op == "<=") {
        return order <= 0;
    }
    if (op == ">") {
        return order > 0;
    }
    return op == ">=" && order >= 0;
}

bool NSPredicate::evaluateWithObject(const NSManagedObject& object) const {
    // OR of AND-groups: a run of comparisons joined by AND is one group.
    bool any = false;
    bool group = true;
    for (size_t i = 0; i < m_comparisons.size(); ++i) {
        const Comparison& comparison = m_comparisons[i];
        const NSAttributeDescription* attribute = object.entity().attribute(comparison.key);
        std::optional<StoreValue> value;
        if (attribute) {
            value = store_value::coerce(comparison.value, attribute->type);
        }
        group = group && value && evaluate(object.valueForKey(comparison.key), comparison.op, *value);
        if (i + 1 == m_comparisons.size() || m_joiners[i] == "OR") {
            any = any || group;
            group = true;
        }
    }
    return any;
}
