#pragma once
// One row of a table: a content view holding the standard labels and image
// for its style, an accessory at the right, and the backgrounds shown for
// the normal and the selected state. Subclasses add their own views to the
// content view and may override layoutSubviews (calling this one first).
//
// Standard layout, in the content view (W x H), with 15-point margins:
// - Default: image (if any) at x 15, vertically centred; text after it,
//   filling the rest of the width, vertically centred.
// - Subtitle: text above detail, the pair vertically centred; text alone
//   when the detail is empty.
// - Value1: text at the left, its fitted width; detail right-aligned against
//   the right margin, grey.
// - Value2: text right-aligned in a 67-point column, small, bold and blue;
//   detail from x 88.
// Labels and the image view are in the content view only while they have
// text or an image. The accessory (a view, or the indicator for the
// accessory type) sits 15 points from the right edge, vertically centred;
// the content view ends where it begins. While editing, the content view
// starts 38 points in (room for the editing control) when the cell indents.
// The content view keeps the cell's full height: no separator line is taken
// off it, so row heights and content heights read the same.
//
// Selected or highlighted (unless the selection style is None), the cell
// shows its selected background (a grey one when none is set) and
// highlights every label and image view in its content view, as UIKit does.
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class UILabel;
class UIImageView;
class UITableView;

enum UITableViewCellStyle {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
    UITableViewCellAccessoryDetailButton = 4,
};

enum UITableViewCellSelectionStyle {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
    UITableViewCellSelectionStyleDefault = 3,
};

enum UITableViewCellEditingStyle {
    UITableViewCellEditingStyleNone = 0,
    UITableViewCellEditingStyleDelete = 1,
    UITableViewCellEditingStyleInsert = 2,
};

class UITableViewCell : public UIView {
public:
    explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                             std::string reuseIdentifier = {});
    ~UITableViewCell() override;

    std::string className() const override { return "UITableViewCell"; }

    UITableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called by the table when the cell is handed out again by
    // dequeueReusableCellWithIdentifier. Resets selection, highlight and
    // editing; content stays for the data source to overwrite.
    virtual void prepareForReuse();

    // --- Views ---
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    // The Default style has no detail line: the label exists (so styling code
    // needs no check) but is never shown.
    const std::shared_ptr<UILabel>& detailTextLabel() const { return m_detailTextLabel; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    std::shared_ptr<UIView> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    // --- Accessory ---
    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A custom accessory replaces the type's indicator.
    std::shared_ptr<UIView> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view);
    UITableViewCellAccessoryType editingAccessoryType() const { return m_editingAccessoryType; }
    void setEditingAccessoryType(UITableViewCellAccessoryType type);
    std::shared_ptr<UIView> editingAccessoryView() const { return m_editingAccessoryView; }
    void setEditingAccessoryView(std::shared_ptr<UIView> view);
    // The accessory view placed now (the custom view or the indicator), or null.
    UIView* currentAccessoryView() const { return m_placedAccessory.get(); }

    // --- Selection ---
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    // Whether the selected look (selected background, highlighted labels) shows now.
    bool showsSelectedAppearance() const;

    // --- Editing ---
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    UITableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    bool shouldIndentWhileEditing() const { return m_shouldIndentWhileEditing; }
    void setShouldIndentWhileEditing(bool on) { m_shouldIndentWhileEditing = on; }
    long indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(long level);
    double indentationWidth() const { return m_indentationWidth; }
    void setIndentationWidth(double width);

    // --- Margins ---
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const UIEdgeInsets& insets) { m_separatorInset = insets; }
    UIEdgeInsets layoutMargins() const { return m_layoutMargins; }
    void setLayoutMargins(const UIEdgeInsets& insets) { m_layoutMargins = insets; }
    bool preservesSuperviewLayoutMargins() const { return m_preservesSuperviewLayoutMargins; }
    void setPreservesSuperviewLayoutMargins(bool on) { m_preservesSuperviewLayoutMargins = on; }

    void layoutSubviews() override;

    static constexpr double kMargin = 15;
    static constexpr double kEditingControlWidth = 38;

private:
    friend class UITableView;
    // The table that shows the cell; set while the cell is on screen.
    void setTableView(UITableView* table) { m_tableView = table; }
    void setShowingDeleteConfirmation(bool showing);
    void setEditingStyle(UITableViewCellEditingStyle style) { m_editingStyle = style; }
    void accessoryButtonTapped();

    void updateAccessory();
    std::shared_ptr<UIView> makeIndicator(UITableViewCellAccessoryType type);
    void updateSelectedAppearance();
    void layoutLabels(const CGRect& content);
    // Keeps a view in the content view only while it has something to show.
    void showInContent(const std::shared_ptr<UIView>& view, bool show);

    UITableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    UITableView* m_tableView = nullptr;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> m_accessoryView;
    UITableViewCellAccessoryType m_editingAccessoryType = UITableViewCellAccessoryNone;
    std::shared_ptr<UIView> m_editingAccessoryView;
    std::shared_ptr<UIView> m_placedAccessory;
    std::shared_ptr<UIView> m_indicator;  // made for m_indicatorType, kept while that type stays
    UITableViewCellAccessoryType m_indicatorType = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyleBlue;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_editing = false;
    bool m_showingDeleteConfirmation = false;
    UITableViewCellEditingStyle m_editingStyle = UITableViewCellEditingStyleNone;
    bool m_shouldIndentWhileEditing = true;
    long m_indentationLevel = 0;
    double m_indentationWidth = 10;
    UIEdgeInsets m_separatorInset{0, 15, 0, 0};
    UIEdgeInsets m_layoutMargins{8, 15, 8, 15};
    bool m_preservesSuperviewLayoutMargins = true;
};
