#include "platform/uikit/VisualFormatLayout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "platform/log/Log.h"

namespace {

using Relation = VisualFormatLayout::Relation;

int axisIndex(UILayoutConstraintAxis axis) {
    return static_cast<int>(axis);
}

// A cursor over the format text; every read reports what it expected on failure.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    bool take(char c) {
        if (peek() != c) {
            return false;
        }
        ++m_pos;
        return true;
    }
    bool takeText(std::string_view text) {
        if (m_text.substr(m_pos, text.size()) != text) {
            return false;
        }
        m_pos += text.size();
        return true;
    }
    std::optional<double> number() {
        size_t start = m_pos;
        while (!atEnd() && (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.')) {
            ++m_pos;
        }
        double value = 0;
        auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_pos, value);
        if (start == m_pos || ec != std::errc() || end != m_text.data() + m_pos || !std::isfinite(value)) {
            m_pos = start;
            return std::nullopt;
        }
        return value;
    }
    std::string name() {
        size_t start = m_pos;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_')) {
            ++m_pos;
        }
        return std::string(m_text.substr(start, m_pos - start));
    }
    Relation relation() {
        if (takeText("==")) {
            return Relation::Equal;
        }
        if (takeText(">=")) {
            return Relation::GreaterOrEqual;
        }
        if (takeText("<=")) {
            return Relation::LessOrEqual;
        }
        return Relation::Equal;
    }
    size_t position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// The gap after "-": "8-", "(>=1)-", or nothing more (the standard space).
bool readGap(Reader& r, VisualFormatLayout::Gap* gap) {
    if (r.take('(')) {
        gap->relation = r.relation();
        auto value = r.number();
        if (!value || !r.take(')') || !r.take('-')) {
            return false;
        }
        gap->constant = *value;
        return true;
    }
    if (auto value = r.number()) {
        gap->constant = *value;
        return r.take('-');
    }
    gap->constant = VisualFormatLayout::kStandardSpacing;
    return true;
}

}  // namespace

bool VisualFormatLayout::addFormat(std::string_view format, uint32_t options, const Views& views,
                                   std::string* error) {
    auto fail = [&](const std::string& why, size_t at) {
        std::string message =
            "visual format \"" + std::string(format) + "\": " + why + " at " + std::to_string(at);
        if (error) {
            *error = message;
        }
        LXLog("{}", message);
        return false;
    };
    Reader r(format);
    Chain chain;
    chain.options = options;
    if (r.takeText("V:")) {
        chain.axis = UILayoutConstraintAxis::Vertical;
    } else {
        r.takeText("H:");
    }
    std::map<std::string, std::vector<Predicate>> predicates;
    Gap pending;  // the gap before the next view
    if (r.take('|')) {
        chain.leadingEdge = true;
        if (r.take('-') && !readGap(r, &pending)) {
            return fail("expected a gap", r.position());
        }
    }
    while (!r.atEnd()) {
        if (!r.take('[')) {
            return fail("expected [", r.position());
        }
        std::string name = r.name();
        if (name.empty()) {
            return fail("expected a view name", r.position());
        }
        auto view = views.find(name);
        if (view == views.end() || !view->second) {
            return fail("no view named " + name, r.position());
        }
        if (r.take('(')) {
            do {
                Predicate p;
                p.relation = r.relation();
                if (auto value = r.number()) {
                    p.constant = *value;
                } else {
                    p.view = r.name();
                    if (p.view.empty() || views.find(p.view) == views.end()) {
                        return fail("expected a number or a named view", r.position());
                    }
                }
                predicates[name].push_back(std::move(p));
            } while (r.take(','));
            if (!r.take(')')) {
                return fail("expected )", r.position());
            }
        }
        if (!r.take(']')) {
            return fail("expected ]", r.position());
        }
        chain.gaps.push_back(pending);
        chain.views.push_back(name);
        pending = Gap{};
        if (r.take('-')) {
            if (!readGap(r, &pending)) {
                return fail("expected a gap", r.position());
            }
            if (r.take('|')) {
                chain.trailingEdge = true;
                break;
            }
        } else if (r.take('|')) {
            chain.trailingEdge = true;
            break;
        }
    }
    if (!r.atEnd()) {
        return fail("unexpected text", r.position());
    }
    if (chain.views.empty()) {
        return fail("no view", r.position());
    }
    chain.gaps.push_back(pending);
    for (const auto& name : chain.views) {
        m_views[name] = views.at(name);
    }
    for (auto& [name, list] : predicates) {
        for (const auto& p : list) {
            if (!p.view.empty()) {
                m_views[p.view] = views.at(p.view);
            }
        }
        auto& mine = m_predicates[axisIndex(chain.axis)][name];
        mine.insert(mine.end(), list.begin(), list.end());
    }
    m_chains.push_back(std::move(chain));
    return true;
}

// Sizes and positions along one axis, by view name.
struct VisualFormatLayout::Axis {
    std::map<std::string, double> size;
    std::map<std::string, double> position;
};

