/*
 * Lays out one review. The constructor styles two multi-line labels, initWithSuperView attaches
 * the view along with its aspect ratings, and loadReview only stores the review object.
 * resizeForWidth then reads that object, fills the labels and sets every frame, so nothing is
 * shown until it runs after loadReview.
 */
#include "screens/LXPlaceDetailsSingleReviewView.h"

#include <algorithm>

#include "core/ui/UIFont_additions.h"
#include "platform/styledtext/StyledText.h"
#include "platform/uikit/UILabel.h"
#include "screens/LXPlaceDetailsAspectView.h"

namespace {

const UIColor kBackground = UIColor::colorWithWhite(0.98, 1);

// Gives an empty text when the review is not an object, lacks the key or holds a non-text there,
// so a malformed review leaves the label blank instead of throwing.
std::string decodedText(const nlohmann::json& review, const char* key) {
    if (!review.is_object() || !review.contains(key) || !review[key].is_string()) {
        return {};
    }
    return decodeHTMLEntities(review[key].get<std::string>());
}

}  // namespace

std::shared_ptr<LXPlaceDetailsSingleReviewView> LXPlaceDetailsSingleReviewView::initWithSuperView(
    UIView& superview) {
    auto view = std::make_shared<LXPlaceDetailsSingleReviewView>();
    superview.addSubview(view);
    view->m_aspectsView = LXPlaceDetailsAspectView::initWithSuperView(*view);
    view->addSubview(view->m_userNameLabel);
    view->addSubview(view->m_reviewTextLabel);
    return view;
}

LXPlaceDetailsSingleReviewView::LXPlaceDetailsSingleReviewView() {
    setTag(kTag);
    setBackgroundColor(kBackground);
    m_userNameLabel = std::make_shared<UILabel>();
    m_userNameLabel->setFont(appWideDefaultFontWithSize(14));
    m_userNameLabel->setTextColor(UIColor::colorWithWhite(0.2, 1));
    m_userNameLabel->setBackgroundColor(kBackground);
    m_userNameLabel->setNumberOfLines(0);
    m_reviewTextLabel = std::make_shared<UILabel>();
    m_reviewTextLabel->setFont(appWideDefaultFontWithSize(13));
    m_reviewTextLabel->setTextColor(UIColor::colorWithWhite(0.3, 1));
    m_reviewTextLabel->setBackgroundColor(kBackground);
    m_reviewTextLabel->setNumberOfLines(0);
    m_reviewTextLabel->setTextAlignment(NSTextAlignment::Right);
}

void LXPlaceDetailsSingleReviewView::resizeForWidth(double x) {
    // a is the width inside the two 5-point side insets; e.g. x = 320 gives a = 310, so the author
    // column is 93 wide at x 5 and the text column 217 wide at x 98.
    const double a = x - 10;
    const nlohmann::json& review = m_reviewDictionary;
    m_aspectsView->loadAspects(review.is_object() && review.contains("aspects") ? review["aspects"]
                                                                                : nlohmann::json());
    m_userNameLabel->setText(decodedText(review, "author_name"));
    m_reviewTextLabel->setText(decodedText(review, "text"));
    const double hn = m_userNameLabel->sizeThatFits({a * 3 / 10, 400}).height;
    const double ht = m_reviewTextLabel->sizeThatFits({a * 7 / 10, 400}).height;
    m_userNameLabel->setFrame({CGPoint{5, 5}, CGSize{a * 3 / 10, hn}});
    m_reviewTextLabel->setFrame({CGPoint{a * 3 / 10 + 5, 5}, CGSize{a * 7 / 10, ht}});
    m_aspectsView->resizeForWidth(a);
    // The aspects start 5 below the taller column (5 top inset plus 5 gap); the view keeps its
    // origin and takes that plus the aspects' height and a 5-point bottom margin.
    const double l = std::max(hn, ht) + 10;
    m_aspectsView->setFrame({CGPoint{5, l}, m_aspectsView->frame().size});
    setFrame({frame().origin, CGSize{x, l + m_aspectsView->frame().size.height + 5}});
}
