// The route and step texts of the directions screen: their HTML, how it is
// rendered, and where their links go.

#include <string>
#include <vector>

#include "core/ui/LXWebViewController.h"
#include "core/ui/UIFont_additions.h"
#include "platform/net/HostMap.h"
#include "platform/styledtext/StyledTextLinkButton.h"
#include "tests/screens/DirectionsTestSupport.h"

namespace {

using Texts = DirectionsTest;
using json = nlohmann::json;

// The 22-space run that begins every line of the route HTML. The exact-match check and the ending
// checks below are both built on it, so a change to the indent width breaks both tests.
const std::string kIndent(22, ' ');
// Each case gives htmlForStep one step record and expects its whole HTML. The cases show several
// rules: the instructions pass through as markup, while the page's other texts are escaped; the
// totals follow in parentheses; and a transit step adds its line, stops and an optional departure
// time in bold.
TEST_F(Texts, StepHTMLForEachKindOfStep) {
    struct Case {
        const char* name;
        json step;
        std::string html;
    };
    const json plain = {{"instructions", "Turn <b>left</b>"}, {"distance", "0.2 km"}, {"duration", "1 min"}};
    json blockEnding = plain;
    // When the instructions end in a closing div, the totals are not added in parentheses. They go
    // into their own div with the same 0.9em size.
    blockEnding["instructions"] = "Turn <b>left</b><div style=\"font-size:0.9em\">Toll road</div>";
    json transit = {{"instructions", "Bus towards Quay"},
                    {"transitName", "Heron Line"},
                    {"transitShortName", "H"},
                    {"departureTime", "9:05am"},
                    {"arrivalStop", "Quay"},
                    {"numStops", 1},
                    {"distance", "3 km"},
                    {"duration", "9 mins"}};
    // Dropping the short name, departure time and arrival stop takes away the bracketed short
    // name, the bold time and the "get off at" part. Three stops gives the plural "stops".
    json severalStops = transit;
    severalStops.erase("transitShortName");
    severalStops.erase("departureTime");
    severalStops.erase("arrivalStop");
    severalStops["numStops"] = 3;
    // numStops given as the text "4" is still shown as a count: "4 stops".
    json stopsAsText = severalStops;
    stopsAsText["numStops"] = "4";
    // A departure time on a step with no transit line still gets the bold prefix.
    json departureOnly = plain;
    departureOnly["departureTime"] = "9:05am";
    // Transit name, distance and duration come from the page, so their &, <, > and quote
    // characters must come out as entities.
    const json hostile = {{"instructions", "Go"},
                          {"transitName", "A&B <Line>"},
                          {"distance", "<script>x</script>"},
                          {"duration", "\"1\""}};
    // The last case shows that missing distance and duration still leave their separator, which
    // gives "(, )".
    const Case cases[] = {
        {"plain", plain, "Turn <b>left</b> (0.2 km, 1 min)"},
        {"ending in a block", blockEnding,
         "Turn <b>left</b><div style=\"font-size:0.9em\">Toll road</div>"
         "<div style=\"font-size:0.9em\">(0.2 km, 1 min)</div>"},
        {"one stop", transit,
         "<b>9:05am</b> Bus towards Quay, get off at Quay (Heron Line [H], 1 stop, 9 mins)"},
        {"several stops, no short name", severalStops, "Bus towards Quay (Heron Line, 3 stops, 9 mins)"},
        {"stops as text", stopsAsText, "Bus towards Quay (Heron Line, 4 stops, 9 mins)"},
        {"departure only", departureOnly, "<b>9:05am</b> Turn <b>left</b> (0.2 km, 1 min)"},
        {"page texts escaped", hostile,
         "Go (A&amp;B &lt;Line&gt;, &lt;script&gt;x&lt;/script&gt;, &quot;1&quot;)"},
        {"missing totals", json{{"instructions", "Go"}}, "Go (, )"},
    };
    for (const auto& c : cases) {
        // Names the case in any failure message, because all cases share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LXDirectionsViewController::htmlForStep(c.step), c.html);
    }
}

// The expected text includes a doubled indent before the data line and a trailing indent after it.
// Both are part of the exact output.
TEST_F(Texts, RouteHTMLKeepsItsLinesAndLabels) {
    const json plain = {{"summary", "A1 and Strand"},
                        {"duration", "12 mins"},
                        {"distance", "3.4 km"},
                        {"copyright", "Map data"},
                        {"warnings", json::array()}};
    // Five lines behind a 22-space indent; no mode, timings, warnings or companies.
    EXPECT_EQ(LXDirectionsViewController::htmlForRoute(plain),
              kIndent + "<b>Route: </b>A1 and Strand<br>" + kIndent + "<b>Time: </b>12 mins<br>" + kIndent +
                  "<b>Distance: </b>3.4 km<br>" + kIndent + kIndent + "<b>Data: </b>Map data<br>" + kIndent);

    // Each case applies its changes to the plain route and checks only for substrings. An empty
    // contains or lacks skips that check.
    struct Case {
        const char* name;
        json changes;
        std::string contains;
        std::string lacks;
    };
    // A Times line needs both times. The mode string gets the same separator bytes and an entity
    // appended, then closes with </br><br>. Warnings are joined with ", ". Summary and warnings
    // are escaped, so the raw <b>x</b> must not appear.
    const Case cases[] = {
        {"both times",
         {{"departureTime", "9:00am"}, {"arrivalTime", "9:30am"}},
         "12 mins<br><b>Times:</b> leave 9:00am, arrive 9:30am<br>",
         ""},
        {"departure only", {{"departureTime", "9:00am"}}, "", "Times:"},
        {"mode line",
         {{"transitModeString", "Walk \xEF\xBC\x9E Bus"}},
         "A1 and Strand<br><b>Mode:</b> <span style=\"font-size:10px\">Walk \xEF\xBC\x9E Bus \xEF\xBC\x9E "
         "&#x1f6a9;</span></br><br>",
         ""},
        {"no warnings key", {{"warnings", nullptr}}, "", "Note:"},
        {"two warnings", {{"warnings", {"Tolls", "Beta"}}}, "<b>Note: </b>Tolls, Beta<br>", ""},
        {"page texts escaped",
         {{"summary", "<i>A&B</i>"}, {"warnings", {"<b>x</b>"}}},
         "&lt;i&gt;A&amp;B&lt;/i&gt;",
         "<b>x</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json route = plain;
        for (const auto& [key, value] : c.changes.items()) {
            // A null value stands for removing the key, as in the "no warnings key" case. Any
            // other value overwrites or adds the key.
            if (value.is_null()) {
                route.erase(key);
            } else {
                route[key] = value;
            }
        }
        const std::string html = LXDirectionsViewController::htmlForRoute(route);
        if (!c.contains.empty()) {
            EXPECT_NE(html.find(c.contains), std::string::npos) << html;
        }
        if (!c.lacks.empty()) {
            EXPECT_EQ(html.find(c.lacks), std::string::npos) << html;
        }
    }
}

// link and unlinked build the markup expected for one company. Each company follows "Operated by:"
// and is separated by a comma, with the space inside the markup. The scheme check accepts "HTTPS"
// in capitals. A script address keeps only the name and does not stop the next company from being
// linked. Quotes in a URL become &quot;.
TEST_F(Texts, CompaniesAreLinkedOnlyToWebPages) {
    auto link = [](const std::string& url, const std::string& name) {
        return " <a href=\"" + url + "\"><b><span style=\"text-decoration:none;color:rgb(55,55,55);\">" +
               name + "</span></b></a>";
    };
    auto unlinked = [](const std::string& name) {
        return " <b><span style=\"text-decoration:none;color:rgb(55,55,55);\">" + name + "</span></b>";
    };
    struct Case {
        const char* name;
        json companies;
        std::string ending;
    };
    const Case cases[] = {
        {"none", json::array(), "<b>Operated by:</b>"},
        {"two",
         {{{"name", "Capital Metro"}, {"url", "http://metro.example/"}},
          {{"name", "Riverside Rail"}, {"url", "HTTPS://rail.example/"}}},
         "<b>Operated by:</b>" + link("http://metro.example/", "Capital Metro") + "," +
             link("HTTPS://rail.example/", "Riverside Rail")},
        {"a script address keeps only the name",
         {{{"name", "Evil"}, {"url", "javascript:alert(1)"}},
          {{"name", "Buses"}, {"url", "http://b.example/"}}},
         "<b>Operated by:</b>" + unlinked("Evil") + "," + link("http://b.example/", "Buses")},
        {"quotes and markup escaped",
         {{{"name", "<A>"}, {"url", "http://x.example/\"onclick=\"y"}}},
         "<b>Operated by:</b>" + link("http://x.example/&quot;onclick=&quot;y", "&lt;A&gt;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This route has no warnings, and only the ending is compared. The companies line must
        // therefore be the last thing after the final indent.
        json route = {{"summary", "Bus 1"},
                      {"duration", "5 mins"},
                      {"distance", "1 km"},
                      {"copyright", "Map data"},
                      {"transitCompanies", c.companies}};
        const std::string html = LXDirectionsViewController::htmlForRoute(route);
        EXPECT_TRUE(html.ends_with(kIndent + c.ending)) << html;
    }
}

// The rendered step drops its tags, and every run uses the app font with a 0.1 white grey and a
// 1.2 line height. In the route, link runs carry their URL in rgb(55,55,55) without underline, and
// all other runs are 0.13 white.
TEST_F(Texts, TextsRenderInTheAppFontWithTheirOwnGreysAndLinks) {
    auto directions = openDirections();
    const StyledText step = directions->attributedStringForStep(
        {{"instructions", "Turn <b>left</b>"}, {"distance", "0.2 km"}, {"duration", "1 min"}});
    ASSERT_FALSE(step.empty());
    EXPECT_EQ(step.string(), "Turn left (0.2 km, 1 min)");
    for (const auto& run : step.runs()) {
        EXPECT_EQ(run.fontFamily, defaultFontName());
        EXPECT_EQ(run.color, UIColor::colorWithWhite(0.1));
    }
    EXPECT_FLOAT_EQ(static_cast<float>(step.lineHeightMultiplier()), 1.2f);

    const StyledText route = directions->attributedStringForRoute(
        {{"summary", "Bus 1"},
         {"duration", "5 mins"},
         {"distance", "1 km"},
         {"copyright", "Map data"},
         {"transitCompanies", {{{"name", "Buses"}, {"url", "http://b.example/"}}}}});
    // Without this flag, a route that rendered no link runs at all would pass the loop silently.
    bool linked = false;
    for (const auto& run : route.runs()) {
        if (run.linkURL) {
            linked = true;
            EXPECT_EQ(*run.linkURL, "http://b.example/");
            EXPECT_EQ(run.color, UIColor::colorWithRGBA(55.0 / 255, 55.0 / 255, 55.0 / 255))
                << "its own grey";
            EXPECT_FALSE(run.underline);
        } else {
            EXPECT_EQ(run.color, UIColor::colorWithWhite(0.13));
        }
    }
    EXPECT_TRUE(linked);
}

// viewForLink returns a button even for a script address, but tapping that button presents
// nothing. A web address gives a button at the given frame, and tapping it presents a full-screen
// navigation stack topped by the web viewer with that URL.
TEST_F(Texts, ALinkOpensItsPageInTheWebViewerUnlessItIsNotAWebPage) {
    auto directions = openDirections();
    StyledTextContentView content;
    auto web = std::dynamic_pointer_cast<StyledTextLinkButton>(
        directions->viewForLink(content, "javascript:alert(1)", "l0", {{0, 0}, {40, 12}}));
    ASSERT_TRUE(web);
    web->simulateTap();
    settle();
    EXPECT_EQ(directions->presentedViewController(), nullptr) << "a script address opens nothing";

    auto page = std::dynamic_pointer_cast<StyledTextLinkButton>(
        directions->viewForLink(content, "http://b.example/", "l1", {{0, 0}, {40, 12}}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->frame(), (CGRect{{0, 0}, {40, 12}}));
    page->simulateTap();
    // Advances the loop so the presentation finishes before the presented controller is read.
    finishTransitions();
    auto* navigation = dynamic_cast<UINavigationController*>(directions->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationStyle::FullScreen);
    auto* viewer = dynamic_cast<LXWebViewController*>(navigation->topViewController());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->URLRequest().url, "http://b.example/");
    // Runs queued work so the viewer's request has been made before the refused connections are
    // read.
    loop().runUntilIdle();
    // It loads the page, which this machine keeps from leaving it.
    EXPECT_EQ(HostMap::shared().takeRefusals(), std::vector<std::string>{"b.example:80"});
}

}  // namespace
