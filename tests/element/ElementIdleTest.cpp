// Idle animations (played when idle, restarted on demand) and the cross-fades
// of a fish whose status changes.
#include "ElementFixture.h"

#include "board/GameScene.h"
#include "engine/actions/ActionInterval.h"

using elementtest::ElementFixture;
using elementtest::kFileFrames;

namespace {

// Asks game pieces for their idle, restart and status animations and checks them while they run
// and after they end. starAnimation(false) requests the play-when-idle kind and
// starAnimation(true) the restart kind, while setElementStatus with its animated flag starts a
// cross-fade. Time moves only through run(), so the tests step at least a frame before they look
// for what an animation does over time. Many checks count running actions and children, since a
// finished animation must leave neither behind. File animations run at 24 frames a second, which
// turns kFileFrames into this length.
constexpr float kFileSeconds = kFileFrames / 24.f;

}  // namespace

TEST_F(ElementFixture, APlayOnceIdleHidesTheBodyWhileItsFilePlaysThenShowsItAgain) {
    struct Case {
        ElementType kind;
        int status;
        const char* file;
        // First frame of the file that is played. The hedgehog starts at 40, so its run is 40 / 24
        // = 1.67 s shorter than the whole file.
        int from;
    };
    for (const Case& c : {Case{FishRed, 0, "base_r.csb", 0}, Case{Hedgehog, 0, "npc_puffer1.csb", 40}}) {
        SCOPED_TRACE(c.file);
        GameElement* element = make(c.kind, c.status);
        engine::Sprite* body = element->getBody();
        element->starAnimation(false);
        run(kFrame);
        engine::AnimationNode* file = fileOf(element);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->getFile(), c.file);
        EXPECT_EQ(file->getLocalZOrder(), -1);
        EXPECT_FALSE(file->getTimeline()->isLooping());
        // The one step may or may not have carried the timeline over a frame edge, so the first
        // frame and the next both pass.
        EXPECT_GE(file->getTimeline()->getCurrentFrame(), c.from);
        EXPECT_LE(file->getTimeline()->getCurrentFrame(), c.from + 1);
        EXPECT_FALSE(body->isVisible());
        // While the file plays, the hidden body has a single action running; it is gone once the
        // body shows again.
        EXPECT_EQ(body->getNumberOfRunningActions(), 1u);

        // Asking again while it plays changes nothing.
        element->starAnimation(false);
        // The same node is still there, so the second request neither replaced the file nor added
        // another.
        EXPECT_EQ(fileOf(element), file);

        // Runs for what is left from the first frame to the end of the file, plus 0.1 s of slack.
        run(kFileSeconds - c.from / 24.f + 0.1f);
        EXPECT_EQ(fileOf(element), nullptr);
        EXPECT_TRUE(body->isVisible());
        EXPECT_EQ(body->getNumberOfRunningActions(), 0u);
        // Only the body is left as a child; the file's node has been removed.
        EXPECT_EQ(element->getChildrenCount(), 1u);
    }
}

