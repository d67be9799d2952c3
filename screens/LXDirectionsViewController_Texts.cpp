// The directions screen's styled texts: a route's summary and a step's
// paragraph, built as small HTML fragments and rendered; their links open in
// the in-app web viewer.
//
// The page's texts go into the HTML escaped, except a step's instructions,
// which the page writes as HTML. A company link is kept only for http and
// https: anything else (a script address, say) would run in the web viewer.

#include "core/managers/LXDirectionsRecord.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/LXWebViewController.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/intl/NSStringCase.h"
#include "platform/log/Log.h"
#include "platform/net/NSURLRequest.h"
#include "platform/styledtext/StyledTextLinkButton.h"
#include "screens/LXDirectionsViewController.h"

namespace {

// Wraps a step's distance and duration in a smaller block when the instructions end with a closing
// div.
constexpr const char* kSmallBlockStart = "<div style=\"font-size:0.9em\">";
constexpr const char* kSmallBlockEnd = "</div>";
// One placeholder, filled with the escaped transit mode text.
constexpr const char* kModeFormat =
    "<br><b>Mode:</b> <span style=\"font-size:10px\">%@ \xEF\xBC\x9E &#x1f6a9;</span></br>";
// Two placeholders: the escaped link address, then the escaped company name.
constexpr const char* kCompanyFormat =
    " <a href=\"%@\"><b><span style=\"text-decoration:none;color:rgb(55,55,55);\">%@</span></b></a>";
// The same company name where its link is not kept.
constexpr const char* kCompanyWithoutLinkFormat =
    " <b><span style=\"text-decoration:none;color:rgb(55,55,55);\">%@</span></b>";
constexpr float kTextSizeMultiplier = 1.2f;
constexpr float kLineHeightMultiplier = 1.2f;
// Both are shades of white for the default text colour. Steps are drawn a little darker than route
// summaries.
constexpr double kStepTextWhite = 0.1;
constexpr double kRouteTextWhite = 0.13;

// Five lines, each indented by 22 spaces: summary with the mode line,
// duration with the timings, distance, the warning line and copyright.
std::string routeTemplate() {
    const std::string indent(22, ' ');
    // Ten placeholders, filled in order by htmlForRoute's ten values. The warnings slot has no
    // label of its own, so empty warnings add no line.
    return indent + "<b>%@ </b>%@%@<br>" + indent + "<b>%@ </b>%@<br>" + indent + "<b>%@ </b>%@<br>" +
           indent + "%@" + indent + "<b>%@ </b>%@<br>" + indent;
}

// Localized strings are escaped too, so an "&" or "<" in a translation shows as text.
std::string L(const char* key) {
    return escapedForHTML(NSLocalizedString(key));
}

// Missing fields become empty text.
std::string field(const nlohmann::json& record, const char* key) {
    return escapedForHTML(directionsRecordText(record, key).value_or(""));
}

bool isWebLink(const std::string& url) {
    const std::string lower = lowercaseString(url);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

// Only the default colour differs between steps and route summaries.
StyledText render(const std::string& html, double white) {
    StyledTextOptions options;
    options.defaultFontFamily = defaultFontName();
    options.textSizeMultiplier = kTextSizeMultiplier;
    options.lineHeightMultiplier = kLineHeightMultiplier;
    options.defaultColor = UIColor::colorWithWhite(white, 1.0);
    return StyledText::fromHTML(html, options);
}

}  // namespace

// Instructions go in unescaped. A departure time is put before them and an arrival stop after
// them. A stop count replaces the distance. Transit steps end with "(name [short], distance,
// duration)"; other steps end with the distance and duration.
std::string LXDirectionsViewController::htmlForStep(const nlohmann::json& step) {
    std::string instructions = directionsRecordText(step, "instructions").value_or("");
    std::string distance = field(step, "distance");
    const std::string duration = field(step, "duration");
    if (directionsRecordHas(step, "departureTime")) {
        instructions = stringWithFormat("<b>%@</b> ", field(step, "departureTime")) + instructions;
    }
    if (directionsRecordHas(step, "arrivalStop")) {
        instructions +=
            stringWithFormat(L("DIRECTIONS_STEP_STRING_DISEMBARK_AT_FORMAT"), field(step, "arrivalStop"));
    }
    if (directionsRecordHas(step, "numStops")) {
        // A count of 1 takes the single-stop text. Any other count fills the multi-stop format
        // with the escaped count.
        distance = directionsRecordInteger(step, "numStops") == 1
                       ? L("DIRECTIONS_STEP_STRING_SINGLE_STOP")
                       : stringWithFormat(L("DIRECTIONS_STEP_STRING_MULTI_STOP_FORMAT_OBJ"),
                                          field(step, "numStops"));
    }
    if (directionsRecordHas(step, "transitName")) {
        const std::string shortName = directionsRecordHas(step, "transitShortName")
                                          ? stringWithFormat(" [%@]", field(step, "transitShortName"))
                                          : "";
        return instructions +
               stringWithFormat(" (%@%@, %@, %@)", field(step, "transitName"), shortName, distance, duration);
    }
    // Instructions ending in a closing div get the timings in their own small block. Otherwise "
    // (distance, duration)" follows on the same line.
    if (!instructions.empty() && instructions.ends_with(kSmallBlockEnd)) {
        return instructions +
               stringWithFormat("%@(%@, %@)%@", kSmallBlockStart, distance, duration, kSmallBlockEnd);
    }
    return instructions + stringWithFormat("%@(%@, %@)%@", " ", distance, duration, "");
}

std::string LXDirectionsViewController::htmlForRoute(const nlohmann::json& route) {
    std::string timing = field(route, "duration");
    // Departure and arrival are shown only when both times are present.
    if (directionsRecordHas(route, "arrivalTime") && directionsRecordHas(route, "departureTime")) {
        timing += stringWithFormat("<br><b>%@</b> %@ %@, %@ %@", L("DIRECTIONS_SUMMARY_TIMINGS_TITLE"),
                                   L("DIRECTIONS_SUMMARY_TIMINGS_DEPART"), field(route, "departureTime"),
                                   L("DIRECTIONS_SUMMARY_TIMINGS_ARRIVE"), field(route, "arrivalTime"));
    }
    const std::string mode = directionsRecordHas(route, "transitModeString")
                                 ? stringWithFormat(kModeFormat, field(route, "transitModeString"))
                                 : "";
    std::string warnings;
    const std::vector<std::string> texts = directionsRecordTexts(route, "warnings");
    // Each warning is escaped, and they are joined with ", ". No warnings leaves the template's
    // warnings slot empty.
    if (!texts.empty()) {
        std::string joined;
        for (const auto& text : texts) {
            joined += (joined.empty() ? "" : ", ") + escapedForHTML(text);
        }
        warnings = stringWithFormat("<b>%@ </b>%@<br>", L("DIRECTIONS_SUMMARY_WARNINGS"), joined);
    }
    std::string html = stringWithFormat(
        routeTemplate(),
        {L("DIRECTIONS_SUMMARY_SUMMARY"), field(route, "summary"), mode, L("DIRECTIONS_SUMMARY_DURATION"),
         timing, L("DIRECTIONS_SUMMARY_DISTANCE"), field(route, "distance"), warnings,
         L("DIRECTIONS_SUMMARY_COPYRIGHT"), field(route, "copyright")});

    // Providers are appended after the template's text. Entries that are not objects are skipped
    // and add no comma, because first changes only on objects.
    auto companies = route.is_object() ? route.find("transitCompanies") : route.end();
    if (route.is_object() && companies != route.end() && companies->is_array()) {
        std::string providers = stringWithFormat("<b>%@</b>", L("DIRECTIONS_SUMMARY_TRANSIT_PROVIDERS"));
        bool first = true;
        for (const auto& company : *companies) {
            if (!company.is_object()) {
                continue;
            }
            if (!first) {
                providers += ",";
            }
            first = false;
            const std::string url = directionsRecordText(company, "url").value_or("");
            // The address is escaped for the attribute. A company without an http(s) address shows
            // its name with no link.
            providers += isWebLink(url)
                             ? stringWithFormat(kCompanyFormat, escapedForHTML(url), field(company, "name"))
                             : stringWithFormat(kCompanyWithoutLinkFormat, field(company, "name"));
        }
        html += providers;
    }
    return html;
}

StyledText LXDirectionsViewController::attributedStringForStep(const nlohmann::json& step) const {
    return render(htmlForStep(step), kStepTextWhite);
}

StyledText LXDirectionsViewController::attributedStringForRoute(const nlohmann::json& route) const {
    return render(htmlForRoute(route), kRouteTextWhite);
}

// --- Links ---

std::weak_ptr<StyledTextContentViewDelegate> LXDirectionsViewController::linkDelegate() {
    // Shares the screen's ownership while pointing at its delegate part. The returned weak pointer
    // expires with the screen and does not keep it alive.
    return std::shared_ptr<StyledTextContentViewDelegate>(shared_from_this(), this);
}

std::shared_ptr<UIView> LXDirectionsViewController::viewForLink(StyledTextContentView& /*view*/,
                                                                const std::string& url,
                                                                const std::string& identifier,
                                                                const CGRect& frame) {
    auto button = std::make_shared<StyledTextLinkButton>(frame, url, identifier);
    // Held weakly, so a tap after the screen is gone does nothing.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    button->addTarget(
        this,
        [weak](UIControl& control, const UIEvent*) {
            if (auto alive = weak.lock()) {
                static_cast<LXDirectionsViewController&>(*alive).linkTapped(
                    static_cast<StyledTextLinkButton&>(control));
            }
        },
        UIControlEventTouchUpInside);
    return button;
}

void LXDirectionsViewController::linkTapped(const StyledTextLinkButton& button) {
    // Checked again on tap: step instructions are HTML and can carry links that were not filtered
    // while building.
    if (!isWebLink(button.url())) {
        LXLog("not opening a link that is not a web page: {}", button.url());
        return;
    }
    // Opens the page full screen in the web viewer, inside a modal navigation controller with a
    // translucent coloured bar.
    auto viewer = std::make_shared<LXWebViewController>(NSURLRequest::requestWithURL(button.url()));
    auto navigation = std::make_shared<LXModalNavigationController>(viewer);
    navigation->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    configureColourSchemeWithTranslucency(navigation->navigationBar(), true);
    ::presentViewController(*this, navigation, true, false, nullptr);
}
