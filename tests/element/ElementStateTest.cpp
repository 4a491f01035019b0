// The multiplier badge, frame animations and their release, the element's own
// generator, start timers, and what leaves with a removed element.
#include "ElementFixture.h"

#include "engine/animation/AnimationCache.h"
#include "engine/base/Ref.h"
#include "engine/nodes/Label.h"

using elementtest::ElementFixture;

namespace {

// Looks the badge up by name on each call, so the answer is what hangs on the element now, and
// null when there is none.
engine::Label* badgeOf(const GameElement* element) {
    return element->getChildByName<engine::Label*>(GameElement::kMultipleMarkName);
}

}  // namespace

// The count is the number of extra times, so the badge shows one more than was set. Fish of status
// 0 and 6 can carry it; for the other pieces tried here the setter leaves the count at 0.
TEST_F(ElementFixture, OnlyPlainAndRingedFishShowTheirMultiplier) {
    GameElement* fish = make(FishRed, 0);
    fish->setMultiple(2);
    EXPECT_EQ(fish->getMultiple(), 2);
    engine::Label* badge = badgeOf(fish);
    ASSERT_NE(badge, nullptr);
    // Set to 2, shown as 3.
    EXPECT_EQ(badge->getString(), "3");
    EXPECT_EQ(badge->getBMFontFilePath(), "word4.fnt");
    EXPECT_FLOAT_EQ(badge->getBMFontSize(), 40.f);
    EXPECT_EQ(badge->getAnchorPoint(), engine::Vec2(1.f, 0.5f));
    // The place follows the size of the fish: at 120 x 120 it is x = 111.6 and y = 21.6. The
    // anchor is the middle of the right edge, so a longer number grows to the left and stays on
    // the fish.
    EXPECT_FLOAT_EQ(badge->getPositionX(), fish->getContentSize().width * 0.93f);
    EXPECT_FLOAT_EQ(badge->getPositionY(), fish->getContentSize().height * 0.18f);
    fish->setMultiple(4);
    // A new count changes the text of the badge that is there and makes no second one.
    EXPECT_EQ(badgeOf(fish), badge);
    EXPECT_EQ(badge->getString(), "5");
    fish->setMultiple(0);
    // A count of 0 takes the badge away and does not show a 1.
    EXPECT_EQ(badgeOf(fish), nullptr);

    GameElement* ringed = make(FishBlue, 6);
    ringed->setMultiple(1);
    ASSERT_NE(badgeOf(ringed), nullptr);
    EXPECT_EQ(badgeOf(ringed)->getString(), "2");

    GameElement* line = make(FishRed, 1);
    line->setMultiple(1);
    // The refused value is not stored either, so the count cannot turn up later without its badge.
    EXPECT_EQ(line->getMultiple(), 0);
    EXPECT_EQ(badgeOf(line), nullptr);

    GameElement* snail = make(Snail, 0);
    snail->setMultiple(3);
    EXPECT_EQ(snail->getMultiple(), 0);
    EXPECT_EQ(badgeOf(snail), nullptr);
}

// A rebuild discards the visuals, so the badge has to be put back from the stored count: 2 gives
// the text 3 again.
TEST_F(ElementFixture, ARebuiltFishKeepsItsBadgeOnlyWhereItMayCarryOne) {
    GameElement* fish = make(FishGreen, 0);
    fish->setMultiple(2);
    fish->setElementStatus(0, false, 0);
    ASSERT_NE(badgeOf(fish), nullptr);
    EXPECT_EQ(badgeOf(fish)->getString(), "3");
    fish->setElementStatus(7, true, 0);
    // Status 7 cannot carry a badge, so the count goes to 0 together with it.
    EXPECT_EQ(fish->getMultiple(), 0);
    EXPECT_EQ(badgeOf(fish), nullptr);
}

TEST_F(ElementFixture, ABadgeTakenAwayByOthersIsMadeAgainOrLeftGone) {
    GameElement* fish = make(FishYellow, 0);
    fish->setMultiple(1);
    // The reference keeps the label alive after it has left the fish, so its parent and text can
    // still be read below.
    engine::RefPtr<engine::Label> first = badgeOf(fish);
    ASSERT_NE(first.get(), nullptr);
    fish->removeChildByName(GameElement::kMultipleMarkName);
    ASSERT_EQ(first->getParent(), nullptr);

    // The old badge stays off the fish; a new one shows the new count.
    fish->setMultiple(3);
    engine::Label* second = badgeOf(fish);
    ASSERT_NE(second, nullptr);
    // The first label is still alive, so a new one cannot have the same address and the comparison
    // is reliable.
    EXPECT_NE(second, first.get());
    EXPECT_EQ(second->getString(), "4");
    EXPECT_EQ(first->getParent(), nullptr);
    // The old text still belongs to the count of 1: the setter wrote to the new label and not to
    // the one it had before.
    EXPECT_EQ(first->getString(), "2");

    // Dropping a badge someone else already took leaves the fish's children alone.
    fish->removeChild(second, true);
    // Counted after the badge has gone, so any difference below can come only from setting the
    // count to 0.
    const std::size_t children = fish->getChildrenCount();
    fish->setMultiple(0);
    EXPECT_EQ(fish->getChildrenCount(), children);
    EXPECT_EQ(badgeOf(fish), nullptr);
}

