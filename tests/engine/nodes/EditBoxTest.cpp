// The edit box: a tap gives it the keyboard (one box at a time), typing adds
// at the end on one line, backspace takes whole characters, the done key and
// leaving the scene give the keyboard up, and the platform hears of each.
#include <gtest/gtest.h>

#include <vector>

#include "NodesTestSupport.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"

using engine::Director;
using engine::EditBox;

namespace {

class EditBoxTest : public nodes_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        Director::getInstance()->reset();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        for (float y : {1000.f, 600.f}) {
            EditBox* box = EditBox::create(engine::Size(400.f, 100.f), engine::Scale9Sprite::create());
            box->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
            box->setPosition(540.f, y);
            scene->addChild(box);
            boxes.push_back(box);
        }
        EditBox::setKeyboardHook([this](bool open) { keyboard.push_back(open); });
        Director::getInstance()->step(1.f / 60.f);
    }
    void TearDown() override {
        EditBox::setKeyboardHook(nullptr);
        Director::getInstance()->reset();
        ContentTest::TearDown();
    }
    static void tap(float x, float y) {
        Director::getInstance()->getEventDispatcher()->handleTouchBegin(x, y);
        Director::getInstance()->getEventDispatcher()->handleTouchEnd(x, y);
    }

    engine::Scene* scene = nullptr;
    std::vector<EditBox*> boxes;
    std::vector<bool> keyboard;
};

TEST_F(EditBoxTest, ATapGivesTheBoxTheKeyboardAndTypingGoesToTheEnd) {
    tap(540.f, 1000.f);
    ASSERT_EQ(EditBox::focused(), boxes[0]);
    EXPECT_EQ(keyboard, std::vector<bool>{true});
    boxes[0]->insertText("ab\nc");
    boxes[0]->insertText("王");
    EXPECT_EQ(boxes[0]->getText(), "abc王");
    EXPECT_EQ(boxes[0]->getLabel()->getString(), "abc王");
    boxes[0]->deleteBackward();  // the whole three-byte character
    EXPECT_EQ(boxes[0]->getText(), "abc");

    // The keyboard moves to the other box; the done key gives it up.
    tap(540.f, 600.f);
    EXPECT_EQ(EditBox::focused(), boxes[1]);
    boxes[1]->returnKey();
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false, true, false}));
    // A tap beside the boxes opens nothing.
    tap(100.f, 100.f);
    EXPECT_EQ(EditBox::focused(), nullptr);
}

TEST_F(EditBoxTest, TypingAWholeTextReplacesWhatTheBoxHeldAndEndsWithTheDoneKey) {
    boxes[1]->setText("old");
    boxes[1]->typeText("138 0000 支付");
    EXPECT_EQ(boxes[1]->getText(), "138 0000 支付");
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false}));
    EXPECT_EQ(EditBox::findIn(scene), boxes);
}

TEST_F(EditBoxTest, ABoxThatLeavesTheSceneGivesTheKeyboardUp) {
    boxes[0]->openKeyboard();
    boxes[0]->removeFromParent();
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(keyboard, (std::vector<bool>{true, false}));
}

}  // namespace
