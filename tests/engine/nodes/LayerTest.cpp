/*
 * Checks that a colour or gradient layer created without a size fills the director's visible area,
 * and that a clipping node passes its running state on to its stencil. Both tests start from a
 * director that the fixture has reset and given a frame and a design resolution. The stencil test
 * also needs a running scene and a first step, because it watches nodes start, tick and stop.
 */
#include <gtest/gtest.h>

#include "NodesTestSupport.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/LayerColor.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using engine::Color3B;
using engine::Color4B;
using engine::Director;
using engine::Size;

namespace {

class LayerTest : public nodes_test::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        Director::getInstance()->reset();
        Director::getInstance()->setFrameSize(540, 1169);
        // The frame is half the design size on both axes (540 x 2 = 1080, 1169 x 2 = 2338), so the
        // two share one aspect ratio.
        Director::getInstance()->setDesignResolutionSize(1080, 2338, engine::ResolutionPolicy::FIXED_HEIGHT);
    }
    void TearDown() override {
        Director::getInstance()->reset();
        ContentTest::TearDown();
    }
};

TEST_F(LayerTest, ColourLayerWithoutSizeCoversTheVisibleScreen) {
    engine::LayerColor* dim = engine::LayerColor::create(Color4B(0, 0, 0, 230));
    ASSERT_NE(dim, nullptr);
    EXPECT_EQ(dim->getContentSize(), Director::getInstance()->getVisibleSize());
    EXPECT_EQ(dim->getColor(), Color3B::BLACK);
    EXPECT_EQ(dim->getOpacity(), 230);
    // Its position is its lower-left corner whatever the anchor.
    dim->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    dim->setPosition(10, 20);
    EXPECT_EQ(dim->getBoundingBox().origin, engine::Vec2(10, 20));

    engine::LayerGradient* gradient = engine::LayerGradient::create(Color4B(9, 7, 38, 255), Color4B(29, 27, 49, 255));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getContentSize(), Director::getInstance()->getVisibleSize());
    EXPECT_EQ(gradient->getStartColor(), Color3B(9, 7, 38));
    EXPECT_EQ(gradient->getEndColor(), Color3B(29, 27, 49));
}

TEST_F(LayerTest, StencilRunsWhileTheClippingNodeRuns) {
    engine::Scene* scene = engine::Scene::create();
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->step(1.f / 60);

    // The test's own reference keeps this node valid for the checks made after setStencil() has
    // replaced it.
    engine::RefPtr<engine::Node> stencil(engine::Node::create());
    int ticks = 0;
    stencil->schedule([&](float) { ++ticks; }, "tick");
    engine::ClippingNode* clip = engine::ClippingNode::create(stencil.get());
    clip->setAlphaThreshold(0.1f);
    EXPECT_FALSE(stencil->isRunning());

    scene->addChild(clip);
    EXPECT_TRUE(stencil->isRunning());
    Director::getInstance()->step(1.f / 60);
    // One tick exactly: the callback was scheduled after the first step, and the stencil ran only
    // during the second.
    EXPECT_EQ(ticks, 1);

    // A stencil swapped in while running starts running; the old one stops.
    engine::Node* other = engine::Node::create();
    clip->setStencil(other);
    EXPECT_FALSE(stencil->isRunning());
    EXPECT_TRUE(other->isRunning());

    clip->removeFromParent();
    EXPECT_FALSE(other->isRunning());
}

}  // namespace