TEST_F(ElementFixture, ANewElementHasCountedNoTurns) {
    // Doors, sea-grass stacks and sleepers count their turns in the tag, from 0;
    // a rebuild keeps the count.
    for (const ElementType kind : {Door, SeaGrassStack, Shark, Octopus, FishRed}) {
        GameElement* element = make(kind, 0);
        EXPECT_EQ(element->getTag(), 0) << kind;
        element->setTag(3);
        element->setElementStatus(1, true, 0);
        // The tag belongs to the element, which a rebuild keeps, and not to the body, which it
        // replaces. A body has a tag of its own, which conveyors use for their picture.
        EXPECT_EQ(element->getTag(), 3) << kind;
    }
    // The tag starts at 0 from create on, before any kind has been set.
    EXPECT_EQ(GameElement::create()->getTag(), 0);
}

// The new picture shows at once on the body, and the crumbling runs on a sprite on top of it. At
// status 2 the body is game-map-ice3.png and the overlay starts with game-map-ice4.png; status 5
// is the last with a body and gets no overlay.
TEST_F(ElementFixture, BreakingIceShowsTheStageBeforeCrumblingExceptAtTheLast) {
    GameElement* ice = make(IceBlock, 1);
    ice->setElementStatus(2, true, 0);
    EXPECT_EQ(ice->getBody()->getRequestedName(), "game-map-ice3.png");
    std::vector<engine::Sprite*> overlays = spritesOf(ice->getBody(), "game-map-ice4.png");
    ASSERT_EQ(overlays.size(), 1u);
    ASSERT_EQ(ice->getFrameAnimations().size(), 1u);
    const std::string key = ice->getFrameAnimations()[0];
    // rfind with position 0 is a test for the start of the string. The key goes on with the delay
    // and a flag, which are not compared here.
    EXPECT_EQ(key.rfind("game-map-ice4_6_", 0), 0u);
    engine::Animation* crumble = engine::AnimationCache::getInstance()->getAnimation(key);
    ASSERT_NE(crumble, nullptr);
    EXPECT_EQ(crumble->getFrames().size(), 6u);
    EXPECT_FLOAT_EQ(crumble->getDelayPerUnit(), 1.f / 24.f);
    // Six frames of 1/24 s take 0.25 s; the two extra steps let the overlay be removed.
    run(6.f / 24.f + 2 * kFrame);
    EXPECT_TRUE(spritesOf(ice->getBody(), "game-map-ice4.png").empty());

    ice->setElementStatus(5, true, 0);
    EXPECT_EQ(ice->getBody()->getRequestedName(), "game-map-ice6.png");
    // The overlay would be a child of the body, so the body's own children are counted as well as
    // the element's.
    EXPECT_EQ(ice->getBody()->getChildrenCount(), 0u);
    EXPECT_EQ(ice->getChildrenCount(), 1u);
}

TEST_F(ElementFixture, FrameAnimationsLeaveTheCacheWithTheElement) {
    // These references keep the elements alive after they leave the scene, so the test decides
    // when they are destroyed.
    engine::RefPtr<GameElement> fire(make(FireStack, 0));
    engine::RefPtr<GameElement> ice(make(IceBlock, 0));
    ice->setElementStatus(1, true, 0);
    run(kFrame);
    // The names are copied, as they are needed after the elements that list them are gone.
    std::vector<std::string> keys = fire->getFrameAnimations();
    keys.insert(keys.end(), ice->getFrameAnimations().begin(), ice->getFrameAnimations().end());
    ASSERT_EQ(keys.size(), 3u);
    for (const std::string& key : keys) EXPECT_NE(engine::AnimationCache::getInstance()->getAnimation(key), nullptr);

    fire->removeFromParent();
    ice->removeFromParent();
    // Leaving the parent is not enough. The last reference has to go too, because the cached
    // animations are given up when the element is destroyed.
    fire.reset();
    ice.reset();
    run(kFrame);
    for (const std::string& key : keys) EXPECT_EQ(engine::AnimationCache::getInstance()->getAnimation(key), nullptr) << key;
}

