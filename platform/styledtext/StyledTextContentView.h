#pragma once
// A view showing styled text inside edge insets, with one view per link
// fragment asked of its delegate. Main thread only.

#include <memory>
#include <string>

#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextLayout.h"
#include "platform/uikit/UIView.h"

class StyledTextContentView;

class StyledTextContentViewDelegate {
public:
    virtual ~StyledTextContentViewDelegate() = default;
    // A view to place over one link fragment (e.g. a StyledTextLinkButton); null places none.
    virtual std::shared_ptr<UIView> viewForLink(StyledTextContentView& view, const std::string& url,
                                                const std::string& identifier, const CGRect& frame) = 0;
};

class StyledTextContentView : public UIView {
public:
    explicit StyledTextContentView(const CGRect& frame = {});
    std::string className() const override { return "StyledTextContentView"; }
    std::string debugText() const override;

    void setAttributedString(StyledText text);
    const StyledText& attributedString() const { return m_text; }
    void setEdgeInsets(const UIEdgeInsets& insets);
    const UIEdgeInsets& edgeInsets() const { return m_edgeInsets; }
    void setDelegate(std::weak_ptr<StyledTextContentViewDelegate> delegate);

    // The size the whole text needs when laid out at most `width` wide
    // (<= 0 or infinite: unlimited), insets included, rounded up to whole
    // points; its width is the width actually used.
    CGSize suggestedFrameSizeToFitEntireStringConstraintedToWidth(double width) const;
    // The height the whole text needs at `width`, insets included, rounded up.
    double heightNeededForWidth(double width) const;
    // Keeps the given width (the current one when it is 0) and fits the
    // height to it; with no width at all, the text's own size on unwrapped lines.
    CGSize sizeThatFits(const CGSize& size) const override;
    void sizeToFit() override;
    void layoutSubviews() override;

    const StyledTextLayout& currentLayout() const { return m_layout; }

protected:
    // The layout of the text at `width` within `height` (either infinite: unlimited), without
    // insets. The whole text is laid out whatever the height; a label keeps to it.
    virtual StyledTextLayout makeLayout(double width, double height) const;
    // Lays the text out again at the current width; link views are asked for
    // again only when the link fragments moved (or the delegate changed).
    void relayout();
    void boundsSizeDidChange(const CGSize& oldSize) override;

private:
    double layoutWidthFor(double viewWidth) const;
    double layoutHeightFor(double viewHeight) const;
    void updateLinkViews(bool force);

    StyledText m_text;
    UIEdgeInsets m_edgeInsets;
    std::weak_ptr<StyledTextContentViewDelegate> m_delegate;
    StyledTextLayout m_layout;
    std::vector<std::shared_ptr<UIView>> m_linkViews;
    // The link fragments (in view coordinates) the current link views were made for.
    std::vector<StyledTextLinkFrame> m_linkFrames;
    bool m_updatingLinks = false;
};
