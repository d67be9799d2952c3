/*
 * Shows a picture fetched over HTTP or HTTPS, with a spinner while it loads and an optional dark
 * overlay while touched. loadImageAtURL checks the address and starts an NSURLConnection whose
 * callbacks reach a private Loader, which forwards them to the view's private handlers. Those
 * handlers check the response's type and declared length, and grow m_receivedData within
 * kMaximumBytes. They then decode the data, or set m_lastRefusal to the reason nothing shows.
 * cancelLoading detaches the Loader before cancelling, so callbacks from a replaced or torn-down
 * fetch are dropped.
 */
#include "screens/LXLazyImageView.h"

#include <charconv>

#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImage.h"

namespace {

bool hasPrefixIgnoringCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The connection holds its delegate weakly; the view owns this forwarder and
// cuts it loose before it goes, so a late answer never reaches a dead view.
class LXLazyImageView::Loader : public NSURLConnectionDelegate {
public:
    explicit Loader(LXLazyImageView* view) : m_view(view) {}
    void detach() { m_view = nullptr; }

    // A content-length that is not all digits, such as "12a" or "", gives no count. One too large
    // for size_t becomes SIZE_MAX, so the view refuses it as too big. A status code of 0 is passed
    // on as not HTTP, which skips the MIME check.
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& response) override {
        if (!m_view) {
            return;
        }
        std::optional<size_t> expected;
        if (auto it = response.headers.find("content-length"); it != response.headers.end()) {
            size_t value = 0;
            const std::string& text = it->second;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error == std::errc() && end == text.data() + text.size()) {
                expected = value;
            } else if (error == std::errc::result_out_of_range) {
                expected = SIZE_MAX;
            }
        }
        m_view->didReceiveResponse(response.mimeType, response.statusCode != 0, expected);
    }
    void didReceiveData(NSURLConnection&, const std::string& data) override {
        if (m_view) {
            m_view->didReceiveData(data);
        }
    }
    void didFinishLoading(NSURLConnection&) override {
        if (m_view) {
            m_view->didFinishLoading();
        }
    }
    void didFailWithError(NSURLConnection&, const NSError& error) override {
        if (!m_view) {
            return;
        }
        // Going through refuse rather than didFailWithError keeps m_url set, so a later
        // loadImageAtURL with the same address returns early instead of fetching again.
        if (error.domain == kNSURLErrorDomain && error.code == NSURLErrorDataLengthExceedsMaximum) {
            m_view->refuse("too big");  // the transfer stopped at the limit; asking again would too
            return;
        }
        m_view->didFailWithError();
    }

private:
    LXLazyImageView* m_view;
};

LXLazyImageView::LXLazyImageView() = default;

LXLazyImageView::LXLazyImageView(const CGRect& frame) {
    setFrame(frame);
}

// Detaching first means any callback the cancel itself triggers finds no view.
LXLazyImageView::~LXLazyImageView() {
    if (m_loader) {
        m_loader->detach();
    }
    if (m_connection) {
        m_connection->cancel();
    }
}

std::string LXLazyImageView::debugText() const {
    return m_url.value_or("");
}

