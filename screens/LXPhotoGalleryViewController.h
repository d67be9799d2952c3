#pragma once
// The full-screen gallery of a place's photos, pushed by place details with
// the photo records of the place ("url" of each). It pages sideways through
// any number of photos with two image views only, the even pages in the
// first container and the odd ones in the second, and loads a photo only
// when its page is approached. The pager is kPageGap wider than the view so
// that pages are separated by a gap. Pulling the first page right by more
// than kPullToCloseDistance closes the gallery, as its back item does.
//
// Main thread only.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class LXLazyImageView;

class LXPhotoGalleryViewController : public UIViewController, public UIScrollViewDelegate {
public:
    static constexpr double kPageGap = 40;
    static constexpr double kPullToCloseDistance = 70;
    static constexpr const char* kOpenedEvent = "Photo Gallery Opened";

    // `photos`: the "photos" list of a place's details; anything else counts as no photos.
    explicit LXPhotoGalleryViewController(nlohmann::json photos);
    ~LXPhotoGalleryViewController() override;

    std::string className() const override { return "LXPhotoGalleryViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willRotateToInterfaceOrientation(UIInterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation from) override;

    void scrollViewDidScroll(UIScrollView* scrollView) override;
    UIView* viewForZoomingInScrollView(UIScrollView* scrollView) override;

    // The URL of the photo at `index`; none out of range or without a "url" text.
    std::optional<std::string> urlForPhotoAtIndex(int64_t index) const;
    void popSelfFromStack();

    // --- For tests and the host ---
    size_t numberOfPhotos() const { return m_photos.size(); }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<UIScrollView>& imageView1S() const { return m_imageView1S; }
    const std::shared_ptr<UIScrollView>& imageView2S() const { return m_imageView2S; }
    const std::shared_ptr<LXLazyImageView>& imageView1() const { return m_imageView1; }
    const std::shared_ptr<LXLazyImageView>& imageView2() const { return m_imageView2; }
    // The page in view: the offset over the pager's width, cut to a whole number (0 for no width).
    int64_t currentPage() const;
    bool didClose() const { return m_closed; }

private:
    void layout();
    void update();
    double pagerWidth() const;

    nlohmann::json m_photos = nlohmann::json::array();
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIScrollView> m_imageView1S;
    std::shared_ptr<UIScrollView> m_imageView2S;
    std::shared_ptr<LXLazyImageView> m_imageView1;
    std::shared_ptr<LXLazyImageView> m_imageView2;
    bool m_rotating = false;
    bool m_closed = false;
    bool m_backItemMade = false;
};
