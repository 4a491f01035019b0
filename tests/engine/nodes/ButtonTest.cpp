/*
 * Drives a button with touches handed straight to the event dispatcher and checks which events
 * come out, whether a listener behind hears the touch, and what size the button takes. The fixture
 * puts the button into a running scene and appends its control events to a list in the order they
 * fire; a test sends touches and then compares that list, which grows until the test clears it.
 * The size test at the end sends no touches and runs without the fixture, so it clears the shared
 * frame cache itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "NodesTestSupport.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"

using engine::Button;
using engine::Control;
using engine::Director;
using engine::Size;
using engine::SpriteFrame;
using engine::SpriteFrameCache;
using engine::Vec2;

namespace {

// A running scene with a 100 x 60 button centred at (200, 300), so its
// bounds are x 150..250, y 270..330.
class ButtonTest : public nodes_test::ContentTest {
protected:
    // Both frames go into the cache before the button is created from their names; otherwise it
    // would have no pictures to take its 100 x 60 size from.
    void SetUp() override {
        ContentTest::SetUp();
        Director::getInstance()->reset();
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(100, 60)), "btn.png");
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(100, 60)), "btn-down.png");
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        button = Button::create("btn.png", "btn-down.png");
        button->setPosition(200, 300);
        // The mask lets through all the kinds the tests look for, from TOUCH_DOWN to TOUCH_CANCEL.
        // With a narrower one, an unexpected extra event could go unnoticed in the exact list
        // comparisons.
        button->addTargetWithActionForControlEvents([this](engine::Ref*, Control::EventType e) { events.push_back(e); },
                                                    0x1FF);
        scene->addChild(button);
        Director::getInstance()->step(1.f / 60);
    }
    // Undoes the set-up in reverse: the director is reset before the base fixture takes its
    // content away.
    void TearDown() override {
        Director::getInstance()->reset();
        ContentTest::TearDown();
    }
    static engine::EventDispatcher* dispatcher() { return Director::getInstance()->getEventDispatcher(); }
    // The move is sent even when both points are the same, so a tap in place also goes through the
    // drag step. Tests that tap in place therefore count one kind of event instead of comparing
    // the whole list.
    void tap(Vec2 from, Vec2 to) {
        dispatcher()->handleTouchBegin(from.x, from.y);
        dispatcher()->handleTouchMove(to.x, to.y);
        dispatcher()->handleTouchEnd(to.x, to.y);
    }
    int count(Control::EventType e) const { return int(std::count(events.begin(), events.end(), e)); }

    engine::Scene* scene = nullptr;
    Button* button = nullptr;
    std::vector<Control::EventType> events;
};

TEST_F(ButtonTest, TouchEndingInsideFiresTouchUpInsideOnce) {
    EXPECT_EQ(button->getContentSize(), Size(100, 60));
    button->setZoomScale(1.05f);
    // This point and the next lie near opposite corners but inside the bounds: 160 and 240 are
    // within 150..250, 280 and 320 within 270..330. The move is thus a drag inside, not an exit.
    dispatcher()->handleTouchBegin(160, 280);
    // Highlight, zoom and pressed picture come on together at the touch's beginning, and all three
    // are checked again after its end to have gone back.
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.05f);
    EXPECT_EQ(button->getShownRenderer(), button->getRendererClicked());
    dispatcher()->handleTouchMove(240, 320);
    dispatcher()->handleTouchEnd(240, 320);
    EXPECT_EQ(events, (std::vector<Control::EventType>{Control::TOUCH_DOWN, Control::DRAG_INSIDE,
                                                       Control::TOUCH_UP_INSIDE}));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.f);
    EXPECT_EQ(button->getShownRenderer(), button->getRendererNormal());
}

TEST_F(ButtonTest, TouchEndingOutsideFiresTouchUpOutside) {
    // The end at x 400 is 150 past the right edge at 250, so the move counts as an exit and the
    // release as outside.
    tap(Vec2(200, 300), Vec2(400, 300));
    EXPECT_EQ(events, (std::vector<Control::EventType>{Control::TOUCH_DOWN, Control::DRAG_EXIT,
                                                       Control::TOUCH_UP_OUTSIDE}));
    EXPECT_FALSE(button->isHighlighted());

    // A touch beginning outside is not the button's.
    events.clear();
    // It begins 50 left of the edge at x 150 and ends on the button's centre, yet nothing fires:
    // the button takes a touch at its beginning or not at all.
    tap(Vec2(100, 300), Vec2(200, 300));
    EXPECT_TRUE(events.empty());
}

TEST_F(ButtonTest, DisabledOrHiddenButtonsLetTouchesThrough) {
    int behind = 0;
    auto* back = engine::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true to claim it. The button is asked
    // before this listener, so a count of 0 means that the button swallowed the touch.
    back->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++behind, true; };
    dispatcher()->addEventListenerWithFixedPriority(back, 1);

    struct Case {
        const char* name;
        std::function<void()> change, restore;
    };
    engine::Node* holder = engine::Node::create();
    scene->addChild(holder);
    // Leaving the scene gives up the scene's reference, so the button is retained until the holder
    // has its own. Without this it could be destroyed between the two parents.
    button->retain();
    button->removeFromParent();
    holder->addChild(button);
    button->release();
    const std::vector<Case> cases = {
        {"disabled", [&] { button->setEnabled(false); }, [&] { button->setEnabled(true); }},
        {"hidden", [&] { button->setVisible(false); }, [&] { button->setVisible(true); }},
        {"hidden parent", [&] { holder->setVisible(false); }, [&] { holder->setVisible(true); }},
    };
    for (const Case& c : cases) {
        events.clear();
        behind = 0;
        // One reason at a time keeps the button from taking the touch, and it is undone before the
        // next case, so a failure points to the case named in the message.
        c.change();
        tap(Vec2(200, 300), Vec2(200, 300));
        EXPECT_TRUE(events.empty()) << c.name;
        EXPECT_EQ(behind, 1) << c.name;
        c.restore();
    }
    // Enabled and visible again: the button swallows the touch.
    events.clear();
    behind = 0;
    tap(Vec2(200, 300), Vec2(200, 300));
    EXPECT_EQ(count(Control::TOUCH_UP_INSIDE), 1);
    EXPECT_EQ(behind, 0);

    // Without swallowing, the touch goes on to the listener behind as well.
    button->setSwallowTouches(false);
    tap(Vec2(200, 300), Vec2(200, 300));
    // The list was not cleared, so this is the earlier release plus the new one, while the count
    // behind goes from 0 to 1.
    EXPECT_EQ(count(Control::TOUCH_UP_INSIDE), 2);
    EXPECT_EQ(behind, 1);
}

TEST_F(ButtonTest, ClickAndTouchListenersFollowTheTouch) {
    std::vector<Button::TouchEventType> touches;
    int clicks = 0;
    button->addTouchEventListener([&](engine::Ref*, Button::TouchEventType t) { touches.push_back(t); });
    button->addClickEventListener([&](engine::Ref* sender) {
        EXPECT_EQ(sender, button);
        ++clicks;
    });
    tap(Vec2(200, 300), Vec2(210, 300));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(touches, (std::vector<Button::TouchEventType>{Button::TouchEventType::BEGAN,
                                                            Button::TouchEventType::MOVED,
                                                            Button::TouchEventType::ENDED}));
    // Released at x 500, outside the button, the touch adds no click, and the touch listener gets
    // CANCELED where the control events have TOUCH_UP_OUTSIDE.
    touches.clear();
    tap(Vec2(200, 300), Vec2(500, 300));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(touches.back(), Button::TouchEventType::CANCELED);

    touches.clear();
    dispatcher()->handleTouchBegin(200, 300);
    dispatcher()->handleTouchCancel(200, 300);
    // A touch cancelled over the button looks the same to the touch listener as one released
    // outside; the control events tell them apart.
    EXPECT_EQ(touches.back(), Button::TouchEventType::CANCELED);
    EXPECT_EQ(events.back(), Control::TOUCH_CANCEL);
}

TEST_F(ButtonTest, HandlerMayRemoveTheButtonOrItsOwnRegistration) {
    int removedOnce = 0;
    const int id = button->addTargetWithActionForControlEvents(
        [&](engine::Ref*, Control::EventType) { ++removedOnce; }, Control::TOUCH_UP_INSIDE);
    // The TOUCH_DOWN handler takes away the TOUCH_UP_INSIDE one in the middle of a touch, so the
    // release of that same touch must no longer call it. The second tap below asks for the removal
    // again with an id already gone.
    button->addTargetWithActionForControlEvents(
        [&](engine::Ref*, Control::EventType) { button->removeTargetWithActionForControlEvents(id); },
        Control::TOUCH_DOWN);
    tap(Vec2(200, 300), Vec2(200, 300));
    EXPECT_EQ(removedOnce, 0);

    // A dialog that closes itself from its button's handler.
    bool closed = false;
    button->addTargetWithActionForControlEvents(
        [&](engine::Ref*, Control::EventType) {
            // The button leaves the scene while its own event is still being delivered, so
            // delivery must cope with losing the scene's reference halfway.
            button->removeFromParent();
            closed = true;
        },
        Control::TOUCH_UP_INSIDE);
    tap(Vec2(200, 300), Vec2(200, 300));
    EXPECT_TRUE(closed);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    Director::getInstance()->step(1.f / 60);
    // Nothing is expected of this touch except that it runs through, now that the button it would
    // have hit has left the scene.
    dispatcher()->handleTouchBegin(200, 300);
    dispatcher()->handleTouchEnd(200, 300);
}

TEST(ButtonSizeTest, SizeComesFromTheCallerThePictureOrTheTitle) {
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(Size(40, 20)), "size-btn.png");
    Button* button = Button::create("size-btn.png");
    button->setScale9Enabled(true);
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    button->setPreferredSize(Size(612, 172));
    EXPECT_EQ(button->getContentSize(), Size(612, 172));
    EXPECT_EQ(button->getRendererNormal()->getContentSize(), Size(612, 172));
    // The picture is stretched to the preferred size and centred in it: 612 / 2 = 306 and 172 / 2
    // = 86. The title goes to the same point and leaves the size alone.
    EXPECT_EQ(button->getRendererNormal()->getPosition(), Vec2(306, 86));
    button->setTitleText("Go");
    ASSERT_NE(button->getTitleLabel(), nullptr);
    EXPECT_EQ(button->getTitleLabel()->getPosition(), Vec2(306, 86));
    EXPECT_EQ(button->getContentSize(), Size(612, 172));

    Button* textOnly = Button::create();
    textOnly->setTitleFontSize(20);
    textOnly->setTitleText("ab");
    // A button of a title alone is the size of its text.
    EXPECT_EQ(textOnly->getContentSize(), textOnly->getTitleLabel()->getContentSize());
    // The comparison above would also hold if both sizes were zero; this one shows that the text
    // was really measured.
    EXPECT_GT(textOnly->getContentSize().width, 10.f);
    // The frame cache is shared by the whole process, so the frame must not stay for later tests.
    // The pool is cleared by hand because no frame is stepped here.
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::AutoreleasePool::getInstance().clear();
}

}  // namespace
