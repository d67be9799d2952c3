#pragma once
// An image view that fetches its picture from a URL with a spinner while it
// loads: the place-details photo and street-level stills, hotel offers and
// the photo gallery. The fetch goes through the shared URL cache (a stored
// answer is used whatever its age, else the network) and is cancelled when
// the view goes away.
//
// What it refuses, leaving the image empty and the spinner stopped: an
// address that is not http or https, an HTTP answer whose MIME type is not
// an image, and an answer larger than kMaximumBytes (its load stops there,
// so no more of it is ever held); a picture whose header names more pixels
// than the codec decodes shows as undecodable. A failed fetch also
// stops the spinner and forgets the address, so asking again for the same
// URL tries again; asking for the URL it already holds otherwise does
// nothing. While touched, a black overlay darkens the picture a little.
//
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIImageView.h"

class NSURLConnection;
class UIActivityIndicatorView;

class LXLazyImageView : public UIImageView {
public:
    static constexpr double kTimeout = 10;
    static constexpr size_t kMaximumBytes = 10 * 1024 * 1024;
    static constexpr double kTouchAlpha = 0.1;

    LXLazyImageView();
    explicit LXLazyImageView(const CGRect& frame);
    ~LXLazyImageView() override;

    std::string className() const override { return "LXLazyImageView"; }
    std::string debugText() const override;

    void loadImageAtURL(const std::string& url) { loadImageAtURL(url, true); }
    void loadImageAtURL(const std::string& url, bool showTouches);
    // Cancels the fetch, forgets the data, clears the image and stops the spinner.
    void cancelLoading();

    void touchesBegan(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesMoved(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesEnded(const std::vector<std::shared_ptr<UITouch>>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<std::shared_ptr<UITouch>>& touches,
                          const UIEvent& event) override;

    // --- For tests and the host ---
    const std::optional<std::string>& url() const { return m_url; }
    bool isLoading() const { return m_connection != nullptr; }
    const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return m_spinner; }
    const std::shared_ptr<UIView>& tintView() const { return m_tintView; }
    // Fetches started since the view was made.
    int fetchCount() const { return m_fetchCount; }
    // Why the last fetch showed no image ("not http", "not an image", "too big", "failed",
    // "undecodable"), or empty.
    const std::string& lastRefusal() const { return m_lastRefusal; }

private:
    class Loader;
    friend class Loader;

    void didReceiveResponse(const std::string& mimeType, bool isHTTP, std::optional<size_t> expectedLength);
    void didReceiveData(const std::string& data);
    void didFinishLoading();
    void didFailWithError();
    void stopSpinner();
    void refuse(const std::string& why);

    std::optional<std::string> m_url;
    std::shared_ptr<NSURLConnection> m_connection;
    std::shared_ptr<Loader> m_loader;
    std::optional<std::string> m_receivedData;
    std::shared_ptr<UIActivityIndicatorView> m_spinner;
    std::shared_ptr<UIView> m_tintView;
    bool m_showTouches = false;
    int m_fetchCount = 0;
    std::string m_lastRefusal;
};
