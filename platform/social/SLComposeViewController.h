#pragma once
// The system's compose sheet for a social service (Facebook, Twitter),
// simulated. Nothing leaves the device: the sheet shows the text and links it
// was given, and when the user finishes it the post is recorded (done only)
// in the list that tests and the host read, the completion handler runs and
// the sheet dismisses itself, as the system's does.
//
// Whether a service is available (an account is signed in) is the simulated
// device's, per service: tests and the host switch it. The user's side: the
// Cancel and Post items of its bar, or finish(). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UINavigationController.h"

inline constexpr const char* SLServiceTypeFacebook = "com.apple.social.facebook";
inline constexpr const char* SLServiceTypeTwitter = "com.apple.social.twitter";

enum class SLComposeViewControllerResult { Cancelled = 0, Done = 1 };

// A post as the sheet would have handed it to the service.
struct SLPost {
    std::string serviceType;
    std::string initialText;
    std::vector<std::string> urls;
};

class SLComposeViewController : public UINavigationController {
public:
    using CompletionHandler = std::function<void(SLComposeViewControllerResult)>;

    ~SLComposeViewController() override;
    std::string className() const override { return "SLComposeViewController"; }

    static bool isAvailableForServiceType(const std::string& serviceType);
    // A sheet for a known service, available or not (as the system's); null for an unknown one.
    static std::shared_ptr<SLComposeViewController> composeViewControllerForServiceType(
        const std::string& serviceType);

    const std::string& serviceType() const { return m_post.serviceType; }
    bool setInitialText(const std::string& text);
    bool addURL(const std::string& url);
    const SLPost& post() const { return m_post; }
    void setCompletionHandler(CompletionHandler handler) { m_completionHandler = std::move(handler); }

    // --- The user's side (tests and the host) ---
    // Ends the sheet with `result`: records a done post, runs the completion
    // handler, then dismisses the sheet. Once; false afterwards.
    bool finish(SLComposeViewControllerResult result);
    bool isFinished() const { return m_result.has_value(); }
    std::optional<SLComposeViewControllerResult> result() const { return m_result; }

    // --- The simulated device ---
    static void setServiceAvailable(const std::string& serviceType, bool on);
    // Every post done since the last reset, oldest first.
    static std::vector<SLPost> posts();
    // Both services available, no posts.
    static void resetSimulation();
    static const char* resultName(SLComposeViewControllerResult result);
    // "facebook" or "twitter" for the two service types, else the type itself.
    static std::string serviceName(const std::string& serviceType);

private:
    class SheetView;
    explicit SLComposeViewController(std::string serviceType);

    SLPost m_post;
    CompletionHandler m_completionHandler;
    std::optional<SLComposeViewControllerResult> m_result;
    std::shared_ptr<SheetView> m_sheetView;
};
