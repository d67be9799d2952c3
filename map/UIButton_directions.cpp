/*
 * Turns directions records into tappable buttons for the directions strip. The string builders
 * compose HTML from the record's fields, escaping the page's text and localised strings. render
 * turns that HTML into white styled text, which sits over a 100 by 100 plain button tagged with
 * its index. Taps are sent to the strip through a weak pointer. layoutAttributedTextView refits a
 * route button's text once the button has its real size, and setIsCurrentlySelected swaps its two
 * backgrounds.
 */
#include "map/UIButton_directions.h"

#include "core/managers/LXDirectionsRecord.h"
#include "core/ui/UIFont_additions.h"
#include "core/ui/UIImage_TintableImage.h"
#include "core/ui/UIView_additions.h"
#include "map/LXDirectionsOverlay.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/styledtext/StyledText.h"
#include "platform/styledtext/StyledTextContentView.h"
#include "platform/styledtext/StyledTextLabel.h"
#include "platform/uikit/UIButton.h"

namespace {

constexpr const char* kCentredFormat = "<span style=\"text-align:center\">%@</span>";
constexpr const char* kRouteFormat = "<span style=\"text-align:center\"><b>%@</b><br>%@(%@, %@)</span>";
constexpr const char* kModeFormat = "<span style=\"font-size:8px\">%@ \xEF\xBC\x9E &#x1f6a9;</span><br>";
constexpr const char* kTruncation = "<span>...</span>";
// The size buttons are made at; text views resize with the button through their flexible masks.
constexpr CGRect kMadeFrame{{0, 0}, {100, 100}};
constexpr CGRect kRouteTextFrame{{5, 3}, {90, 94}};
constexpr CGRect kStepTextFrame{{5, 2}, {90, 96}};
constexpr int kStepLines = 3;
constexpr double kTextMargin = 5;

// A missing field gives an empty string. Escaping keeps the page's text from being read as markup.
std::string field(const nlohmann::json& record, const char* key) {
    return escapedForHTML(directionsRecordText(record, key).value_or(""));
}

std::string L(const char* key) {
    return escapedForHTML(NSLocalizedString(key));
}

StyledText render(const std::string& html) {
    StyledTextOptions options;
    options.defaultFontFamily = defaultFontName();
    options.defaultTextColor = "white";
    options.textSizeMultiplier = 1.0f;
    options.lineHeightMultiplier = 1.35f;
    return StyledText::fromHTML(html, options);
}

std::shared_ptr<UIButton> plainButton(int index) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(kMadeFrame);
    button->setTag(index);
    setIsCurrentlySelected(*button, false);
    return button;
}

// The strip is held weakly, so a button does not keep it alive, and a tap after it is gone does
// nothing. The casts rest on the strip being passed as an LXDirectionsOverlay and on the sender
// being this button.
void sendTo(UIButton& button, LXDirectionsOverlay& strip, void (LXDirectionsOverlay::*tapped)(UIButton&)) {
    std::weak_ptr<UIView> weak = strip.weak_from_this();
    button.addTarget(
        &strip,
        [weak, tapped](UIControl& control, const UIEvent*) {
            if (auto alive = weak.lock()) {
                (static_cast<LXDirectionsOverlay&>(*alive).*tapped)(static_cast<UIButton&>(control));
            }
        },
        UIControlEventTouchUpInside);
}

}  // namespace

// Without transitModeString the mode is empty, and the totals follow the summary line directly,
// since kModeFormat ends in its own line break. Example: summary A1, duration 2 h, distance 150 km
// and no modes give a centred bold A1, a line break, then (2 h, 150 km).
std::string stringForDirectionsRoute(const nlohmann::json& route) {
    const std::string mode =
        directionsRecordHas(route, "transitModeString") ? stringWithFormat(kModeFormat, field(route, "transitModeString"))
                                                        : "";
    return stringWithFormat(kRouteFormat, field(route, "summary"), mode, field(route, "duration"),
                            field(route, "distance"));
}

