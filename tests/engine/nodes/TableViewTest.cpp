// The table view: cells filled from the top, only the cells over the view in
// the list, free cells handed back for reuse, and a long list scrolled from one
// end to the other with a bounded number of cell nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "NodesTestSupport.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TableView.h"

using engine::Director;
using engine::Size;
using engine::TableView;
using engine::TableViewCell;
using engine::Vec2;

namespace {

// Rows of 100 (every fifth one 150 tall) in a 300 x 320 view at (50, 60).
class TableViewTest : public nodes_test::ContentTest, public engine::TableViewDataSource {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        Director::getInstance()->reset();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        ContentTest::TearDown();
    }
    void open(std::size_t rows) {
        count = rows;
        table = TableView::create(this, Size(300.f, 320.f));
        ASSERT_NE(table, nullptr);
        table->setPosition(50.f, 60.f);
        scene->addChild(table);
        table->reloadData();
        frames(1);
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(1.f / 60.f);
    }
    static float heightOf(std::size_t idx) { return idx % 5 == 4 ? 150.f : 100.f; }

    Size tableCellSizeForIndex(TableView*, std::size_t idx) override { return Size(300.f, heightOf(idx)); }
    TableViewCell* tableCellAtIndex(TableView* view, std::size_t idx) override {
        asked.push_back(idx);
        TableViewCell* cell = view->dequeueCell();
        if (cell == nullptr) {
            cell = TableViewCell::create();
            made.insert(cell);
        }
        cell->setContentSize(tableCellSizeForIndex(view, idx));
        return cell;
    }
    std::size_t numberOfCellsInTableView(TableView*) override { return count; }

    std::vector<long> shownIndices() const {
        std::vector<long> out;
        for (const TableViewCell* cell : table->visibleCells()) out.push_back(cell->getIdx());
        return out;
    }
    // Where the cell's top edge is on the screen.
    static float screenTop(const TableViewCell* cell) {
        return cell->convertToWorldSpace(Vec2(0.f, cell->getContentSize().height)).y;
    }

    engine::Scene* scene = nullptr;
    TableView* table = nullptr;
    std::size_t count = 0;
    std::vector<std::size_t> asked;
    std::set<const TableViewCell*> made;
};

TEST_F(TableViewTest, ShortListsStandAtTheTopAndLongOnesShowOnlyWhatTheViewCovers) {
    open(2);
    EXPECT_EQ(shownIndices(), (std::vector<long>{0, 1}));
    // The view's top edge is at 60 + 320 = 380: cell 0 right under it, cell 1 under cell 0.
    EXPECT_FLOAT_EQ(screenTop(table->cellAtIndex(0)), 380.f);
    EXPECT_FLOAT_EQ(screenTop(table->cellAtIndex(1)), 280.f);

    open(0);
    EXPECT_TRUE(table->visibleCells().empty());
    EXPECT_TRUE(table->getInnerContainer()->getChildren().empty());

    // Rows 0..3 take 400, so a 320 view shows 0..3 at the top (3 partly).
    open(12);
    EXPECT_EQ(shownIndices(), (std::vector<long>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(4), nullptr);
    // Scrolled down by exactly 400: rows 4 (150) and 5, 6 fill 0..350 of the view's 320.
    const Vec2 top = table->getInnerContainerPosition();
    table->setInnerContainerPosition(top + Vec2(0.f, 400.f));
    frames(1);
    EXPECT_EQ(shownIndices(), (std::vector<long>{4, 5, 6}));
    EXPECT_FLOAT_EQ(screenTop(table->cellAtIndex(4)), 380.f);
    EXPECT_EQ(table->queuedCellCount(), 1u) << "four cells left, three came back into use";
}

TEST_F(TableViewTest, ThousandRowsScrollThroughWithAFewCellNodes) {
    open(1000);
    const Vec2 top = table->getInnerContainerPosition();
    const float travel = -top.y;
    ASSERT_GT(travel, 100000.f);
    engine::EventDispatcher* touches = Director::getInstance()->getEventDispatcher();
    // A finger drags the list up 73 units a step, then the rest goes by jumps.
    touches->handleTouchBegin(200.f, 100.f);
    float y = 100.f;
    std::size_t mostInContainer = 0;
    for (int step = 0; step < 40; ++step) {
        y += 73.f;
        if (y > 370.f) {
            touches->handleTouchEnd(200.f, y);
            y = 100.f;
            touches->handleTouchBegin(200.f, y);
        }
        touches->handleTouchMove(200.f, y);
        frames(1);
        mostInContainer = std::max(mostInContainer, table->getInnerContainer()->getChildren().size());
    }
    touches->handleTouchEnd(200.f, y);
    for (float at = table->getInnerContainerPosition().y; at < 0.f; at += 97.f) {
        table->setInnerContainerPosition(Vec2(0.f, at));
        frames(1);
        mostInContainer = std::max(mostInContainer, table->getInnerContainer()->getChildren().size());
        // Every shown cell lies over the view, and they follow each other without a gap.
        const auto& cells = table->visibleCells();
        ASSERT_FALSE(cells.empty());
        for (std::size_t i = 1; i < cells.size(); ++i) {
            ASSERT_EQ(cells[i]->getIdx(), cells[i - 1]->getIdx() + 1);
            ASSERT_FLOAT_EQ(screenTop(cells[i]), screenTop(cells[i - 1]) - heightOf(std::size_t(cells[i - 1]->getIdx())));
        }
        ASSERT_GT(screenTop(cells.front()), 60.f);
        ASSERT_LT(screenTop(cells.back()) - heightOf(std::size_t(cells.back()->getIdx())), 380.f);
    }
    table->setInnerContainerPosition(Vec2(0.f, 0.f));
    frames(1);
    EXPECT_EQ(table->visibleCells().back()->getIdx(), 999);
    EXPECT_FLOAT_EQ(screenTop(table->visibleCells().back()) - heightOf(999), 60.f) << "the last row ends at the bottom";
    EXPECT_LE(mostInContainer, 5u);
    EXPECT_LE(made.size(), 5u) << "cells are reused, not made anew";
    // Scrolling one way, every row is built once: a cell that stays is not built again.
    EXPECT_EQ(asked.size(), 1000u);
    EXPECT_EQ(std::set<std::size_t>(asked.begin(), asked.end()).size(), 1000u);
}

}  // namespace
