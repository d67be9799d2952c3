#include "platform/uikit/UIViewTreeDump.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/uikit/TextMetrics.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace {

// The JSON carries the number the text shows (same rounding, ties included).
double roundedForDump(double value) {
    if (!std::isfinite(value)) {
        return value;
    }
    std::string text = formatDumpNumber(value);
    double rounded = value;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

void appendLine(std::string& out, const UIView& view, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += view.className();
    if (view.tag() != 0) {
        out += " tag=" + std::to_string(view.tag());
    }
    CGRect frame = view.frame();
    out += " frame=(" + formatDumpNumber(frame.origin.x) + "," + formatDumpNumber(frame.origin.y) + "," +
           formatDumpNumber(frame.size.width) + "," + formatDumpNumber(frame.size.height) + ")";
    std::string text = view.debugText();
    if (!text.empty()) {
        out += " \"" + escapeDumpText(text) + "\"";
    }
    if (view.isHidden()) {
        out += " hidden";
    }
    if (view.alpha() != 1) {
        out += " alpha=" + formatDumpNumber(view.alpha());
    }
    out += '\n';
}

void dumpInto(std::string& out, const UIView& view, int depth, const DumpOptions& options) {
    appendLine(out, view, depth);
    if (options.maxDepth >= 0 && depth >= options.maxDepth) {
        return;
    }
    for (const auto& subview : view.subviews()) {
        if (options.skipHidden && subview->isHidden()) {
            continue;
        }
        dumpInto(out, *subview, depth + 1, options);
    }
}

nlohmann::json viewJSON(const UIView& view, int depth, const DumpOptions& options) {
    CGRect frame = view.frame();
    nlohmann::json node = {
        {"class", sanitizedUTF8(view.className())},
        {"tag", view.tag()},
        {"frame",
         {roundedForDump(frame.origin.x), roundedForDump(frame.origin.y), roundedForDump(frame.size.width),
          roundedForDump(frame.size.height)}},
        {"text", sanitizedUTF8(view.debugText())},
        {"hidden", view.isHidden()},
        {"alpha", roundedForDump(view.alpha())},
        {"backgroundColor", nullptr},
        {"image", nullptr},
        {"subviews", nlohmann::json::array()},
    };
    if (auto color = view.backgroundColor()) {
        node["backgroundColor"] = color->hexString();
    }
    // Buttons show theirs through their image views.
    if (const auto* imageView = dynamic_cast<const UIImageView*>(&view); imageView && imageView->image()) {
        node["image"] = sanitizedUTF8(imageView->image()->name());
    }
    if (options.maxDepth >= 0 && depth >= options.maxDepth) {
        return node;
    }
    for (const auto& subview : view.subviews()) {
        if (options.skipHidden && subview->isHidden()) {
            continue;
        }
        node["subviews"].push_back(viewJSON(*subview, depth + 1, options));
    }
    return node;
}

const char* presentationStyleName(UIModalPresentationStyle style) {
    switch (style) {
        case UIModalPresentationStyle::None:
            return "none";
        case UIModalPresentationStyle::FullScreen:
            return "fullScreen";
        case UIModalPresentationStyle::PageSheet:
            return "pageSheet";
        case UIModalPresentationStyle::FormSheet:
            return "formSheet";
        case UIModalPresentationStyle::CurrentContext:
            return "currentContext";
        case UIModalPresentationStyle::Custom:
            return "custom";
        case UIModalPresentationStyle::OverFullScreen:
            return "overFullScreen";
        case UIModalPresentationStyle::OverCurrentContext:
            return "overCurrentContext";
        case UIModalPresentationStyle::Popover:
            return "popover";
    }
    return "unknown";
}

}  // namespace

std::string formatDumpNumber(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::array<char, 64> buffer{};
    auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (ec != std::errc()) {
        // Only a value beyond 10^60 gets here; scientific form is still exact enough for a dump.
        auto [sciEnd, sciEc] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        return sciEc == std::errc() ? std::string(buffer.data(), sciEnd) : std::string("?");
    }
    std::string text(buffer.data(), end);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

std::string escapeDumpText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    static constexpr char kHex[] = "0123456789ABCDEF";
                    auto byte = static_cast<unsigned char>(c);
                    out += "\\u00";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xf];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string sanitizedUTF8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t offset = 0;
    while (offset < text.size()) {
        size_t start = offset;
        char32_t cp = TextMetrics::nextCodePoint(text, offset);
        if (cp != U'\uFFFD' || text.compare(start, offset - start, "\xEF\xBF\xBD") == 0) {
            out.append(text, start, offset - start);
        } else {
            out += "\xEF\xBF\xBD";
        }
    }
    return out;
}

std::string dumpViewTree(const UIView& root, const DumpOptions& options) {
    std::string out;
    dumpInto(out, root, 0, options);
    return out;
}

nlohmann::json viewTreeJSON(const UIView& root, const DumpOptions& options) {
    return viewJSON(root, 0, options);
}

nlohmann::json controllerTreeJSON(const UIViewController& controller) {
    nlohmann::json node = {
        {"class", sanitizedUTF8(controller.className())},
        {"title", sanitizedUTF8(controller.title())},
        {"presentationStyle", presentationStyleName(controller.modalPresentationStyle())},
        {"visible", controller.isVisible()},
        {"children", nlohmann::json::array()},
        {"presented", nullptr},
    };
    std::vector<const UIViewController*> stack;
    if (const auto* navigation = dynamic_cast<const UINavigationController*>(&controller)) {
        node["viewControllers"] = nlohmann::json::array();
        for (const auto& pushed : navigation->viewControllers()) {
            stack.push_back(pushed.get());
            node["viewControllers"].push_back(controllerTreeJSON(*pushed));
        }
    }
    for (const auto& child : controller.childViewControllers()) {
        if (std::find(stack.begin(), stack.end(), child.get()) == stack.end()) {
            node["children"].push_back(controllerTreeJSON(*child));
        }
    }
    // Every controller inside a presenter answers presentedViewController(); the
    // tree shows the presentation once, under the controller that made it.
    const UIViewController* presented = controller.presentedViewController();
    if (presented && presented->presentingViewController() == &controller) {
        node["presented"] = controllerTreeJSON(*presented);
    }
    return node;
}
