// The scroll and page views: drags that follow the finger and stop at the
// content's edges, swipes on either side of the turning threshold, page
// indices outside the pages, and the animated turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "NodesTestSupport.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PageView.h"

using engine::Director;
using engine::PageView;
using engine::ScrollView;
using engine::Size;
using engine::Vec2;

namespace {

class ScrollingTest : public nodes_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        Director::getInstance()->reset();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // Three 400 x 300 pages, 100 apart, with the view's corner at (100, 200).
        pages = PageView::create();
        pages->setContentSize(Size(400.f, 300.f));
        pages->setItemsMargin(100.f);
        pages->setPosition(100.f, 200.f);
        for (int i = 0; i < 3; ++i) pages->addPage(engine::Node::create());
        // The listener stores the index as it stands when the event arrives, so turns holds the
        // pages in the order they were reached.
        pages->addEventListener([this](engine::Ref*, PageView::EventType) { turns.push_back(pages->getCurrentPageIndex()); });
        scene->addChild(pages);
        frames(1);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        ContentTest::TearDown();
    }
    static engine::EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(1.f / 60.f);
    }
    // A whole gesture between two frames: one move and the release, with no step of the director
    // in between.
    static void drag(Vec2 from, Vec2 to) {
        dispatcher()->handleTouchBegin(from.x, from.y);
        dispatcher()->handleTouchMove(to.x, to.y);
        dispatcher()->handleTouchEnd(to.x, to.y);
    }
    // Zero on the first page and more negative further on: page 1 is at -500, page 2 at -1000.
    float offset() const { return pages->getInnerContainerPosition().x; }

    engine::Scene* scene = nullptr;
    PageView* pages = nullptr;
    std::vector<int> turns;
};

TEST_F(ScrollingTest, PagesStandSideBySideAtTheViewsSize) {
    // Three pages of 400 and two margins of 100 make 1400, and each page starts 500 after the one
    // before.
    EXPECT_EQ(pages->getInnerContainerSize(), Size(1400.f, 300.f));
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pages->getPage(i)->getContentSize(), Size(400.f, 300.f));
        EXPECT_EQ(pages->getPage(i)->getPosition(), Vec2(500.f * float(i), 0.f));
    }
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_EQ(pages->getCustomScrollThreshold(), 100.f);
}

TEST_F(ScrollingTest, ASwipeTurnsOnlyPastTheThreshold) {
    // The moves lie just under and just over the threshold of 100 in both directions. The last two
    // cases pull beyond the first and the last page, where there is nothing to turn to.
    struct Case {
        int from;
        float moved;  // along x, negative to the left
        int page;
    } cases[] = {
        {0, -99.f, 0}, {0, -101.f, 1}, {1, 101.f, 0}, {1, 99.f, 1}, {0, 150.f, 0}, {2, -150.f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " moved " << c.moved);
        pages->setCurrentPageIndex(c.from);
        turns.clear();
        const Vec2 start(300.f, 350.f);
        dispatcher()->handleTouchBegin(start.x, start.y);
        // The finger also moves 40 up, which must not affect the horizontal offset. For {2, -150}
        // the pages would go to -1150, but the edge holds them at -1000.
        dispatcher()->handleTouchMove(start.x + c.moved, start.y + 40.f);
        // The pages follow the finger, within the content's edges.
        EXPECT_FLOAT_EQ(offset(), std::clamp(-500.f * float(c.from) + c.moved, -1000.f, 0.f));
        dispatcher()->handleTouchEnd(start.x + c.moved, start.y + 40.f);
        // The index changes with the release itself, before any frame has run; only the offset
        // needs the frames below to arrive.
        EXPECT_EQ(pages->getCurrentPageIndex(), c.page);
        // One event for a turn, and none when the pages merely spring back.
        EXPECT_EQ(turns, c.page != c.from ? std::vector<int>{c.page} : std::vector<int>{});
        frames(30);
        EXPECT_FLOAT_EQ(offset(), -500.f * float(c.page));
    }
}