std::string stringForDirectionsStep(const nlohmann::json& step) {
    // Distance is the default count. A step with numStops shows the raw number instead, and a
    // transit step replaces that with the localised single-stop or multi-stop wording.
    std::string count = stringWithFormat("%@, ", field(step, "distance"));
    if (directionsRecordHas(step, "numStops")) {
        count = stringWithFormat("%@, ", field(step, "numStops"));
    }
    std::string departure;
    std::string disembark;
    std::string line;
    if (directionsRecordHas(step, "transitName")) {
        if (directionsRecordHas(step, "departureTime")) {
            departure = stringWithFormat("<b>%@</b> ", field(step, "departureTime"));
        }
        if (directionsRecordHas(step, "numStops")) {
            const int64_t stops = directionsRecordInteger(step, "numStops");
            count = (stops == 1 ? L("DIRECTIONS_STEP_STRING_SINGLE_STOP")
                                : stringWithFormat(L("DIRECTIONS_STEP_STRING_MULTI_STOP_FORMAT"), stops)) +
                    ", ";
        }
        if (directionsRecordHas(step, "arrivalStop")) {
            disembark = stringWithFormat(L("DIRECTIONS_STEP_STRING_DISEMBARK_AT_FORMAT"), field(step, "arrivalStop"));
        }
        const std::string shortName =
            directionsRecordHas(step, "transitShortName") ? stringWithFormat(" [%@]", field(step, "transitShortName"))
                                                          : "";
        line = stringWithFormat("%@%@, ", field(step, "transitName"), shortName);
    }
    // The page writes instructions as HTML.
    const std::string instructions = directionsRecordText(step, "instructions").value_or("");
    // A walking step with instructions Turn left, distance 200 m and duration 1 min comes out as
    // Turn left (200 m, 1 min). The departure, stop and line parts stay empty unless transitName
    // is present.
    return stringWithFormat(kCentredFormat, stringWithFormat("%@%@%@ (%@%@%@)", departure, instructions, disembark,
                                                             line, count, field(step, "duration")));
}

std::shared_ptr<UIButton> buttonWithRoute(const nlohmann::json& route, int index, LXDirectionsOverlay& strip) {
    auto button = plainButton(index);
    // Route text has no line limit. Step text, built below, is a label cut to three lines that
    // ends in the rendered ellipsis.
    auto text = std::make_shared<StyledTextContentView>(kRouteTextFrame);
    text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    text->setBackgroundColor(UIColor::clearColor());
    text->setUserInteractionEnabled(false);
    // The tag is how layoutAttributedTextView finds this view. Step buttons have no such tag, so
    // it leaves them alone.
    text->setTag(kDirectionsRouteTextTag);
    text->setAttributedString(render(stringForDirectionsRoute(route)));
    button->addSubview(text);
    sendTo(*button, strip, &LXDirectionsOverlay::routeButtonTapped);
    return button;
}

std::shared_ptr<UIButton> buttonWithStep(const nlohmann::json& step, int index, LXDirectionsOverlay& strip) {
    auto button = plainButton(index);
    auto label = std::make_shared<StyledTextLabel>(kStepTextFrame);
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    label->setBackgroundColor(UIColor::clearColor());
    label->setUserInteractionEnabled(false);
    label->setNumberOfLines(kStepLines);
    label->setLineBreakMode(NSLineBreakMode::TruncatingTail);
    label->setTruncationString(render(kTruncation));
    label->setAttributedString(render(stringForDirectionsStep(step)));
    button->addSubview(label);
    sendTo(*button, strip, &LXDirectionsOverlay::stepButtonTapped);
    return button;
}

void layoutAttributedTextView(UIButton& button) {
    auto* text = dynamic_cast<StyledTextContentView*>(button.viewWithTag(kDirectionsRouteTextTag));
    if (!text) {
        return;
    }
    const CGSize size = button.bounds().size;
    // Example: a 100 by 100 button gives room at (5, 3), 90 by 90. Text needing 40 becomes 90 by
    // 45 and is centred at (50, 52), 2 below the middle. Text needing 90 or more keeps the full
    // room.
    const CGRect room{{kTextMargin, 3}, {size.width - 2 * kTextMargin, size.height - 2 * kTextMargin}};
    text->setFrame(room);
    const double needed = text->heightNeededForWidth(room.size.width);
    if (needed < room.size.height) {
        text->setFrame({room.origin, {room.size.width, needed + kTextMargin}});
        setCenterAndIntegralise(*text, {size.width / 2, size.height / 2 + 2});
    }
}

void setIsCurrentlySelected(UIButton& button, bool selected) {
    auto clear = imageWithColor(UIColor::clearColor());
    auto shaded = imageWithColor(UIColor::colorWithWhite(0.1, 0.35));
    button.setBackgroundImage(selected ? shaded : clear, UIControlStateNormal);
    button.setBackgroundImage(selected ? clear : shaded, UIControlStateHighlighted);
}