namespace {

struct Bounds {
    double min = 0;
    double max = std::numeric_limits<double>::infinity();
    std::optional<double> exact;
};

}  // namespace

void VisualFormatLayout::solveAxis(UILayoutConstraintAxis axis, const CGRect& bounds, Axis& out) const {
    const int a = axisIndex(axis);
    const bool horizontal = axis == UILayoutConstraintAxis::Horizontal;
    const double origin = horizontal ? bounds.origin.x : bounds.origin.y;
    const double length = horizontal ? bounds.size.width : bounds.size.height;
    const auto& predicates = m_predicates[a];

    auto viewOf = [&](const std::string& name) -> std::shared_ptr<UIView> {
        auto it = m_views.find(name);
        return it == m_views.end() ? nullptr : it->second.lock();
    };
    auto intrinsic = [&](const std::string& name) -> std::optional<double> {
        auto view = viewOf(name);
        if (!view) {
            return std::nullopt;
        }
        CGSize size = view->intrinsicContentSize();
        double value = horizontal ? size.width : size.height;
        return value >= 0 && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    // A view's own limits; nullopt while a size it equals is not known yet.
    auto limits = [&](const std::string& name) -> std::optional<Bounds> {
        Bounds b;
        auto it = predicates.find(name);
        if (it == predicates.end()) {
            return b;
        }
        for (const Predicate& p : it->second) {
            double value = 0;
            if (p.constant) {
                value = *p.constant;
            } else if (auto known = out.size.find(p.view); known != out.size.end()) {
                value = known->second;
            } else {
                return std::nullopt;
            }
            switch (p.relation) {
                case Relation::Equal:
                    b.exact = value;
                    break;
                case Relation::GreaterOrEqual:
                    b.min = std::max(b.min, value);
                    break;
                case Relation::LessOrEqual:
                    b.max = std::min(b.max, value);
                    break;
            }
        }
        return b;
    };
    // Where no chain decides: exact, else intrinsic held to the limits, else the minimum.
    auto natural = [&](const std::string& name, const Bounds& b) {
        if (b.exact) {
            return *b.exact;
        }
        double size = intrinsic(name).value_or(b.min);
        return std::clamp(size, b.min, std::max(b.min, b.max));
    };

    // Views that no format of this axis lines up keep their natural size (or
    // their own), so that sizes equal to theirs can be solved.
    auto leftover = [&](const std::string& name) {
        auto b = limits(name);
        auto view = viewOf(name);
        double current = view ? (horizontal ? view->frame().size.width : view->frame().size.height) : 0;
        if (!b) {
            return current;
        }
        return b->exact || intrinsic(name) ? natural(name, *b) : std::max(current, b->min);
    };
    for (const auto& entry : m_views) {
        // A named reference, not a structured binding: clang 14 cannot capture one.
        const std::string& name = entry.first;
        bool chained = std::any_of(m_chains.begin(), m_chains.end(), [&](const Chain& chain) {
            return chain.axis == axis &&
                   std::find(chain.views.begin(), chain.views.end(), name) != chain.views.end();
        });
        if (!chained) {
            out.size[name] = leftover(name);
        }
    }
    std::vector<bool> solved(m_chains.size(), false);
    for (size_t pass = 0; pass <= m_chains.size() + m_views.size(); ++pass) {
        bool progress = false;
        for (size_t c = 0; c < m_chains.size(); ++c) {
            const Chain& chain = m_chains[c];
            if (solved[c] || chain.axis != axis) {
                continue;
            }
            // Every view's limits must be known (a size it equals is solved first).
            std::vector<Bounds> lims;
            bool ready = true;
            for (const auto& name : chain.views) {
                auto b = limits(name);
                if (!b) {
                    ready = false;
                    break;
                }
                if (auto known = out.size.find(name); known != out.size.end()) {
                    b->exact = known->second;  // placed by an earlier chain
                }
                lims.push_back(*b);
            }
            if (!ready) {
                continue;
            }
            solved[c] = true;
            progress = true;
            const size_t n = chain.views.size();
            std::vector<double> sizes(n);
            for (size_t i = 0; i < n; ++i) {
                sizes[i] = natural(chain.views[i], lims[i]);
            }
            std::vector<double> gaps(chain.gaps.size());
            for (size_t i = 0; i < gaps.size(); ++i) {
                bool used =
                    (i > 0 && i < n) || (i == 0 && chain.leadingEdge) || (i == n && chain.trailingEdge);
                gaps[i] = used ? chain.gaps[i].constant : 0;
            }
            if (chain.leadingEdge && chain.trailingEdge) {
                double slack = length - std::accumulate(sizes.begin(), sizes.end(), 0.0) -
                               std::accumulate(gaps.begin(), gaps.end(), 0.0);
                auto flexible = [&](size_t i) { return !lims[i].exact.has_value(); };
                // Order in which views give or take room.
                std::vector<size_t> order(n);
                std::iota(order.begin(), order.end(), 0);
                auto priority = [&](size_t i, bool growing) {
                    auto view = viewOf(chain.views[i]);
                    float hug = view ? view->contentHuggingPriorityForAxis(axis) : UILayoutPriorityDefaultLow;
                    float resist = view ? view->contentCompressionResistancePriorityForAxis(axis)
                                        : UILayoutPriorityDefaultHigh;
                    // A view without an intrinsic size neither hugs nor resists.
                    bool free = !intrinsic(chain.views[i]).has_value();
                    return growing ? std::make_tuple(free ? 0 : 1, hug, 0.0f)
                                   : std::make_tuple(free ? 0 : 1, resist, hug);
                };
                if (slack > 0) {
                    auto open = std::find_if(chain.gaps.begin(), chain.gaps.end(), [](const Gap& g) {
                        return g.relation == Relation::GreaterOrEqual;
                    });
                    if (open != chain.gaps.end()) {
                        gaps[static_cast<size_t>(open - chain.gaps.begin())] += slack;
                        slack = 0;
                    }
                    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                        return priority(x, true) < priority(y, true);
                    });
                    for (size_t i : order) {
                        if (slack <= 0 || !flexible(i)) {
                            continue;
                        }
                        double grow = std::min(slack, lims[i].max - sizes[i]);
                        sizes[i] += std::max(0.0, grow);
                        slack -= std::max(0.0, grow);
                    }
                } else if (slack < 0) {
                    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                        return priority(x, false) < priority(y, false);
                    });
                    for (size_t i : order) {
                        if (slack >= 0 || !flexible(i)) {
                            continue;
                        }
                        double shrink = std::min(-slack, std::max(0.0, sizes[i] - lims[i].min));
                        sizes[i] -= shrink;
                        slack += shrink;
                    }
                    for (size_t i = 0; i < gaps.size() && slack < 0; ++i) {
                        if (chain.gaps[i].relation == Relation::LessOrEqual) {
                            double shrink = std::min(-slack, gaps[i]);
                            gaps[i] -= shrink;
                            slack += shrink;
                        }
                    }
                }
            }
            for (size_t i = 0; i < n; ++i) {
                out.size[chain.views[i]] = sizes[i];
            }
            // Positions from whichever end is pinned, or from a view already placed.
            if (chain.leadingEdge) {
                double at = origin;
                for (size_t i = 0; i < n; ++i) {
                    at += gaps[i];
                    out.position.try_emplace(chain.views[i], at);
                    at += sizes[i];
                }
            } else if (chain.trailingEdge) {
                double at = origin + length;
                for (size_t i = n; i-- > 0;) {
                    at -= gaps[i + 1] + sizes[i];
                    out.position.try_emplace(chain.views[i], at);
                }
            }
        }
        if (!progress) {
            break;
        }
    }
    // Chains left waiting on each other: their views keep their natural sizes.
    for (const auto& [name, weak] : m_views) {
        if (!out.size.count(name)) {
            out.size[name] = leftover(name);
        }
    }
}

