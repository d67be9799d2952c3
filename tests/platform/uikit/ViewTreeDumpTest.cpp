/*
 * Checks the view hierarchy dumps: the indented text form against a golden file and against inline
 * strings, the JSON form key by key, and the controller tree JSON. sampleTree builds one hierarchy
 * whose escaped text, hidden subtree, transform and fractional numbers exercise escaping,
 * filtering and rounding. The tests pass skipHidden and maxDepth options to the same dump calls to
 * see what is left out. formatDumpNumber and escapeDumpText are also tested directly under a
 * decimal comma locale, so golden output does not depend on the machine. The controller test
 * builds a window with a navigation stack and a presented sheet and checks that each controller
 * appears in exactly one place.
 */
#include <clocale>
#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WayfelTest.h"

namespace {

class ViewTreeDumpTest : public WayfelTest {};

// Reports its own class name and text, so the dumps show what a subclass returns from className
// and debugText ("LXMarkerView" and the quoted "pin 4") rather than the base view's values.
class MarkerView : public UIView {
public:
    std::string className() const override { return "LXMarkerView"; }
    std::string debugText() const override { return "pin 4"; }
};

// The tree of data/view_tree.txt: tags, text to escape, a hidden faded
// subtree, a transformed view, and numbers that need rounding.
std::shared_ptr<UIView> sampleTree() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    root->setBackgroundColor(UIColor::whiteColor());

    auto label = std::make_shared<UILabel>(CGRectMake(10, 20.5, 300, 21));
    label->setTag(3);
    label->setText("Say \"hi\" to C:\\tmp\nbye");
    root->addSubview(label);

    // The 0.333 height is the number that must round; the JSON form gives 0.33 for it.
    auto faded = std::make_shared<UIView>(CGRectMake(0, 100, 320, 0.333));
    faded->setTag(7);
    // Hidden and half transparent, and it has a child, so skipHidden must drop the whole subtree
    // and not only this view.
    faded->setHidden(true);
    faded->setAlpha(0.5);
    faded->addSubview(std::make_shared<UIView>(CGRectMake(1, 2, 3, 4)));
    root->addSubview(faded);

    auto marker = std::make_shared<MarkerView>();
    // With the 2x scale the dump shows the transformed frame. The centre is (-12.25+12, 30+12) =
    // (-0.25, 42) and the size becomes 48x48, so the origin is (-0.25-24, 42-24) = (-24.25, 18),
    // as the expected strings show.
    marker->setFrame(CGRectMake(-12.25, 30, 24, 24));
    marker->setTransform(CGAffineTransformMakeScale(2, 2));
    marker->setTag(-2);
    // It has no frame and alpha 0 but is not hidden, so it is dumped as frame=(0,0,0,0) alpha=0
    // even with skipHidden, which looks only at the hidden flag.
    auto invisible = std::make_shared<UIView>();
    invisible->setAlpha(0);
    marker->addSubview(invisible);
    root->addSubview(marker);
    return root;
}

TEST_F(ViewTreeDumpTest, TreeMatchesGoldenText) {
    expectMatchesGolden(dumpViewTree(*sampleTree()), testData() / "view_tree.txt");
}

TEST_F(ViewTreeDumpTest, OptionsLeaveOutHiddenSubtreesAndDeepLevels) {
    auto root = sampleTree();
    // Expected text uses two spaces of indent per level and shows a tag only when it is nonzero.
    // The label's quote, backslash and newline are written as escapes.
    EXPECT_EQ(dumpViewTree(*root, {.skipHidden = true}),
              "UIView frame=(0,0,320,480)\n"
              "  UILabel tag=3 frame=(10,20.5,300,21) \"Say \\\"hi\\\" to C:\\\\tmp\\nbye\"\n"
              "  LXMarkerView tag=-2 frame=(-24.25,18,48,48) \"pin 4\"\n"
              "    UIView frame=(0,0,0,0) alpha=0\n");
    // maxDepth counts levels below the root, so 0 keeps only the root line and 1 adds its direct
    // children.
    EXPECT_EQ(dumpViewTree(*root, {.maxDepth = 0}), "UIView frame=(0,0,320,480)\n");
    EXPECT_EQ(dumpViewTree(*root, {.skipHidden = true, .maxDepth = 1}),
              "UIView frame=(0,0,320,480)\n"
              "  UILabel tag=3 frame=(10,20.5,300,21) \"Say \\\"hi\\\" to C:\\\\tmp\\nbye\"\n"
              "  LXMarkerView tag=-2 frame=(-24.25,18,48,48) \"pin 4\"\n");
    // The root is shown even when hidden: the caller asked for it.
    root->setHidden(true);
    EXPECT_EQ(dumpViewTree(*root, {.skipHidden = true, .maxDepth = 0}),
              "UIView frame=(0,0,320,480) hidden\n");
}

