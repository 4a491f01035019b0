// The level select: pages of nine with the reached, the newest and the locked
// levels, the page label, tile touches (a tap opens the level, a drag off or a
// swipe opens nothing, a locked tile ignores touches), the arrows with their
// repeat while held, and the page the window opens on.
#include "ui/ScreensFixture.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "ui/LevelSelectLayer.h"
#include "ui/StartLayer.h"

namespace level_test {
namespace {

// Opens the level select in a headless scene, drives it with simulated touches, scrolls and direct
// handler calls, and checks the page, tiles and dialogs that result. The cases that look at pages
// or tiles build the window with open(), which sets the player's progress and last level first.
// Levels and pages are counted from 0 in the code, while tile numbers and the page label count
// from 1.
class LevelSelectTest : public ScreensTest {
protected:
    // One levelPass() call per reached level: with reached = 4, levels 0 to 3 are passed and level
    // 4 is the newest open one. Both settings come before create(), since the window picks its
    // first page from the last level played. The closing sounds() call throws away what opening
    // has played, so a test counts only its own clicks.
    LevelSelectLayer* open(int levelCount, int reached, int lastPlayed = 0) {
        for (int i = 0; i < reached; ++i) AssistantUtils::levelPass();
        AssistantUtils::setPlayLevel(lastPlayed);
        LevelSelectLayer* layer = LevelSelectLayer::create(levelCount);
        EXPECT_NE(layer, nullptr);
        scene->addChild(layer);
        frames(1);
        sounds();
        return layer;
    }
    // A null tile, or a node that is no sprite, counts as not showing the frame, because the cast
    // then gives null.
    static bool shows(engine::Node* tile, const char* frame) {
        auto* sprite = dynamic_cast<engine::Sprite*>(tile);
        return sprite && sprite->getSpriteFrame() == engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    }
    // Looks at the tile's direct children only, not deeper.
    static bool hasLight(engine::Node* tile) {
        for (engine::Node* child : tile->getChildren())
            if (shows(child, "window-level-light.png")) return true;
        return false;
    }
    // The first label among the tile's direct children is taken as its number; a tile without one
    // gives an empty string.
    static std::string number(engine::Node* tile) {
        for (engine::Node* child : tile->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) return label->getString();
        return "";
    }
    // The 30 frames, half a second, let the scroll come to rest before the caller reads the page
    // label.
    void turnTo(LevelSelectLayer* layer, int page) {
        layer->pageView()->scrollToPage(page);
        frames(30);
    }
};

// 20 levels at nine a page make 9 + 9 + 2 tiles. The last page's label still names the full range,
// 19 - 27, though there is no tile beyond level 19.
TEST_F(LevelSelectTest, TwentyLevelsFillThreePagesTheLastWithTwoTiles) {
    LevelSelectLayer* layer = open(20, 4);
    engine::PageView* pages = layer->pageView();
    ASSERT_EQ(pages->getPageCount(), 3u);
    EXPECT_EQ(pages->getPage(0)->getChildrenCount(), 9u);
    EXPECT_EQ(pages->getPage(2)->getChildrenCount(), 2u);
    EXPECT_EQ(layer->pageLabel()->getString(), "1 - 9");
    turnTo(layer, 2);
    EXPECT_EQ(layer->pageLabel()->getString(), "19 - 27");
    EXPECT_EQ(number(layer->tile(18)), "19");
    EXPECT_EQ(number(layer->tile(19)), "20");
    EXPECT_EQ(layer->tile(20), nullptr);
    // Four passes leave levels 0 to 4 with the open picture and 5 to 19 with the locked one; the
    // light belongs to level 4 alone.
    for (int level = 0; level < 20; ++level) {
        SCOPED_TRACE(level);
        engine::Node* tile = layer->tile(level);
        EXPECT_TRUE(shows(tile, level <= 4 ? "window-level-2.png" : "window-level-1.png"));
        EXPECT_EQ(hasLight(tile), level == 4);
    }
}

TEST_F(LevelSelectTest, TilesTouchThePagesEdgesInThreeRowsOfThree) {
    LevelSelectLayer* layer = open(9, 0);
    const engine::Size page = layer->pageView()->getContentSize();
    ASSERT_EQ(page, engine::Size(874.f, 894.f));
    const engine::Size tile = layer->tile(0)->getContentSize();
    // Slots run row by row: slot % 3 picks the column, slot / 3 the row. Slot 5 is column 2, row
    // 1, so it touches the right edge at half height, y = 447. As y grows upwards, the first row
    // has the largest y.
    const float xs[] = {tile.width / 2, page.width / 2, page.width - tile.width / 2};
    const float ys[] = {page.height - tile.height / 2, page.height / 2, tile.height / 2};
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(layer->tile(slot)->getPosition(), engine::Vec2(xs[slot % 3], ys[slot / 3])) << "slot " << slot;
    // The page view stands centred on the level box, 249 above its bottom.
    EXPECT_EQ(layer->pageView()->getPosition(), engine::Vec2(63.f, 249.f));
}

TEST_F(LevelSelectTest, ATapOnAReachedTileOpensItsLevelAndOtherTouchesOpenNothing) {
    // With one pass, level 0 is passed, level 1 is the newest and level 2 is the first locked one.
    LevelSelectLayer* layer = open(20, 1);
    engine::Node* reached = layer->tile(0);
    engine::Node* locked = layer->tile(2);

    // Dragged off the tile (along the tiles' column, so the pages stay) and released outside.
    press(centreOf(reached));
    EXPECT_FLOAT_EQ(reached->getScale(), 0.95f);
    moveTo(centreOf(reached) + engine::Vec2(0.f, -300.f));
    release(centreOf(reached) + engine::Vec2(0.f, -300.f));
    EXPECT_FLOAT_EQ(reached->getScale(), 1.f);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelSelectLayer"});

    // A locked tile ignores the touch.
    press(centreOf(locked));
    EXPECT_FLOAT_EQ(locked->getScale(), 1.f);
    release(centreOf(locked));
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelSelectLayer"});

    // A swipe that starts on a tile turns the page and opens nothing.
    drag(centreOf(reached), centreOf(reached) + engine::Vec2(-400.f, 0.f));
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"LevelSelectLayer"});
    // This covers the drag off, the locked tile and the swipe together, since the sounds were last
    // emptied in open().
    EXPECT_EQ(count(sounds(), "click"), 0);
    // The swipe left page 1 showing; page 0 has to be back before the tap, or the tile would not
    // be under the point touched.
    turnTo(layer, 0);