TEST_F(ElementFixture, EqualPiecesStartTheirLoopsWhereTheirOwnGeneratorSays) {
    // Each element takes one value of the random device when it is made.
    randomValues = {123456789u, 987654321u, 123456789u};
    // The order of these three calls matters: the first and the third element get the same device
    // value, the second another one.
    GameElement* first = make(Snail, 0);
    GameElement* second = make(Snail, 0);
    GameElement* again = make(Snail, 0);
    const int a = fileOf(first->getBody())->getTimeline()->getCurrentFrame();
    const int b = fileOf(second->getBody())->getTimeline()->getCurrentFrame();
    const int c = fileOf(again->getBody())->getTimeline()->getCurrentFrame();
    EXPECT_NE(a, b);
    // Equal seeds give equal start frames, so the start depends on the element's own value and not
    // on how many elements were made before.
    EXPECT_EQ(a, c);

    // A device value of 0, or of the generator's modulus, still gives a working seed.
    randomValues = {0, 2147483647u};
    GameElement* zero = make(Snail, 0);
    GameElement* modulus = make(Snail, 0);
    // Both values are 0 modulo 2147483647, so they lead to the same seed and the same start frame.
    // A multiplying generator whose state is 0 would give nothing but 0.
    EXPECT_EQ(fileOf(zero->getBody())->getTimeline()->getCurrentFrame(),
              fileOf(modulus->getBody())->getTimeline()->getCurrentFrame());
}

TEST_F(ElementFixture, StartTimersLiveOnTheBodyAndGoWithIt) {
    for (ElementType kind : {SeaGrassStack, FireStack}) {
        SCOPED_TRACE(kind);
        GameElement* element = make(kind, 0);
        engine::Sprite* body = element->getBody();
        EXPECT_TRUE(body->isScheduled(GameElement::kAutoAnimateKey));
        // A timer on the element would outlive a rebuild and start an animation for a body that is
        // no longer there.
        EXPECT_FALSE(element->isScheduled(GameElement::kAutoAnimateKey));
        run(5.f / 3.f);
        // The timer fires once. After 5/3 s it has done so and is no longer scheduled.
        EXPECT_FALSE(body->isScheduled(GameElement::kAutoAnimateKey));
        // The timer has started the body's own animation.
        EXPECT_GT(body->getNumberOfRunningActions() + body->getChildren()[0]->getNumberOfRunningActions(), 0u);

        element->setElementStatus(0, false, 0);
        engine::Sprite* rebuilt = element->getBody();
        // A rebuild makes a new body, which gets a fresh timer of its own, even though the old one
        // had already fired.
        EXPECT_TRUE(rebuilt->isScheduled(GameElement::kAutoAnimateKey));
        element->setElement(Shark, 5);
        EXPECT_EQ(element->getBody(), nullptr);
        EXPECT_FALSE(rebuilt->isScheduled(GameElement::kAutoAnimateKey));
    }
}

// An effect is tied to its element through the user object only. Leaving the parent and being
// cleaned up must each be enough to take it away.
TEST_F(ElementFixture, AnAttachedEffectLeavesWithTheElement) {
    enum class Way { RemoveSelf, RemoveWithoutCleanup, ParentRemovesIt, Cleanup };
    for (Way way : {Way::RemoveSelf, Way::RemoveWithoutCleanup, Way::ParentRemovesIt, Way::Cleanup}) {
        SCOPED_TRACE(static_cast<int>(way));
        GameElement* element = make(Shark, 0);
        engine::Node* effect = engine::Node::create();
        // The effect is a child of the scene and not of the element, so removing the element would
        // not take it along by itself.
        scene->addChild(effect);
        element->setUserObject(effect);
        // Without this reference the element could be destroyed by its removal, before the checks
        // below read it.
        engine::RefPtr<GameElement> keep(element);
        switch (way) {
            case Way::RemoveSelf: element->removeFromParent(); break;
            // No cleanup runs in this case, so the effect has to go because the element leaves its
            // parent.
            case Way::RemoveWithoutCleanup: element->removeFromParentAndCleanup(false); break;
            case Way::ParentRemovesIt: scene->removeChild(element); break;
            // Here the element stays in the scene, and the cleanup alone has to remove the effect.
            case Way::Cleanup: element->cleanup(); break;
        }
        EXPECT_EQ(effect->getParent(), nullptr);
        EXPECT_EQ(element->getUserObject(), nullptr);
    }
}
