#pragma once
// The view tree as text and as JSON, for golden layout tests and the host's
// "dump screen". Main thread only (they read live views and controllers).
//
// Text: one line per view, indented two spaces per level:
//   ClassName tag=N frame=(x,y,w,h) "text" hidden alpha=0.5
// tag, text, hidden and alpha appear only when they differ from a plain
// view's (0, empty, visible, 1). Numbers have at most two decimals and no
// trailing zeros, whatever the process locale.

#include <nlohmann/json.hpp>
#include <string>

class UIView;
class UIViewController;

struct DumpOptions {
    // Leave out hidden views together with everything inside them.
    bool skipHidden = false;
    // Levels below the root to include (0: the root alone); negative: all.
    int maxDepth = -1;
};

std::string dumpViewTree(const UIView& root, const DumpOptions& options = {});

// { class, tag, frame: [x, y, w, h], text, hidden, alpha,
//   backgroundColor: "#RRGGBBAA" or null, image, subviews: [...] }; `image`
// is an image view's image name (UIImage::name(), "" for an image without
// one), null for other views and an empty image view. Every key is always
// present so readers need no defaults.
nlohmann::json viewTreeJSON(const UIView& root, const DumpOptions& options = {});

// { class, title, presentationStyle, visible, children: [...],
//   presented: {...} or null } and, for navigation controllers,
//   viewControllers: [...] (the stack, bottom first; children then lists
//   only the controllers outside the stack). A presentation appears once,
//   under the controller that presents, not under each one inside it.
nlohmann::json controllerTreeJSON(const UIViewController& controller);

// A number as the dumps print it: at most two decimals, no trailing zeros, "-0" as "0".
std::string formatDumpNumber(double value);
// The text as valid UTF-8, stray bytes replaced by U+FFFD. JSON and cairo
// both refuse anything else, and a label may hold whatever bytes it was given.
std::string sanitizedUTF8(const std::string& text);
// The text with quotes, backslashes and control characters escaped (\" \\ \n \r \t \u00XX).
std::string escapeDumpText(const std::string& text);