void VisualFormatLayout::layoutInBounds(const CGRect& bounds) const {
    Axis axes[2];
    solveAxis(UILayoutConstraintAxis::Horizontal, bounds, axes[0]);
    solveAxis(UILayoutConstraintAxis::Vertical, bounds, axes[1]);
    // Alignment: a format's option lines its views up on the other axis.
    struct Line {
        uint32_t bit;
        int axis;         // the axis positions are set on
        double fraction;  // 0 leading edge, 0.5 centre, 1 trailing edge
    };
    const Line lines[] = {
        {NSLayoutFormatAlignAllCenterY, 1, 0.5}, {NSLayoutFormatAlignAllTop, 1, 0},
        {NSLayoutFormatAlignAllBottom, 1, 1},    {NSLayoutFormatAlignAllCenterX, 0, 0.5},
        {NSLayoutFormatAlignAllLeft, 0, 0},      {NSLayoutFormatAlignAllRight, 0, 1},
    };
    for (const Chain& chain : m_chains) {
        for (const Line& line : lines) {
            if (!(chain.options & line.bit) || axisIndex(chain.axis) == line.axis) {
                continue;
            }
            Axis& axis = axes[line.axis];
            auto anchor = std::find_if(chain.views.begin(), chain.views.end(),
                                       [&](const std::string& v) { return axis.position.count(v) > 0; });
            if (anchor == chain.views.end()) {
                continue;
            }
            double at = axis.position[*anchor] + axis.size[*anchor] * line.fraction;
            for (const auto& name : chain.views) {
                axis.position.try_emplace(name, at - axis.size[name] * line.fraction);
            }
        }
    }
    for (const auto& entry : m_views) {
        const std::string& name = entry.first;
        auto view = entry.second.lock();
        if (!view) {
            continue;
        }
        CGRect frame = view->frame();
        auto pick = [&](int axis, double current) {
            auto it = axes[axis].position.find(name);
            return it == axes[axis].position.end() ? current : it->second;
        };
        view->setFrame(
            {{pick(0, frame.origin.x), pick(1, frame.origin.y)}, {axes[0].size[name], axes[1].size[name]}});
    }
}
