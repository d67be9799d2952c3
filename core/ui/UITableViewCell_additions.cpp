#include "core/ui/UITableViewCell_additions.h"

#include "core/ui/UIFont_additions.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kMinimumScale = 0.8;

void styleLabel(UILabel& label, const UIFont& font, double white) {
    label.setFont(font);
    label.setTextColor(UIColor::colorWithWhite(white, 1.0));
    label.setAdjustsFontSizeToFitWidth(true);
    label.setMinimumScaleFactor(kMinimumScale);
}

}  // namespace

void configureCellLabels(UITableViewCell& cell) {
    if (cell.textLabel()) {
        styleLabel(*cell.textLabel(), appWideDefaultFontWithSize(15), 0.11);
    }
    if (cell.detailTextLabel()) {
        styleLabel(*cell.detailTextLabel(), appWideLightFontWithSize(13), 0.18);
    }
}