TEST_F(ScrollingTest, ATouchOutsideTheViewMovesNothing) {
    // The view covers x 100 to 500 and y 200 to 500. The first drag starts 10 to its left and the
    // second 10 above it, and both are long enough to turn a page had they started inside.
    drag(Vec2(90.f, 350.f), Vec2(-200.f, 350.f));
    drag(Vec2(300.f, 510.f), Vec2(0.f, 510.f));
    frames(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(offset(), 0.f);
    // The next drag starts inside the view, so only its being hidden keeps the page where it is.
    pages->setVisible(false);
    drag(Vec2(300.f, 350.f), Vec2(0.f, 350.f));
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
}

TEST_F(ScrollingTest, PagesAskedForOutsideTheRangeStayOnTheFirstOrLast) {
    for (int asked : {-1, 3, 99, -50}) {
        SCOPED_TRACE(asked);
        // Starting from the middle page makes each request a real change, whether it ends on page
        // 0 or page 2, so exactly one event is expected.
        pages->setCurrentPageIndex(1);
        turns.clear();
        pages->scrollToPage(asked);
        const int expected = asked < 0 ? 0 : 2;
        EXPECT_EQ(pages->getCurrentPageIndex(), expected);
        EXPECT_EQ(turns, std::vector<int>{expected});
        frames(30);
        EXPECT_FLOAT_EQ(offset(), -500.f * float(expected));
        // The view already stands on the expected page, so the same outside index given to the
        // direct setter must leave it there, with no frame needed.
        pages->setCurrentPageIndex(asked);
        EXPECT_EQ(pages->getCurrentPageIndex(), expected);
        EXPECT_FLOAT_EQ(offset(), -500.f * float(expected));
    }
}

TEST_F(ScrollingTest, ATurnIsAnimatedAndTurnsAskedInQuickSuccessionAddUp) {
    pages->scrollToPage(1);
    EXPECT_TRUE(pages->isAutoScrolling());
    frames(9);  // half the turn: well on the way, not there yet
    EXPECT_LT(offset(), -250.f);
    EXPECT_GT(offset(), -500.f);
    // Together 18 frames, or 0.3 seconds, complete the turn, so the 30 frames used by the other
    // tests leave some to spare.
    frames(9);
    EXPECT_FLOAT_EQ(offset(), -500.f);
    EXPECT_FALSE(pages->isAutoScrolling());

    pages->setCurrentPageIndex(0);
    turns.clear();
    pages->scrollToPage(pages->getCurrentPageIndex() + 1);
    frames(3);
    // The index already names the page being turned to, so this asks for page 2 after only three
    // frames of the first turn. Were it updated on arrival, page 1 would be asked for twice.
    pages->scrollToPage(pages->getCurrentPageIndex() + 1);
    EXPECT_EQ(turns, (std::vector<int>{1, 2}));
    frames(30);
    EXPECT_FLOAT_EQ(offset(), -1000.f);
    // A finger that lands during a turn stops it where it is.
    pages->scrollToPage(0);
    frames(3);
    const float held = offset();
    dispatcher()->handleTouchBegin(300.f, 350.f);
    frames(30);
    EXPECT_FLOAT_EQ(offset(), held);
    dispatcher()->handleTouchEnd(300.f, 350.f);
}

TEST_F(ScrollingTest, AVerticalScrollViewDragsBetweenItsTopAndBottom) {
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(200.f, 100.f));
    view->setInnerContainerSize(Size(50.f, 400.f));  // never narrower than the view
    EXPECT_EQ(view->getInnerContainerSize(), Size(200.f, 400.f));
    view->jumpToTop();
    // The position is that of the container's lower-left corner, so showing the top of 400 in a
    // view of 100 puts it at 100 - 400 = -300. The bottom is shown at 0.
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.f, -300.f));
    view->setPosition(600.f, 600.f);
    scene->addChild(view);
    frames(1);
    drag(Vec2(650.f, 650.f), Vec2(500.f, 750.f));  // x is not its direction
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.f, -200.f));
    // The upward drag of 390 from -200 would reach 190 and stops at 0; the downward one of 690
    // then stops at -300.
    drag(Vec2(650.f, 610.f), Vec2(650.f, 1000.f));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.f, 0.f));
    drag(Vec2(650.f, 690.f), Vec2(650.f, 0.f));
    EXPECT_EQ(view->getInnerContainerPosition(), Vec2(0.f, -300.f));
}

}  // namespace
