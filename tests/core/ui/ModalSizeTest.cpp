/*
 * Tests the modal-size helpers for view controllers. setSizeForModalPresentation stores a size
 * that modalSize reads back, and it also sets the controller's preferredContentSize. The stored
 * size lives in the AssociatedObjects side table and leaves with its controller. The last test
 * walks a table of system version, device idiom, presentation style and whether a size was set.
 * For each row it lays out a controller's view inside a 540 by 620 sheet view and checks whether
 * the sheet was resized.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/ui/UIViewController_additions.h"
#include "platform/uikit/AssociatedObjects.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIView.h"
#include "tests/support/WayfelTest.h"

namespace {

class ModalSizeTest : public WayfelTest {};

// modalSize reads zero until a size is set. After setting 320.3 by 540, preferredContentSize keeps
// the double, but modalSize returns the width narrowed to float, so the expected value is
// static_cast<float>(320.3) rather than 320.3.
TEST_F(ModalSizeTest, ZeroUntilSetThenKeptInSinglePrecision) {
    auto controller = std::make_shared<UIViewController>();
    EXPECT_EQ(modalSize(*controller), CGSizeZero);

    setSizeForModalPresentation(*controller, CGSizeMake(320.3, 540));
    EXPECT_EQ(controller->preferredContentSize(), CGSizeMake(320.3, 540));
    EXPECT_EQ(modalSize(*controller), CGSizeMake(static_cast<float>(320.3), 540));

    // A second call replaces the stored size instead of keeping the first.
    setSizeForModalPresentation(*controller, CGSizeMake(320, 480));
    EXPECT_EQ(modalSize(*controller), CGSizeMake(320, 480));
    // Another controller has its own size.
    EXPECT_EQ(modalSize(UIViewController()), CGSizeZero);
}

// Setting one size adds two side-table entries (before + 2). Releasing the only shared_ptr removes
// both, so the count returns to where it started.
TEST_F(ModalSizeTest, SizeGoesWithItsController) {
    size_t before = AssociatedObjects::count();
    auto controller = std::make_shared<UIViewController>();
    setSizeForModalPresentation(*controller, CGSizeMake(320, 480));
    EXPECT_EQ(AssociatedObjects::count(), before + 2);
    controller.reset();
    EXPECT_EQ(AssociatedObjects::count(), before);
    // A new controller, perhaps at the same address, starts without a size.
    EXPECT_EQ(modalSize(*std::make_shared<UIViewController>()), CGSizeZero);
}

// Only the 8.x Pad form-sheet rows with a size set expect the sheet shrunk to the 320 by 540 size.
// Every other row expects the sheet to keep its own 540 by 620 bounds.
TEST_F(ModalSizeTest, FormSheetFixSizesTheSheetOnlyOnTabletsBeforeNine) {
    struct Case {
        std::string version;
        DeviceIdiom idiom;
        UIModalPresentationStyle style;
        bool sized;
        bool fixed;
    };
    const Case cases[] = {
        {"8.4", DeviceIdiom::Pad, UIModalPresentationStyle::FormSheet, true, true},
        {"8.4.1", DeviceIdiom::Pad, UIModalPresentationStyle::FormSheet, true, true},
        {"9.0", DeviceIdiom::Pad, UIModalPresentationStyle::FormSheet, true, false},
        // Numerically later than 9.0, though not as text.
        {"10.3", DeviceIdiom::Pad, UIModalPresentationStyle::FormSheet, true, false},
        {"8.4", DeviceIdiom::Phone, UIModalPresentationStyle::FormSheet, true, false},
        {"8.4", DeviceIdiom::Unspecified, UIModalPresentationStyle::FormSheet, true, false},
        {"8.4", DeviceIdiom::Pad, UIModalPresentationStyle::PageSheet, true, false},
        {"8.4", DeviceIdiom::Pad, UIModalPresentationStyle::Popover, true, false},
        {"8.4", DeviceIdiom::Pad, UIModalPresentationStyle::FormSheet, false, false},
    };
    for (const auto& c : cases) {
        changeDevice([&](DeviceProfile& device) {
            device.systemVersion = c.version;
            device.idiom = c.idiom;
        });
        // Resetting after the profile change makes each row see its own version and idiom, not the
        // previous row's.
        UIDevice::resetCurrentDevice();
        const CGRect sheetBounds = CGRectMake(0, 0, 540, 620);
        auto sheet = std::make_shared<UIView>(sheetBounds);
        auto controller = std::make_shared<UIViewController>();
        controller->setModalPresentationStyle(c.style);
        if (c.sized) {
            setSizeForModalPresentation(*controller, CGSizeMake(320, 540));
        }
        // The check is on the sheet's bounds, so the controller's view must be inside the sheet
        // before layout. setNeedsLayout followed by layoutIfNeeded forces that layout to run now.
        sheet->addSubview(controller->view());
        controller->view()->setNeedsLayout();
        controller->view()->layoutIfNeeded();
        // For example, "8.4.1" Pad FormSheet with a size expects (0, 0, 320, 540). "10.3" expects
        // the untouched 540 by 620, which shows the version is compared as numbers.
        CGRect expected = c.fixed ? CGRectMake(0, 0, 320, 540) : sheetBounds;
        EXPECT_EQ(sheet->bounds(), expected)
            << c.version << " idiom " << static_cast<int>(c.idiom) << " style " << static_cast<int>(c.style)
            << " sized " << c.sized;
    }
}

}  // namespace
