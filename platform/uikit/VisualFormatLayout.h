#pragma once
// Auto Layout's visual format language, the subset table cells are built
// with, solved as one-dimensional chains: each format lines views up along
// one axis between the container's edges, and the frames follow from the
// container's bounds, the views' intrinsic sizes and their content
// priorities. The same formats give the same frames as UIKit's solver
// wherever the layout is unambiguous.
//
// The subset:
//   "H:" or "V:" (H when absent), then "|" for the container's edge,
//   "-8-", "-(>=1)-" or "-" (8 points) between items, nothing for 0,
//   "[name]" or "[name(>=20)]", "[name(==other)]", "[name(50,<=80)]".
// Options: NSLayoutFormatAlignAll* aligns every view of the format on the
// other axis (the first view placed on that axis by some format sets the line).
//
// Solving an edge-to-edge chain: each view starts at its intrinsic size held
// to its own bounds (a view without one at its minimum); spare room goes to
// the first ">=" gap, else to a view without an intrinsic size, else to the
// view that hugs its content least; a shortfall is taken from views without
// an intrinsic size, then from the view that resists compression least
// (then hugs least), never below a view's minimum. Views no chain places
// keep their intrinsic size (or their size) and are centred by alignment, or
// keep their origin.
//
// Main thread only, like the views it lays out. The views are held weakly.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coregraphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

enum NSLayoutFormatOptions : uint32_t {
    NSLayoutFormatAlignAllLeft = 1u << 1,
    NSLayoutFormatAlignAllRight = 1u << 2,
    NSLayoutFormatAlignAllTop = 1u << 3,
    NSLayoutFormatAlignAllBottom = 1u << 4,
    NSLayoutFormatAlignAllCenterX = 1u << 9,
    NSLayoutFormatAlignAllCenterY = 1u << 10,
};

class VisualFormatLayout {
public:
    using Views = std::map<std::string, std::shared_ptr<UIView>>;

    // The standard space of "-" and of "|-[a]".
    static constexpr double kStandardSpacing = 8;

    // Adds one format. false, with a message and nothing added, for text
    // outside the subset or a view the dictionary does not name.
    bool addFormat(std::string_view format, uint32_t options, const Views& views, std::string* error = nullptr);

    // Sets the frames of every view named by the formats, in the coordinates
    // of `bounds` (the container's bounds).
    void layoutInBounds(const CGRect& bounds) const;

    // --- Parsed form (exposed for tests) ---
    enum class Relation { Equal, GreaterOrEqual, LessOrEqual };
    struct Predicate {
        Relation relation = Relation::Equal;
        std::optional<double> constant;  // else `view`
        std::string view;
    };
    struct Gap {
        Relation relation = Relation::Equal;
        double constant = 0;
    };
    struct Chain {
        UILayoutConstraintAxis axis = UILayoutConstraintAxis::Horizontal;
        bool leadingEdge = false;
        bool trailingEdge = false;
        std::vector<std::string> views;
        // gaps[i] comes before views[i]; gaps.back() after the last view.
        std::vector<Gap> gaps;
        uint32_t options = 0;
    };

private:
    struct Axis;
    void solveAxis(UILayoutConstraintAxis axis, const CGRect& bounds, Axis& out) const;

    std::vector<Chain> m_chains;
    std::map<std::string, std::vector<Predicate>> m_predicates[2];
    std::map<std::string, std::weak_ptr<UIView>> m_views;
};
