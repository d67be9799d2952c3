#pragma once
// The bubble the app draws over the selected marker of the main map in place
// of the platform's own. The map view loads the selected marker into it on
// every placement and positions it; the bubble decides its content and size:
// a styled text made from HTML for the marker's kind, an icon on each side
// (street level on the left; disclosure, step arrows or a cross on the
// right), swipes through search results or route steps, and in the sibling
// edition a menu of its own (directions, bookmark, sharing, removal, street
// level) instead of the place-details screen. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/managers/LXMarker.h"
#include "map/LXMapViewElement.h"
#include "platform/uikit/UIAlertView.h"
#include "screens/LXPlaceSharing.h"

class StyledTextContentView;
class UIGestureRecognizer;
class UIImageView;

class LXInfoWindow : public LXMapViewElement, public UIAlertViewDelegate {
public:
    // Tags of the menu's title, its divider and its last row (the bubble ends below that row).
    static constexpr int kMenuTitleTag = 123;
    static constexpr int kMenuDividerTag = 12;
    static constexpr int kMenuLastRowTag = 3;
    static constexpr double kIconSide = 31;
    // The pointer under the bubble's body.
    static constexpr double kPointerHeight = 9;
    static constexpr double kMinimumHeight = 56;
    static constexpr double kMaximumTextWidth = 300;
    static constexpr double kTextWidthStep = 5;
    // Where the width search stops for a text whose height never grows (an empty title).
    static constexpr double kMinimumTextWidth = 20;
    static constexpr double kMenuWidth = 210;

    // Settings naming the hosts of the directions and share links; public hosts when unset.
    static constexpr const char* kSystemMapsHostSetting = "hosts.systemMapsWeb";
    static constexpr const char* kShareMapHostSetting = LXPlaceSharing::kShareMapHostSetting;

    LXInfoWindow();
    ~LXInfoWindow() override;

    std::string className() const override { return "LXInfoWindow"; }

    // Shows `marker` (null: none). Nothing happens while the marker is the
    // same one with the same hash, so the map may call it on every camera move.
    void loadMarker(std::shared_ptr<LXMarker> marker);
    // Rebuilds the content for the current state and sets the bubble's bounds.
    void layout();

    // --- Texts for the current marker ---
    // The bubble's HTML; every text that comes from a marker, a route or a
    // string table is HTML-escaped (a step's instructions are HTML already).
    std::string stringForCurrentMarker() const;
    std::string titleForExpandedView() const;
    std::string placeName() const;
    // A web map link to the place with its name and the map's whole zoom.
    std::string urlForShare() const;
    std::string stringForShare() const;
    // placeName, a blank line, urlForShare.
    std::string stringForShareExt() const;
    // The address, else the coordinate text of the position.
    std::string stringForDirections() const;

    // --- State (the map view, the host and tests read it) ---
    bool isExpanded() const { return m_expanded; }
    const std::shared_ptr<LXMarker>& marker() const { return m_marker; }
    const std::optional<std::string>& directionsURLSV() const { return m_directionsURLSV; }
    UIImageView& leftImageView() const { return *m_leftImageView; }
    UIImageView& rightImageView() const { return *m_rightImageView; }
    UIImageView& leftIcon() const { return *m_leftIcon; }
    UIImageView& rightIcon() const { return *m_rightIcon; }
    StyledTextContentView& textView() const { return *m_textView; }

    // --- The controls' actions (the icons, the body, the swipes and the menu rows call these) ---
    void previousDirectionTapped();
    void nextDirectionTapped();
    void removeDirectionsTapped();
    void disclosureTapped();
    void markerBodyTapped();
    void streetViewTapped();
    void selectNext();
    void selectPrevious();
    void directionsFrom();
    void directionsTo();
    void addBookmark();
    void removeBookmark();
    void removeBookmarkPin();
    void removePin();
    void clearSearch();
    void layoutForShareView();
    void shareFacebook();
    void shareTwitter();
    void shareEmail();
    void shareSMS();
    void shareCopy();

    // UIAlertViewDelegate: the directions alert's answer.
    void alertViewClickedButtonAtIndex(UIAlertView& alertView, int buttonIndex) override;

private:
    enum class Side { Left, Right };
    class GestureDelegate;

    void layoutForNormalView();
    void layoutForExpandedView();
    // The bubble halves for the current bounds.
    void layoutBubbleImages();
    void removeExpandedElements();
    void hideBothIcons();
    void removeSwypeGestureRecognisers();
    void addSwipeGestureRecognisersForSearch();
    void addSwipe(uint32_t direction, void (LXInfoWindow::*action)());

    void showLeftArrow();
    void showRightArrow();
    void showCross();
    void showDisclosure();
    void showStreetViewActive();
    void showStreetViewDisabled();
    void setIcon(Side side, const std::string& imageName, bool aspectFit, void (LXInfoWindow::*action)());

    // The menu's title and divider; returns the title's height.
    double addMenuHeader(const std::string& title);
    // Adds the rows under a title `titleHeight` high and sets the bubble's bounds below the last one.
    struct MenuRow {
        std::string title;
        void (LXInfoWindow::*action)();
        int tag = 0;
    };
    void addMenuRows(const std::vector<MenuRow>& rows, double titleHeight);

    void showDirectionsAlert(bool from);
    // The marker and the map's zoom as they are now, the position read back
    // from its coordinate text (single precision) as every shared coordinate is.
    LXShareablePlace shareablePlace() const;
    // Made at the first share and kept: a composer holds its delegate weakly.
    LXPlaceSharing& sharing();
    void shareFinished(LXPlaceSharing::Target target);
    // Back to the normal content after a share.
    void collapse();
    void renderOnMap();

    bool m_expanded = false;
    std::shared_ptr<UIImageView> m_rightImageView;
    std::shared_ptr<UIImageView> m_leftImageView;
    std::shared_ptr<StyledTextContentView> m_textView;
    std::shared_ptr<UIImageView> m_leftIcon;
    std::shared_ptr<UIImageView> m_rightIcon;
    std::shared_ptr<LXMarker> m_marker;
    // The hash of the marker last laid out; the marker's identity is kept too
    // (m_marker), since two markers can share a hash.
    std::optional<LXMarker::MarkerHash> m_markerHash;
    std::optional<std::string> m_directionsURLSV;
    std::shared_ptr<LXPlaceSharing> m_sharing;

    std::shared_ptr<GestureDelegate> m_gestureDelegate;
    std::shared_ptr<UIGestureRecognizer> m_leftIconTap;
    std::shared_ptr<UIGestureRecognizer> m_rightIconTap;
};