void LXLazyImageView::loadImageAtURL(const std::string& url, bool showTouches) {
    // Compares with the last address asked for, including a refused one; only didFailWithError
    // clears it. A repeat ask leaves m_showTouches unchanged.
    if (m_url == url) {
        return;
    }
    // One overlay for the view's life: asking without touches only keeps it from darkening.
    m_showTouches = showTouches;
    if (!m_tintView && showTouches) {
        m_tintView = std::make_shared<UIView>(bounds());
        m_tintView->setBackgroundColor(UIColor::colorWithWhite(0, 1));
        m_tintView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_tintView->setAlpha(0);
        addSubview(m_tintView);
    }
    if (!m_spinner) {
        m_spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
        m_spinner->setHidesWhenStopped(true);
        setCenterAndIntegralise(*m_spinner, {bounds().size.width / 2, bounds().size.height / 2});
        m_spinner->setAutoresizingMask(
            UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
            UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
        addSubview(m_spinner);
    }
    // m_url is set before the scheme check because refuse logs it. cancelLoading clears the
    // previous picture and fetch but not m_url.
    m_url = url;
    cancelLoading();
    m_lastRefusal.clear();
    // Only web addresses: a file or data URL from a reply must not reach the loader.
    if (!hasPrefixIgnoringCase(url, "http://") && !hasPrefixIgnoringCase(url, "https://")) {
        refuse("not http");
        return;
    }
    m_spinner->startAnimating();

    NSURLRequest request = NSURLRequest::requestWithURL(url);
    request.cachePolicy = NSURLRequestCachePolicy::ReturnCacheDataElseLoad;
    request.timeoutInterval = kTimeout;
    request.maximumBodySize = kMaximumBytes;
    m_loader = std::make_shared<Loader>(this);
    ++m_fetchCount;
    m_connection = NSURLConnection::connectionWithRequest(request, m_loader);
}

void LXLazyImageView::cancelLoading() {
    if (m_loader) {
        m_loader->detach();
        m_loader.reset();
    }
    if (m_connection) {
        m_connection->cancel();
        m_connection.reset();
    }
    m_receivedData.reset();
    setImage(nullptr);
    setHighlightedImage(nullptr);
    stopSpinner();
}

void LXLazyImageView::stopSpinner() {
    if (m_spinner) {
        m_spinner->stopAnimating();
    }
}

void LXLazyImageView::refuse(const std::string& why) {
    LXLog("image at {} not shown: {}", m_url.value_or(""), why);
    m_lastRefusal = why;
    cancelLoading();
}

void LXLazyImageView::didReceiveResponse(const std::string& mimeType, bool isHTTP,
                                         std::optional<size_t> expectedLength) {
    m_receivedData.reset();
    // Only HTTP answers are checked by type: "IMAGE/png" passes, "text/html" is refused, and a
    // non-HTTP answer goes through whatever its type.
    if (isHTTP && !hasPrefixIgnoringCase(mimeType, "image")) {
        refuse("not an image");
        return;
    }
    // Accepted up to exactly 10485760 bytes. didReceiveData still enforces the cap when the header
    // is missing or wrong.
    if (expectedLength && *expectedLength > kMaximumBytes) {
        refuse("too big");
        return;
    }
    m_receivedData.emplace();
}

void LXLazyImageView::didReceiveData(const std::string& data) {
    // Data with no open buffer, whether after a refusal or before a response, is dropped.
    if (!m_receivedData) {
        return;
    }
    // Written as a subtraction so the sum cannot overflow; the buffer never exceeds kMaximumBytes,
    // so the difference cannot underflow. With 10485000 bytes held, a chunk of 1000 exceeds the
    // 760 left and is refused, while a chunk of 760 fills the buffer exactly.
    if (data.size() > kMaximumBytes - m_receivedData->size()) {
        refuse("too big");
        return;
    }
    m_receivedData->append(data);
}

void LXLazyImageView::didFinishLoading() {
    if (m_receivedData) {
        std::shared_ptr<UIImage> image = UIImage::imageWithData(std::string_view(*m_receivedData));
        if (image) {
            setImage(image);
            // The highlighted image is the picture tinted black at kTouchAlpha. m_lastRefusal
            // stays empty on success, since loadImageAtURL cleared it.
            setHighlightedImage(
                tintedImageWithStartColor(image, UIColor::colorWithWhite(0, kTouchAlpha), std::nullopt));
        } else {
            m_lastRefusal = "undecodable";
        }
        m_receivedData.reset();
    }
    m_connection.reset();
    m_loader.reset();
    stopSpinner();
}

void LXLazyImageView::didFailWithError() {
    // Forgetting the address lets the next ask for the same picture try again.
    m_connection.reset();
    m_loader.reset();
    m_receivedData.reset();
    m_url.reset();
    m_lastRefusal = "failed";
    stopSpinner();
}

void LXLazyImageView::touchesBegan(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    // The overlay darkens only when the latest ask allowed touches; ending or cancelling a touch
    // resets it in any case.
    if (m_tintView && m_showTouches) {
        m_tintView->setAlpha(kTouchAlpha);
    }
}

void LXLazyImageView::touchesMoved(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {}

void LXLazyImageView::touchesEnded(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    if (m_tintView) {
        m_tintView->setAlpha(0);
    }
}

void LXLazyImageView::touchesCancelled(const std::vector<std::shared_ptr<UITouch>>&, const UIEvent&) {
    if (m_tintView) {
        m_tintView->setAlpha(0);
    }
}