TEST_F(ElementFixture, IdleActionsOnlyPlayInTheirOwnMode) {
    // A restart does nothing to a play-when-idle piece.
    GameElement* fish = make(FishRed, 0);
    fish->starAnimation(true);
    run(kFrame);
    EXPECT_EQ(fileOf(fish), nullptr);
    EXPECT_EQ(fish->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(fish->getBody()->getNumberOfRunningActions(), 0u);

    // A play-when-idle request does nothing to a restartable door.
    GameElement* door = make(Door, 0);
    door->starAnimation(false);
    run(kFrame);
    // A restart would have set the status to 1, so 0 shows that the request was ignored.
    EXPECT_EQ(door->getElementStatus(), 0);
    EXPECT_EQ(door->getNumberOfRunningActions(), 0u);

    // A piece that moves does not start its idle animation.
    GameElement* coin = make(Numismatics, 0);
    // The move runs on the piece itself, not on its body, so the body's action count below tells
    // only of the idle animation.
    coin->runAction(engine::MoveBy::create(0.5f, engine::Vec2(0.f, -120.f)));
    coin->starAnimation(false);
    EXPECT_EQ(coin->getBody()->getNumberOfRunningActions(), 0u);
}

TEST_F(ElementFixture, AFishStillFadingInDoesNotStartItsIdleAnimation) {
    GameElement* fish = make(FishRed, 7);
    // Leaving status 7 with 7 as the last argument starts a cross-fade, during which the idle
    // request must be refused.
    fish->setElementStatus(0, true, 7);
    fish->starAnimation(false);
    run(kFrame);
    EXPECT_EQ(fileOf(fish), nullptr);
    EXPECT_TRUE(fish->getBody()->isVisible());
    // Once the fade is over the idle animation may play.
    run(0.25f);
    // The fade takes 1/6 s and 0.25 s have passed. The refused request was not kept for later, so
    // it has to be made again.
    fish->starAnimation(false);
    run(kFrame);
    EXPECT_NE(fileOf(fish), nullptr);
}

TEST_F(ElementFixture, CoralSeedsAndButterfliesPlayTheirExtraFramesThenReturnToTheirLoop) {
    GameElement* seed = make(CoralSeed, 0);
    // Here the file hangs on the body and stays for good. Its timeline is switched between loop
    // and extra frames, so this pointer is good for the whole test.
    engine::ActionTimeline* sprout = fileOf(seed->getBody())->getTimeline();
    seed->starAnimation(false);
    run(kFrame);
    EXPECT_FALSE(sprout->isLooping());
    EXPECT_GE(sprout->getCurrentFrame(), 40);
    EXPECT_EQ(seed->getBody()->getNumberOfRunningActions(), 1u);
    // The extra frames run from 40 to the end of the file; after that the timeline must loop over
    // 0 to 30 again.
    run((kFileFrames - 40) / 24.f + 0.1f);
    EXPECT_TRUE(sprout->isLooping());
    EXPECT_EQ(sprout->getStartFrame(), 0);
    EXPECT_EQ(sprout->getEndFrame(), 30);
    EXPECT_EQ(seed->getBody()->getNumberOfRunningActions(), 0u);

    GameElement* butterfly = make(Butterfly, 0);
    engine::ActionTimeline* flight = fileOf(butterfly->getBody())->getTimeline();
    butterfly->starAnimation(false);
    run(kFrame);
    EXPECT_FALSE(flight->isLooping());
    // The flight covers 40 frames, about 1.67 s, and then the loop over 0 to 20 comes back.
    EXPECT_EQ(flight->getStartFrame(), 20);
    EXPECT_EQ(flight->getEndFrame(), 60);
    run(0.5f);
    // A second request during the flight does not start it over.
    const int reached = flight->getCurrentFrame();
    butterfly->starAnimation(false);
    run(kFrame);
    EXPECT_GE(flight->getCurrentFrame(), reached);
    run(2.f);
    EXPECT_TRUE(flight->isLooping());
    EXPECT_EQ(flight->getStartFrame(), 0);
    EXPECT_EQ(flight->getEndFrame(), 20);
}

TEST_F(ElementFixture, EggsAndCoinsWobbleTwiceAndComeToRest) {
    GameElement* egg = make(TortoiseEgg, 0);
    egg->starAnimation(false);
    // One wobble takes 4/12 s: 1/12 to -5, 2/12 across to 5 and 1/12 back. The steps stop at both
    // peaks and then at 8/12 s, the end of the second wobble.
    run(1.f / 12.f);
    EXPECT_FLOAT_EQ(egg->getBody()->getRotation(), -5.f);
    run(2.f / 12.f);
    EXPECT_FLOAT_EQ(egg->getBody()->getRotation(), 5.f);
    run(5.f / 12.f);
    EXPECT_EQ(egg->getBody()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(egg->getBody()->getRotation(), 0.f);
}

TEST_F(ElementFixture, RestartingADoorSwingsItAndItsStatusFollows) {
    GameElement* door = make(Door, 0);
    // The leaf is a named child of the body's first child. The pointer is used across both swings,
    // so the door must move this node and not build a new one.
    auto* left = dynamic_cast<engine::Sprite*>(door->getBody()->getChildren()[0]->getChildByName("DoorLeft"));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getPosition(), engine::Vec2::ZERO);

    door->starAnimation(true);
    run(kFrame);
    // The status changes as the swing begins, not when it ends: one frame in it is already 1 while
    // the action still runs.
    EXPECT_EQ(door->getElementStatus(), 1);
    EXPECT_EQ(door->getNumberOfRunningActions(), 1u);
    run(0.5f);
    // An open leaf has moved left by half its own width.
    EXPECT_FLOAT_EQ(left->getPositionX(), -left->getContentSize().width / 2);
    run(0.5f);
    EXPECT_EQ(door->getNumberOfRunningActions(), 0u);

    door->starAnimation(true);
    // 0.3 s is enough for the leaf to be back at 0.
    run(0.3f);
    EXPECT_EQ(door->getElementStatus(), 0);
    EXPECT_FLOAT_EQ(left->getPositionX(), 0.f);

    // An open door is built open.
    GameElement* open = make(Door, 1);
    auto* openLeft = open->getBody()->getChildren()[0]->getChildByName("DoorLeft");
    // No time has passed here, so the open position comes from building the door in status 1 and
    // not from a swing.
    EXPECT_FLOAT_EQ(openLeft->getPositionX(), -openLeft->getContentSize().width / 2);
}

TEST_F(ElementFixture, RestartingBeltsAndSeaGrassStacksTogglesThem) {
    GameElement* belt = make(Conveyor, 1);
    struct Step {
        const char* frame;
        int tag;
    };
    // The belt starts with status 1. Its first restart gives the second picture and tag 1, and the
    // next one goes back to the first picture and tag 0.
    for (const Step& step : {Step{"game-map-conveyor2.png", 1}, Step{"game-map-conveyor1.png", 0}}) {
        belt->starAnimation(true);
        run(kFrame);
        EXPECT_EQ(belt->getBody()->getRequestedName(), step.frame);
        EXPECT_EQ(belt->getBody()->getTag(), step.tag);
    }

    GameElement* stack = make(SeaGrassStack, 0);
    std::vector<engine::Sprite*> glows = spritesOf(stack->getBody(), "game-fish-wrack3.png");
    ASSERT_EQ(glows.size(), 1u);
    engine::Sprite* glow = glows[0];
    // The glow is there from the start but hidden; a restart shows it and the next one hides it.
    EXPECT_FALSE(glow->isVisible());
    stack->starAnimation(true);
    run(0.25f);
    EXPECT_TRUE(glow->isVisible());
    EXPECT_GT(glow->getScale(), 1.1f);  // pulsing towards 1.12
    stack->starAnimation(true);
    run(kFrame);
    EXPECT_FALSE(glow->isVisible());
    EXPECT_EQ(glow->getNumberOfRunningActions(), 0u);
    // Switching off also undoes the scale the pulse had reached, so the glow is back at its normal
    // size.
    EXPECT_FLOAT_EQ(glow->getScale(), 1.f);
}

TEST_F(ElementFixture, ARingedFishTakesALevelColourWithTheScenesGenerator) {
    engine::RefPtr<GameScene> level(new GameScene());
    // The new object starts with one reference and the RefPtr adds its own; giving up the first
    // leaves the RefPtr as the owner.
    level->release();
    // The qualified call runs only the base class's init and passes over one that GameScene may
    // define, so the board holds what the test puts there.
    ASSERT_TRUE(level->engine::Scene::init());
    // With a single colour in the level, the result of the random draw is known: yellow.
    level->board.fishTypes = {FishYellow};
    level->board.random.seed(7);
    GameElement* ringed = make(FishRed, 6, level.get());
    // The level joins the fixture's scene so that time passes for the piece inside it.
    scene->addChild(level.get());

    // Restarting twice in a row replaces the first run instead of running twice.
    ringed->starAnimation(true);
    ringed->starAnimation(true);
    EXPECT_EQ(ringed->getNumberOfRunningActions(), 1u);
    // The new colour is in place once 1/3 s has passed since the restart.
    run(1.f / 3.f + kFrame);
    EXPECT_EQ(ringed->getElementType(), FishYellow);
    EXPECT_EQ(spritesOf(ringed->getBody(), "target-y.png").size(), 1u);
    EXPECT_EQ(ringed->getNumberOfRunningActions(), 0u);
    // The colour was drawn from the scene's generator, not the element's.
    std::minstd_rand untouched(7);
    // Both generators were seeded with 7. Had the fish drawn nothing from the level's, both would
    // now give the same first number.
    EXPECT_NE(level->board.random(), untouched());

    // Outside a level the fish keeps its colour.
    GameElement* alone = make(FishGreen, 6);
    alone->starAnimation(true);
    // This is longer than the 1/3 s after which the ringed fish in the level had changed.
    run(0.5f);
    EXPECT_EQ(alone->getElementType(), FishGreen);
    EXPECT_EQ(spritesOf(alone->getBody(), "target-g.png").size(), 1u);
}

TEST_F(ElementFixture, AStatusChangeCrossFadesFromTheOldLook) {
    struct Case {
        // The third value is handed to setElementStatus as its last argument. It matters: 7 to 0
        // fades with 7 there, but changes at once with 0.
        int from, to, kind;
        const char* overlay;  // null: no cross-fade
        // Seconds during which the overlay swells before it starts to fade; 0 means that the fade
        // starts at once.
        float fadeStart;
    };
    const Case cases[] = {
        {0, 7, 0, "target-b.png", 0.f},     {0, 5, 0, "target-b.png", 0.f},
        {7, 0, 7, "ice-b.png", 0.f},        {5, 0, 5, "weak-b.png", 0.25f},
        {0, 1, 0, nullptr, 0.f},            {7, 0, 0, nullptr, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " kind " + std::to_string(c.kind));
        GameElement* fish = make(FishBlue, c.from);
        fish->setElementStatus(c.to, true, c.kind);
        std::vector<engine::Sprite*> overlays;
        // No time has passed since the change, so the overlay with the old look must be there
        // right away.
        if (c.overlay) overlays = spritesOf(fish, c.overlay);
        if (!c.overlay) {
            EXPECT_EQ(fish->getChildrenCount(), 1u);
            EXPECT_EQ(fish->getBody()->getOpacity(), 255);
            continue;
        }
        ASSERT_EQ(overlays.size(), 1u);
        engine::Sprite* overlay = overlays[0];
        // The new look starts fully transparent under the overlay and is opaque by the end of the
        // fade.
        EXPECT_EQ(fish->getBody()->getOpacity(), 0);
        if (c.fadeStart > 0.f) {
            // 1/8 s is half of the 0.25 s before the fade: the overlay has grown to about 1.1 but
            // is still opaque, and the body is still unseen.
            run(1.f / 8.f);
            EXPECT_NEAR(overlay->getScale(), 1.1f, 0.02f);
            EXPECT_EQ(overlay->getOpacity(), 255);
            EXPECT_EQ(fish->getBody()->getOpacity(), 0);
        }
        // The fade itself takes 1/6 s, and the extra frame lets the overlay be removed. From 5 to
        // 0 that is 0.25 + 0.17 s, on top of the 1/8 s above.
        run(c.fadeStart + 1.f / 6.f + kFrame);
        EXPECT_EQ(fish->getBody()->getOpacity(), 255);
        EXPECT_TRUE(spritesOf(fish, c.overlay).empty());
        EXPECT_EQ(fish->getChildrenCount(), 1u);
    }

    // Without the animated flag the new look shows at once.
    GameElement* fish = make(FishBlue, 0);
    fish->setElementStatus(7, false, 0);
    // There is no overlay beside the body, although 0 to 7 does cross-fade when the flag is set.
    EXPECT_EQ(fish->getChildrenCount(), 1u);
    EXPECT_EQ(fish->getBody()->getOpacity(), 255);
}