TEST_F(ViewTreeDumpTest, NumbersAndTextAreWrittenTheSameInAnyLocale) {
    // A decimal comma locale must not leak into golden files.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    // If this locale is not installed the call fails and the cases run in the current locale.
    std::setlocale(LC_ALL, "de_DE.utf8");  // when installed
    struct Case {
        double value;
        const char* expected;
    };
    // Numbers are rounded to two decimals with trailing zeros dropped: 12.3456 gives "12.35" and
    // 0.999 gives "1". -0.001 rounds to "0" with no minus sign, and NaN and infinity are written
    // as fixed words.
    const Case cases[] = {
        {0, "0"},
        {100, "100"},
        {1.5, "1.5"},
        {-3.1, "-3.1"},
        {12.3456, "12.35"},
        {0.999, "1"},
        {-0.001, "0"},
        {1e-9, "0"},
        {1234567.891, "1234567.89"},
        {std::nan(""), "nan"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDumpNumber(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(escapeDumpText("a\"b\\c\nd\re\tf\x01g"), "a\\\"b\\\\c\\nd\\re\\tf\\u0001g");
    // Non-ASCII UTF-8 passes through unchanged.
    EXPECT_EQ(escapeDumpText("Straße → Kö"), "Straße → Kö");
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(ViewTreeDumpTest, JSONCarriesTheSameFactsWithEveryKey) {
    auto root = sampleTree();
    // Unlike the text dump, the JSON form writes every key on every view, using null, empty text
    // or zero where the text dump leaves a field out.
    nlohmann::json doc = viewTreeJSON(*root);
    EXPECT_EQ(doc["class"], "UIView");
    EXPECT_EQ(doc["tag"], 0);
    EXPECT_EQ(doc["frame"], nlohmann::json::parse("[0, 0, 320, 480]"));
    EXPECT_EQ(doc["text"], "");
    EXPECT_EQ(doc["hidden"], false);
    EXPECT_EQ(doc["alpha"], 1.0);
    EXPECT_EQ(doc["backgroundColor"], "#FFFFFFFF");
    ASSERT_EQ(doc["subviews"].size(), 3u);

    const auto& label = doc["subviews"][0];
    EXPECT_EQ(label["class"], "UILabel");
    EXPECT_EQ(label["tag"], 3);
    EXPECT_EQ(label["text"], "Say \"hi\" to C:\\tmp\nbye");
    // The label has no background colour set, so the key holds null rather than being absent.
    EXPECT_TRUE(label["backgroundColor"].is_null());
    EXPECT_TRUE(label["subviews"].is_array());

    const auto& faded = doc["subviews"][1];
    EXPECT_EQ(faded["hidden"], true);
    EXPECT_EQ(faded["alpha"], 0.5);
    // Same two decimal rounding as the text dump: 0.333 becomes 0.33.
    EXPECT_EQ(faded["frame"][3], 0.33);
    EXPECT_EQ(faded["subviews"].size(), 1u);

    EXPECT_EQ(doc["subviews"][2]["frame"], nlohmann::json::parse("[-24.25, 18, 48, 48]"));

    // The hidden faded view and its child drop out, leaving the label and the marker.
    EXPECT_EQ(viewTreeJSON(*root, {.skipHidden = true})["subviews"].size(), 2u);
    EXPECT_TRUE(viewTreeJSON(*root, {.maxDepth = 0})["subviews"].empty());

    // An image view names its image (none for a drawn one); other views and empty image views show null.
    EXPECT_TRUE(doc["image"].is_null());
    EXPECT_TRUE(label["image"].is_null());
    auto drawn = std::make_shared<UIImageView>(UIImage::imageWithColor(UIColor::redColor()));
    // An image made from a colour has no name, so the key is an empty string. An image view with
    // no image gives null like any other view.
    EXPECT_EQ(viewTreeJSON(*drawn)["image"], "");
    EXPECT_TRUE(viewTreeJSON(*std::make_shared<UIImageView>())["image"].is_null());
}

TEST_F(ViewTreeDumpTest, TextThatIsNotUTF8StillMakesAPrintableDocument) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    // Holds a lone 0xFF byte and a lead byte 0xC3 with no continuation byte, ahead of a valid
    // three byte sequence.
    label->setText(std::string("ok \xff\xc3 end \xe2\x82\xac"));
    nlohmann::json doc = viewTreeJSON(*label);
    std::string printed;
    EXPECT_NO_THROW(printed = doc.dump());
    // Each of the two bad bytes is replaced by the same three byte sequence and the valid sequence
    // after "end" is kept. As a result dump() sees only valid UTF-8 and does not throw.
    EXPECT_EQ(doc["text"], "ok \xEF\xBF\xBD\xEF\xBF\xBD end \xe2\x82\xac");
}

// Reports a custom class name, so its stack entry shows the subclass's name.
class MapController : public UIViewController {
public:
    std::string className() const override { return "LXMapViewController"; }
};

std::shared_ptr<UIViewController> titled(const std::string& title) {
    auto controller = std::make_shared<UIViewController>();
    controller->setTitle(title);
    return controller;
}

TEST_F(ViewTreeDumpTest, ControllerTreeShowsStackChildrenAndEachPresentationOnce) {
    auto map = std::make_shared<MapController>();
    map->setTitle("Map");
    // Map becomes the bottom of the navigation stack and Detail is pushed on top of it without
    // animation.
    auto navigation = std::make_shared<UINavigationController>(map);
    auto detail = titled("Detail");
    navigation->pushViewController(detail, false);
    auto root = titled("Root");
    // Containment order: add the child, put its view into the parent's view, then tell it the move
    // is done.
    root->addChildViewController(navigation);
    root->view()->addSubview(navigation->view());
    navigation->didMoveToParentViewController(root.get());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // Showing the window and presenting the sheet both finish on the loop, so the loop is drained
    // before each check.
    loop().runUntilIdle();

    auto sheet = titled("Settings");
    sheet->setModalPresentationStyle(UIModalPresentationStyle::FormSheet);
    detail->presentViewController(sheet, false);
    loop().runUntilIdle();
    ASSERT_EQ(detail->presentedViewController(), sheet.get());

    nlohmann::json doc = controllerTreeJSON(*root);
    EXPECT_EQ(doc["class"], "UIViewController");
    EXPECT_EQ(doc["title"], "Root");
    EXPECT_TRUE(doc["visible"].is_boolean());
    ASSERT_EQ(doc["children"].size(), 1u);
    // Only navigation controllers carry a viewControllers key; a plain controller has none.
    EXPECT_FALSE(doc.contains("viewControllers"));

    const auto& nav = doc["children"][0];
    EXPECT_EQ(nav["class"], "UINavigationController");
    ASSERT_EQ(nav["viewControllers"].size(), 2u);
    EXPECT_EQ(nav["viewControllers"][0]["class"], "LXMapViewController");
    EXPECT_EQ(nav["viewControllers"][0]["title"], "Map");
    EXPECT_EQ(nav["viewControllers"][1]["title"], "Detail");
    // Stack members appear only under viewControllers, so the navigation controller's children
    // list is empty.
    EXPECT_TRUE(nav["children"].empty()) << "the stack is not listed twice";
    EXPECT_TRUE(nav["presented"].is_null());
    EXPECT_TRUE(nav["viewControllers"][1]["presented"].is_null());

    // The sheet is listed once, under the root's presented key, even though
    // detail->presentedViewController() returns it. Detail and the navigation controller both show
    // null.
    EXPECT_EQ(doc["presented"]["title"], "Settings");
    EXPECT_EQ(doc["presented"]["presentationStyle"], "formSheet");
    // A controller that set no presentation style reports fullScreen.
    EXPECT_EQ(doc["presentationStyle"], "fullScreen");
    EXPECT_NO_THROW(doc.dump());
}

}  // namespace
