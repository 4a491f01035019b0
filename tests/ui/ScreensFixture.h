// Helpers for the tests of the level select and the settings screens: a level
// scene to open them over, and touches aimed at nodes.
#pragma once

#include "level/LevelFlowFixture.h"

namespace level_test {

class ScreensTest : public LevelFlowTest {
protected:
    void SetUp() override {
        LevelFlowTest::SetUp();
        ASSERT_NE(play(), nullptr);
    }
    // A point of the node (in its own space) on the screen.
    static engine::Vec2 onScreen(const engine::Node* node, engine::Vec2 local) {
        return node->convertToWorldSpace(local);
    }
    static engine::Vec2 centreOf(const engine::Node* node) {
        const engine::Size& s = node->getContentSize();
        return onScreen(node, engine::Vec2(s.width / 2, s.height / 2));
    }
    static void press(engine::Vec2 at) { events()->handleTouchBegin(at.x, at.y); }
    static void moveTo(engine::Vec2 to) { events()->handleTouchMove(to.x, to.y); }
    static void release(engine::Vec2 at) { events()->handleTouchEnd(at.x, at.y); }
    static void tapAt(engine::Vec2 at) {
        press(at);
        release(at);
    }
    static void drag(engine::Vec2 from, engine::Vec2 to) {
        press(from);
        moveTo(to);
        release(to);
    }
};

}  // namespace level_test
