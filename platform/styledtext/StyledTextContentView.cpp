#include "platform/styledtext/StyledTextContentView.h"

#include <cmath>
#include <limits>

#include "platform/styledtext/StyledTextPainter.h"

namespace {

// Insets wider than the view still leave the text a sliver to wrap into, a
// character a line, rather than none (which would mean no limit at all).
constexpr double kNarrowestLayout = 1e-3;

bool sameLinks(const std::vector<StyledTextLinkFrame>& a, const std::vector<StyledTextLinkFrame>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].url != b[i].url || a[i].identifier != b[i].identifier || a[i].frame != b[i].frame) {
            return false;
        }
    }
    return true;
}

}  // namespace

StyledTextContentView::StyledTextContentView(const CGRect& frame) : UIView(frame) {
    registerStyledTextPainter();
}

std::string StyledTextContentView::debugText() const {
    return m_text.string();
}

void StyledTextContentView::setAttributedString(StyledText text) {
    m_text = std::move(text);
    relayout();
}

void StyledTextContentView::setEdgeInsets(const UIEdgeInsets& insets) {
    m_edgeInsets = insets;
    relayout();
}

void StyledTextContentView::setDelegate(std::weak_ptr<StyledTextContentViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    updateLinkViews(true);
}

double StyledTextContentView::layoutWidthFor(double viewWidth) const {
    if (!std::isfinite(viewWidth) || viewWidth <= 0) {
        return std::numeric_limits<double>::infinity();
    }
    return std::max(viewWidth - m_edgeInsets.left - m_edgeInsets.right, kNarrowestLayout);
}

double StyledTextContentView::layoutHeightFor(double viewHeight) const {
    if (!std::isfinite(viewHeight) || viewHeight <= 0) {
        return std::numeric_limits<double>::infinity();
    }
    return std::max(viewHeight - m_edgeInsets.top - m_edgeInsets.bottom, 0.0);
}

StyledTextLayout StyledTextContentView::makeLayout(double width, double) const {
    return StyledTextLayout::layout(m_text, width);
}

CGSize StyledTextContentView::suggestedFrameSizeToFitEntireStringConstraintedToWidth(double width) const {
    CGSize needed = makeLayout(layoutWidthFor(width), std::numeric_limits<double>::infinity()).size();
    return {TextMetrics::ceilPoints(needed.width + m_edgeInsets.left + m_edgeInsets.right),
            TextMetrics::ceilPoints(needed.height + m_edgeInsets.top + m_edgeInsets.bottom)};
}

double StyledTextContentView::heightNeededForWidth(double width) const {
    return suggestedFrameSizeToFitEntireStringConstraintedToWidth(width).height;
}

CGSize StyledTextContentView::sizeThatFits(const CGSize& size) const {
    double width = std::isfinite(size.width) && size.width > 0 ? size.width : bounds().size.width;
    if (!std::isfinite(width) || width <= 0) {
        return suggestedFrameSizeToFitEntireStringConstraintedToWidth(0);
    }
    return {width, heightNeededForWidth(width)};
}

void StyledTextContentView::sizeToFit() {
    CGRect f = frame();
    setFrame({f.origin, sizeThatFits(bounds().size)});
}

void StyledTextContentView::layoutSubviews() {
    relayout();
}

void StyledTextContentView::boundsSizeDidChange(const CGSize& oldSize) {
    if (oldSize != bounds().size) {
        relayout();
    }
}

void StyledTextContentView::relayout() {
    m_layout = makeLayout(layoutWidthFor(bounds().size.width), layoutHeightFor(bounds().size.height));
    updateLinkViews(false);
    setNeedsDisplay();
}

void StyledTextContentView::updateLinkViews(bool force) {
    if (m_updatingLinks) {
        return;  // a delegate that changes the view from inside viewForLink
    }
    auto delegate = m_delegate.lock();
    std::vector<StyledTextLinkFrame> links;
    // A view without a width yet gets its links once it has one.
    if (delegate && bounds().size.width > 0) {
        links = m_layout.links();
        for (StyledTextLinkFrame& link : links) {
            link.frame.origin.x += m_edgeInsets.left;
            link.frame.origin.y += m_edgeInsets.top;
        }
    }
    if (!force && sameLinks(links, m_linkFrames)) {
        return;
    }
    m_updatingLinks = true;
    for (const auto& view : m_linkViews) {
        view->removeFromSuperview();
    }
    m_linkViews.clear();
    m_linkFrames = links;
    for (const StyledTextLinkFrame& link : links) {
        if (auto view = delegate->viewForLink(*this, link.url, link.identifier, link.frame)) {
            addSubview(view);
            m_linkViews.push_back(std::move(view));
        }
    }
    m_updatingLinks = false;
}