    tapAt(centreOf(reached));
    EXPECT_FLOAT_EQ(reached->getScale(), 1.f);
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"LevelSelectLayer", "StartLayer"}));
    EXPECT_EQ(top<StartLayer>()->level(), 0);
    EXPECT_EQ(count(sounds(), "click"), 1);
}

TEST_F(LevelSelectTest, AnArrowHeldFor1_35sStepsFourPagesAndItsReleaseNone) {
    // 616 levels make 69 pages, so the four steps cannot run into the last page and hide a wrong
    // count.
    LevelSelectLayer* layer = open(616, 0);
    const engine::Vec2 next = centreOf(layer->nextArrow());
    press(next);
    frames(81);  // 1.35 s: steps at 1.0, 1.1, 1.2 and 1.3 s
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 4);
    // Page 4 begins at level 4 * 9 + 1 = 37.
    EXPECT_EQ(layer->pageLabel()->getString(), "37 - 45");
    release(next);
    frames(30);
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 4);
    EXPECT_FALSE(layer->nextArrow()->isScheduled(LevelSelectLayer::kAutoDoKey));

    // A quick tap steps once, with a click; sliding off stops the repeat.
    tapAt(centreOf(layer->previousArrow()));
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 3);
    // The one click since open() is the tap's own: neither the held steps nor the release after
    // them made a sound.
    EXPECT_EQ(count(sounds(), "click"), 1);
    press(next);
    moveTo(next + engine::Vec2(0.f, 300.f));
    release(next + engine::Vec2(0.f, 300.f));
    // 90 frames are 1.5 s, longer than the 1.0 s before the first repeat, so a repeat still
    // running would have turned the page by now.
    frames(90);
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 3);
}

TEST_F(LevelSelectTest, ArrowsPastTheEndsStayOnAValidPage) {
    LevelSelectLayer* layer = open(20, 0);
    EXPECT_TRUE(layer->invokeHandler("preBtnTouchUpInside"));
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 0);
    // Four calls without a frame between them, on three pages: the surplus calls must stop at
    // index 2 even while the scroll is under way.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(layer->invokeHandler("nextBtnTouchUpInside"));
    frames(30);
    EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), 2);
    EXPECT_EQ(layer->pageLabel()->getString(), "19 - 27");
}

// The page is the last level divided by nine: 8 gives 0, 9 gives 1, 19 gives 2. 500 would give 55
// and is held at the last page, 2.
TEST_F(LevelSelectTest, TheWindowOpensOnThePageOfTheLastLevelPlayed) {
    struct Case {
        int lastPlayed;
        int page;
        const char* label;
    } cases[] = {{0, 0, "1 - 9"}, {8, 0, "1 - 9"}, {9, 1, "10 - 18"}, {19, 2, "19 - 27"}, {500, 2, "19 - 27"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastPlayed);
        LevelSelectLayer* layer = open(20, 0, c.lastPlayed);
        EXPECT_EQ(layer->pageView()->getCurrentPageIndex(), c.page);
        EXPECT_EQ(layer->pageLabel()->getString(), c.label);
        // Each round opens a new window, so the old one has to leave the scene first.
        layer->removeFromParent();
    }
}

TEST_F(LevelSelectTest, TheLevelStartWindowsBackButtonOpensTheLevelSelectOverIt) {
    StartLayer* start = StartLayer::create(0);
    ASSERT_NE(start, nullptr);
    scene->addChild(start);
    frames(1);
    ASSERT_TRUE(start->invokeHandler("backBtnTouchUpInside"));
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"StartLayer", "LevelSelectLayer"}));
    // The level select is a child of the start window, not of the scene, which puts it on top of
    // that window.
    EXPECT_EQ(top<LevelSelectLayer>()->getParent(), start);
}

}  // namespace
}  // namespace level_test
