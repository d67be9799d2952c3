#include <memory>
#include <string>
#include <vector>

#include "core/managers/LXBookmarkManager.h"
#include "core/ui/LXBarButtonItem.h"
#include "core/ui/LXModalNavigationController.h"
#include "core/ui/OrvikNoticeView.h"
#include "core/ui/UINavigationBar_additions.h"
#include "core/ui/UIViewController_AlertNavControl.h"
#include "core/ui/UIViewController_additions.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewTreeDump.h"
#include "platform/uikit/UIWindow.h"
#include "screens/LXBookmarkNameViewController.h"
#include "screens/LXMapLocationViewController.h"
#include "tests/screens/ScreensTestSupport.h"
#include "tests/support/PresentedSheets.h"
#include "tests/support/TestFiles.h"

namespace {

class BookmarkScreensTest : public ScreensTest {
protected:
    LXBookmarkManager& bookmarks() { return LXBookmarkManager::sharedManager(); }
    template <class T>
    T* presented() {
        return presentedSheetTop<T>(navigation());
    }
    // As the map screen's bookmarks item opens it: in a popover (a full-screen sheet on a phone)
    // with an opaque bar, the owner as its delegate.
    LXMapLocationViewController& openList() {
        auto container =
            std::make_shared<LXModalNavigationController>(std::make_shared<LXMapLocationViewController>(
                0, std::weak_ptr<LXMapLocationViewControllerDelegate>(sharedOwner())));
        configureColourSchemeWithTranslucency(container->navigationBar(), false);
        container->setModalPresentationStyle(UIModalPresentationStyle::Popover);
        presentViewController(owner(), container, true, true, nullptr);
        finishTransitions();
        auto* list = presented<LXMapLocationViewController>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    static std::vector<std::string> rowTitles(LXMapLocationViewController& list) {
        std::vector<std::string> titles;
        UITableView& table = *list.resultTableView();
        for (long row = 0; row < table.numberOfRowsInSection(0); ++row) {
            auto cell = table.cellForRowAtIndexPath({0, row});
            titles.push_back(cell ? cell->textLabel()->text() : "(not shown)");
        }
        return titles;
    }
    std::string bannerText(UIViewController& controller) {
        auto notice = currentNotice(controller);
        return notice ? notice->title() : "";
    }
};

// The naming screen in a modal navigation controller of its own, presented by `presenter`
// and sized as the info window sizes it.
std::shared_ptr<LXBookmarkNameViewController> presentNaming(UIViewController& presenter,
                                                            const std::string& name,
                                                            const std::string& latLng) {
    auto naming = std::make_shared<LXBookmarkNameViewController>(name, latLng, &presenter);
    auto container = std::make_shared<LXModalNavigationController>(naming);
    setSizeForModalPresentation(*naming, {320, 86});
    presentViewController(presenter, container, false, true, nullptr);
    return naming;
}

}  // namespace

TEST_F(BookmarkScreensTest, TheListIgnoresCaseInItsOrderAndSizesItsPopoverByRows) {
    LXMapLocationViewController empty(0, {});
    EXPECT_EQ(empty.preferredContentSize(), (CGSize{320, 176}));
    EXPECT_EQ(empty.title(), "Bookmarks");

    for (const char* title : {"beta", "Alpha", "gamma", "Home", "home"}) {
        bookmarks().addBookmarkWithTitle(title, "51.500000,-0.120000");
    }
    // Case-equal titles keep one order: the exact text breaks the tie.
    EXPECT_EQ(LXMapLocationViewController::orderedBookmarkKeys(),
              (std::vector<std::string>{"Alpha", "beta", "gamma", "Home", "home"}));
    EXPECT_EQ(empty.preferredContentSize(), (CGSize{320, 5 * 44 + 44}));

    LXMapLocationViewController& list = openList();
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Alpha", "beta", "gamma", "Home", "home"}));
    expectMatchesGolden(dumpViewTree(*list.view(), {.skipHidden = true}), testData() / "bookmark-list.txt");
}

TEST_F(BookmarkScreensTest, ASwipeDeletesTheChosenRowEvenAmongCaseEqualTitles) {
    for (const char* title : {"home", "Home", "Work"}) {
        bookmarks().addBookmarkWithTitle(title, "51.500000,-0.120000");
    }
    LXMapLocationViewController& list = openList();
    ASSERT_EQ(rowTitles(list), (std::vector<std::string>{"Home", "home", "Work"}));
    UITableView& table = *list.resultTableView();
    ASSERT_TRUE(table.simulateSwipeToDelete({0, 1}));
    ASSERT_TRUE(table.simulateCommitDelete({0, 1}));
    settle();
    EXPECT_EQ(rowTitles(list), (std::vector<std::string>{"Home", "Work"}));
    // The file holds the change at once.
    auto stored = LXBookmarkManager::parseBookmarks(readBytes(bookmarks().bookmarksPath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count("home"), 0u);
    EXPECT_EQ(stored->count("Home"), 1u);

    // A tap asks the screen that opened the list to show the bookmark.
    table.simulateTapRow({0, 1});
    settle();
    EXPECT_EQ(owner().calls, std::vector<std::string>{"showBookmark Work"});
}

TEST_F(BookmarkScreensTest, NamingRefusesOnlyATitleThatWouldBeStoredEmpty) {
    struct Case {
        const char* typed;
        bool stored;
    };
    const Case cases[] = {{"", false}, {"\x01\x02", false}, {"   ", true}, {"Ada's flat", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto naming = presentNaming(owner(), "", "51.508039,-0.128069");
        finishTransitions();
        naming->textField()->setText(c.typed);
        naming->add();
        finishTransitions();
        if (c.stored) {
            ASSERT_EQ(bookmarks().bookmarks().count(c.typed), 1u);
            EXPECT_EQ(bookmarks().bookmarks().at(c.typed), "51.508039,-0.128069");
            EXPECT_EQ(AnalyticsClient::sharedClient().events().back().name, "Bookmark Created");
            EXPECT_EQ(navigation().presentedViewController(), nullptr);
        } else {
            EXPECT_EQ(bannerText(*naming), "Please give the bookmark a name.");
            EXPECT_TRUE(bookmarks().bookmarks().empty());
            EXPECT_EQ(presented<LXBookmarkNameViewController>(), naming.get());
            navigation().dismissViewControllerAnimated(false);
            finishTransitions();
        }
    }
}

TEST_F(BookmarkScreensTest, NamingClosesItsPresentationOrGoesBack) {
    auto naming = presentNaming(owner(), "Strand", "51.5,-0.12");
    finishTransitions();
    auto* left = dynamic_cast<LXBarButtonItem*>(naming->navigationItem().leftBarButtonItem().get());
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->customButton()->currentTitle(), "×");
    EXPECT_EQ(naming->textField()->text(), "Strand");
    EXPECT_TRUE(naming->textField()->isFirstResponder());
    EXPECT_EQ(naming->textField()->frame().origin.y, naming->topLayoutGuide().length + 5);
    // The sheet keeps the width it was given and fits the field's height.
    EXPECT_EQ(naming->preferredContentSize(), (CGSize{320, CGRectGetMaxY(naming->textField()->frame()) + 5}));
    naming->dismiss();
    finishTransitions();
    EXPECT_EQ(navigation().presentedViewController(), nullptr);

    // Pushed onto another screen's stack it goes back instead.
    auto root = std::make_shared<UIViewController>();
    auto container = std::make_shared<LXModalNavigationController>(root);
    presentViewController(owner(), container, false, true, nullptr);
    finishTransitions();
    auto pushed = std::make_shared<LXBookmarkNameViewController>("", "51.5,-0.12", &owner());
    container->pushViewController(pushed, false);
    finishTransitions();
    auto* back = dynamic_cast<LXBarButtonItem*>(pushed->navigationItem().leftBarButtonItem().get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->customButton()->currentTitle(), "←");
    pushed->dismiss();
    finishTransitions();
    EXPECT_EQ(container->topViewController(), root.get());
    EXPECT_EQ(navigation().presentedViewController(), container.get());
}
