#pragma once
// The column of section index titles a table shows along its right edge when
// its data source gives some: small bold titles one under another in the
// table's index colour, the column centred in the visible height. It floats
// over the content as the table scrolls. Drawn only: touching it does not
// scroll yet. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class UILabel;

class UITableViewIndex : public UIView {
public:
    static constexpr double kWidth = 15;
    static constexpr double kRowHeight = 14;
    static constexpr double kFontSize = 11;

    explicit UITableViewIndex(const CGRect& frame = CGRectZero);
    ~UITableViewIndex() override;

    std::string className() const override { return "UITableViewIndex"; }

    const std::vector<std::string>& titles() const { return m_titles; }
    void setTitles(std::vector<std::string> titles);
    UIColor indexColor() const { return m_indexColor; }
    void setIndexColor(const UIColor& color);

    void layoutSubviews() override;

private:
    std::vector<std::string> m_titles;
    std::vector<std::shared_ptr<UILabel>> m_labels;
    UIColor m_indexColor{0, 122.0 / 255, 1, 1};
};
