#pragma once
// Styled text made from a small HTML fragment: runs of text, each with its
// font, colour and link, grouped in paragraphs with an alignment. Plain
// value type, any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

struct StyledTextOptions {
    std::string defaultFontFamily = "Helvetica";
    // A colour name ("white", "black", …) or "#rrggbb".
    std::string defaultTextColor = "black";
    double defaultFontSize = 12;  // points, before the multiplier
    double textSizeMultiplier = 1.0;
    double lineHeightMultiplier = 1.0;
    // Takes the place of defaultTextColor when set, for colours a name can't say (white 0.1).
    std::optional<UIColor> defaultColor;
};

struct StyledTextRun {
    std::string text;  // UTF-8; "\n" ends a line
    std::string fontFamily;
    double fontSize = 12;  // points, multiplier applied
    bool bold = false;
    UIColor color;
    std::optional<std::string> linkURL;
    // Runs of one link share the identifier (one link view per link fragment).
    std::optional<std::string> linkIdentifier;
    bool centered = false;   // the paragraph is centred
    bool underline = false;  // links are, unless a style says text-decoration:none

    UIFont font() const;
};

class StyledText {
public:
    StyledText() = default;
    // Parses UTF-8 HTML: <b>, <br>, </br>, <span style="font-size:Npx; color:…;
    // text-align:center">, <div style="font-size:Nem">, <a href> with nested
    // coloured spans, <p>; character references (named, decimal, hex; unknown
    // ones kept as written); whitespace collapsed as HTML does; unknown tags
    // kept for their text. Never fails: malformed input gives what could be read.
    // Sizes in px are scaled by textSizeMultiplier, em sizes follow the
    // element's parent; blocks (div, p, li, …) start and end lines; links are
    // #0000EE and underlined unless styled; script, style and title text is
    // dropped; bytes that are not UTF-8 read as U+FFFD; input past
    // StyledTextHTMLReader::kMaxInputBytes is cut (with a log line).
    static StyledText fromHTML(const std::string& html, const StyledTextOptions& options);

    const std::vector<StyledTextRun>& runs() const { return m_runs; }
    double lineHeightMultiplier() const { return m_lineHeightMultiplier; }
    // The text without styles, UTF-8.
    std::string string() const;
    bool empty() const { return m_runs.empty(); }

    // Empty runs are skipped; a run styled like the last one joins it.
    void appendRun(StyledTextRun run);
    void setLineHeightMultiplier(double multiplier) { m_lineHeightMultiplier = multiplier; }

private:
    std::vector<StyledTextRun> m_runs;
    double m_lineHeightMultiplier = 1.0;
};

// Text made safe to put into HTML as element content or a quoted attribute
// value: &, <, >, " and ' become character references.
std::string escapedForHTML(std::string_view text);

// The text of HTML with its character references decoded (named, decimal,
// hex; unknown ones kept) and its tags and comments removed; whitespace is
// left as it is.
std::string decodeHTMLEntities(const std::string& html);
