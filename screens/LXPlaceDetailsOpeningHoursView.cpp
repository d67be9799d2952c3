/*
 * Builds the opening-hours row: a heading row with today's hours, whose tap toggles a container of
 * seven day rows below it. setOpeningHours rebuilds the day rows from the record and rewires the
 * heading's tap. expandTapped flips the expanded state and calls the expand delegate so the screen
 * can lay out again. resizeInCurrentSuperView then either shows and stacks the container or hides
 * it and zeroes its frame. Day indices run from 0 for Sunday to 6 for Saturday throughout.
 */
#include "screens/LXPlaceDetailsOpeningHoursView.h"

#include <array>

#include "platform/foundation/NSBundle.h"
#include "platform/intl/NSCalendar.h"
#include "platform/intl/NSDate.h"
#include "screens/LXPlaceDetailsLeftRightView.h"
#include "screens/NSString_PlacesOpeningHours.h"

std::shared_ptr<LXPlaceDetailsOpeningHoursView> LXPlaceDetailsOpeningHoursView::initWithSuperView(
    UIView& superview) {
    auto row = std::make_shared<LXPlaceDetailsOpeningHoursView>();
    superview.addSubview(row);
    // The heading row shares this row's tag and is placed above the day container.
    row->m_todayView = LXPlaceDetailsLeftRightView::initWithSuperView(*row, kTag);
    row->addSubview(row->m_allViewsContainer);
    return row;
}

LXPlaceDetailsOpeningHoursView::LXPlaceDetailsOpeningHoursView() : LXPlaceDetailsRowView(kTag) {
    // Room for seven day rows, one per weekday.
    m_allViews.reserve(7);
    m_allViewsContainer = std::make_shared<UIView>();
    m_allViewsContainer->setBackgroundColor(UIColor::clearColor());
}

void LXPlaceDetailsOpeningHoursView::setOpeningHours(const nlohmann::json& record) {
    // An equal record returns before anything is rebuilt, so the day rows, today's text and the
    // tap target all stay as they were.
    if (record == m_openingHoursDict) {
        return;
    }
    m_allViews.clear();
    // Removes the last subview until none remain; `last` holds a reference so the view stays alive
    // while it detaches.
    while (!m_allViewsContainer->subviews().empty()) {
        std::shared_ptr<UIView> last = m_allViewsContainer->subviews().back();
        last->removeFromSuperview();
    }
    m_openingHoursDict = record;
    for (int64_t day = 0; day < 7; ++day) {
        auto row = LXPlaceDetailsLeftRightView::initWithSuperView(*m_allViewsContainer, kTag);
        // Day rows get no action, so they show no touch highlight.
        row->setLeftTitle(dayStringForDay(day), openingHoursStringForDay(day), nullptr);
        m_allViews.push_back(row);
    }
    // The heading's button belongs to a child of this row, so the closure holds the row only
    // weakly to avoid a cycle, and it does nothing once the row is gone.
    std::weak_ptr<UIView> weak = weak_from_this();
    m_todayView->setLeftTitle(NSLocalizedString("PLACE_DETAILS_HEADING_OPENING_HOURS"),
                              openingHoursStringForDay(todayInt()), [weak] {
                                  if (auto self = weak.lock()) {
                                      static_cast<LXPlaceDetailsOpeningHoursView&>(*self).expandTapped();
                                  }
                              });
}

void LXPlaceDetailsOpeningHoursView::expandTapped() {
    m_expanded = !m_expanded;
    if (m_afterToggle) {
        m_afterToggle();
    }
}

int64_t LXPlaceDetailsOpeningHoursView::todayInt() {
    NSDateComponents parts = NSCalendar::currentCalendar().components(NSCalendarUnit::Weekday, NSDate::now());
    // Calendar weekdays run from 1 (Sunday) to 7, so the result runs from 0 to 6; a missing
    // weekday counts as Sunday.
    return parts.weekday.value_or(1) - 1;
}

std::string LXPlaceDetailsOpeningHoursView::dayStringForDay(int64_t day) {
    static const std::array<const char*, 7> kDays = {
        "PLACE_DETAILS_SUB_HEADING_SUNDAY",   "PLACE_DETAILS_SUB_HEADING_MONDAY",
        "PLACE_DETAILS_SUB_HEADING_TUESDAY",  "PLACE_DETAILS_SUB_HEADING_WEDNESDAY",
        "PLACE_DETAILS_SUB_HEADING_THURSDAY", "PLACE_DETAILS_SUB_HEADING_FRIDAY",
        "PLACE_DETAILS_SUB_HEADING_SATURDAY"};
    // A day outside 0 to 6 gets the section heading instead of a weekday name.
    if (day >= 0 && day < 7) {
        return NSLocalizedString(kDays[static_cast<size_t>(day)]);
    }
    return NSLocalizedString("PLACE_DETAILS_HEADING_OPENING_HOURS");
}

std::string LXPlaceDetailsOpeningHoursView::openingHoursStringForDay(int64_t day) const {
    return openingHoursStringForDictionary(m_openingHoursDict, day);
}

void LXPlaceDetailsOpeningHoursView::resizeInCurrentSuperView() {
    const double w = rowWidth();
    // A provisional height; the real one is set at the end.
    setFrame({CGPoint{0, 0}, CGSize{w, 400}});
    m_todayView->resizeForWidth(w);
    const CGRect today = m_todayView->frame();
    if (m_expanded) {
        // The container's width is set first because each day row is sized from the container's
        // bounds; the 400 height is replaced below.
        m_allViewsContainer->setFrame({CGPoint{5, today.size.height}, CGSize{today.size.width - 10, 400}});
        m_allViewsContainer->setHidden(false);
        // Stacks the day rows with a 1-point gap above each row and below the last. Example: seven
        // rows 26 high end at e = 1 + 7 × 27 = 190, which becomes the container's height.
        double e = 1;
        for (const auto& day : m_allViews) {
            day->resizeForWidth(m_allViewsContainer->bounds().size.width);
            day->setFrame({CGPoint{0, e}, day->frame().size});
            e += day->frame().size.height + 1;
        }
        m_allViewsContainer->setFrame({CGPoint{5, today.size.height}, CGSize{today.size.width - 10, e}});
    } else {
        m_allViewsContainer->setHidden(true);
        // A zero frame makes the collapsed row exactly the heading's height.
        m_allViewsContainer->setFrame(CGRectZero);
    }
    setFrame({CGPoint{0, 0}, CGSize{w, today.size.height + m_allViewsContainer->frame().size.height}});
}
