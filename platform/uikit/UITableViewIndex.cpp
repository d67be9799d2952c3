/*
 * Keeps one label per index title, restyles them when the colour changes, and stacks them in rows
 * of kRowHeight, the stack centred in the bounds.
 */
#include "platform/uikit/UITableViewIndex.h"

#include <algorithm>

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"

UITableViewIndex::UITableViewIndex(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
}

UITableViewIndex::~UITableViewIndex() = default;

void UITableViewIndex::setTitles(std::vector<std::string> titles) {
    // An equal list returns early, so setting the same titles again keeps the existing labels.
    if (titles == m_titles) {
        return;
    }
    m_titles = std::move(titles);
    for (const auto& label : m_labels) {
        label->removeFromSuperview();
    }
    m_labels.clear();
    for (const std::string& title : m_titles) {
        auto label = std::make_shared<UILabel>(CGRectZero);
        label->setText(title);
        label->setFont(UIFont::boldSystemFontOfSize(kFontSize));
        label->setTextColor(m_indexColor);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setBackgroundColor(UIColor::clearColor());
        addSubview(label);
        m_labels.push_back(label);
    }
    setNeedsLayout();
}

void UITableViewIndex::setIndexColor(const UIColor& color) {
    m_indexColor = color;
    for (const auto& label : m_labels) {
        label->setTextColor(color);
    }
}

void UITableViewIndex::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    // Titles that do not fit the height are left out from the end, as a short table shows fewer.
    const auto fitting = static_cast<size_t>(std::max(0.0, size.height / kRowHeight));
    const size_t shown = std::min(m_labels.size(), fitting);
    // With 3 titles in 100 points top is (100 - 42) / 2 = 29; hidden labels still get frames,
    // below the shown ones.
    const double top = (size.height - kRowHeight * static_cast<double>(shown)) / 2;
    for (size_t i = 0; i < m_labels.size(); ++i) {
        m_labels[i]->setHidden(i >= shown);
        m_labels[i]->setFrame(
            CGRectMake(0, top + kRowHeight * static_cast<double>(i), size.width, kRowHeight));
    }
}
