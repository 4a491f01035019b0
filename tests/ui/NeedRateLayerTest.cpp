// The rating prompt: stars lit by where the finger is, and what the rate and
// close buttons do with the rating.
#include <cstdint>
#include <string>
#include <vector>

#include "PlainSceneFixture.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Seams.h"
#include "services/CommonUtils.h"
#include "ui/NeedRateLayer.h"

namespace ui_test {
namespace {

// Shows the rating prompt over an empty scene, touches its star row and presses its buttons, then
// compares the rating with the stars lit and with what the platform bridge was asked to do.
// Touches go to the event dispatcher in screen coordinates, which are worked out from the star
// row's own space. The clock is a field of the fixture, because a prompt only falls due after a
// wait that the tests have to skip.
const engine::Color3B kGold(252, 194, 20);

class NeedRateLayerTest : public PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        // The clock reads `now` through the fixture, so a test moves time by changing the field;
        // TearDown() has to remove it before the fixture is gone.
        engine::seams::setWallClock([this] { return now; });
        dialog = NeedRateLayer::create();
        ASSERT_NE(dialog, nullptr);
        dialog->closeCallback = [this] { ++closed; };
        scene->addChild(dialog);
        frames(1);
        clicks();
    }
    void TearDown() override {
        engine::seams::setWallClock({});
        PlainSceneTest::TearDown();
    }
    // A point of the star row (its own space) on the screen.
    engine::Vec2 onRow(float x, float y = -1.f) const {
        // A negative y, the default, stands for the middle of the row's height.
        engine::Node* row = dialog->starRow();
        return row->convertToWorldSpace(engine::Vec2(x, y < 0.f ? row->getContentSize().height / 2 : y));
    }
    // Counts by exact colour, so that the stars on screen are checked apart from the number
    // rating() reports.
    int litStars() const {
        int lit = 0;
        for (engine::Sprite* star : dialog->stars()) lit += star->getColor() == kGold ? 1 : 0;
        return lit;
    }
    // The prompt is due for the app version given.
    void makeDue(const std::string& version) {
        // The first isNeedRate() call for a new version only starts its wait, and its result is
        // dropped. 86401 s is one second more than a day, after which the second call says yes.
        bridge().setAppVersion(version);
        VeskoLibrary::CommonUtils::isNeedRate();
        now += 86401;
        ASSERT_TRUE(VeskoLibrary::CommonUtils::isNeedRate());
    }

    int64_t now = 1'800'000'000;
    // The scene holds the dialog; the pointer is of use only while the dialog is attached.
    NeedRateLayer* dialog = nullptr;
    int closed = 0;
};

TEST_F(NeedRateLayerTest, AStarTouchLightsEveryStarUpToTheFinger) {
    // The rating is x divided by the pitch, rounded up: exactly one pitch still gives 1, half a
    // unit more gives 2, and 2.5 pitches give 3. Only x = 0 gives none.
    const float p = dialog->starPitch();
    struct Case {
        float x;
        int stars;
    } cases[] = {{0.f, 0}, {0.5f, 1}, {p, 1}, {p + 0.5f, 2}, {2.5f * p, 3}, {4.f * p + 1.f, 5}, {5.f * p, 5}};
    for (const Case& c : cases) {
        const engine::Vec2 at = onRow(c.x);
        events()->handleTouchBegin(at.x, at.y);
        events()->handleTouchEnd(at.x, at.y);
        EXPECT_EQ(dialog->rating(), c.stars) << "x = " << c.x;
        EXPECT_EQ(litStars(), c.stars) << "x = " << c.x;
    }
}

TEST_F(NeedRateLayerTest, DraggingOutUnlightsAndACancelledTouchResets) {
    const float p = dialog->starPitch();
    const engine::Vec2 third = onRow(2.5f * p), fourth = onRow(3.5f * p);
    events()->handleTouchBegin(third.x, third.y);
    events()->handleTouchMove(fourth.x, fourth.y);
    EXPECT_EQ(dialog->rating(), 4);
    // Five units above the row, still over the fourth star's column: leaving by height alone must
    // put the stars out.
    const engine::Vec2 above = onRow(3.5f * p, dialog->starRow()->getContentSize().height + 5.f);
    events()->handleTouchMove(above.x, above.y);
    EXPECT_EQ(dialog->rating(), 0);
    EXPECT_EQ(litStars(), 0);
    // The touch still belongs to the row after leaving it, so coming back lights the stars again.
    events()->handleTouchMove(third.x, third.y);
    events()->handleTouchEnd(third.x, third.y);
    EXPECT_EQ(dialog->rating(), 3) << "lifting the finger keeps the rating";

    events()->handleTouchBegin(fourth.x, fourth.y);
    // A cancelled touch clears the rating, where a lifted finger keeps it.
    events()->handleTouchCancel(fourth.x, fourth.y);
    EXPECT_EQ(dialog->rating(), 0);

    // A touch beside the row is the dialog's: it lights nothing.
    const engine::Vec2 beside = onRow(-10.f);
    events()->handleTouchBegin(beside.x, beside.y);
    events()->handleTouchMove(third.x, third.y);
    EXPECT_EQ(dialog->rating(), 0);
    events()->handleTouchEnd(third.x, third.y);
}

// Without stars the rate button only shows a toast and the prompt stays. 2.5 pitches give three
// stars, which close it without the store page; five stars open the page as well. The close button
// needs no rating.
TEST_F(NeedRateLayerTest, TheRatingDecidesWhetherTheStorePageOpens) {
    struct Case {
        const char* handler;
        float x;  // where the stars were touched, in pitches
        int storePages;
        bool closes;
    } cases[] = {
        {"rateBtnTouchUpInside", 0.f, 0, false},
        {"rateBtnTouchUpInside", 2.5f, 0, true},
        {"rateBtnTouchUpInside", 5.f, 1, true},
        {"closeBtnTouchUpInside", 0.f, 0, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A new version each round, 2.1 to 2.4, because a version that has been answered is not
        // due again.
        const std::string version = "2." + std::to_string(++round);
        makeDue(version);
        NeedRateLayer* prompt = NeedRateLayer::create();
        scene->addChild(prompt);
        if (c.x > 0.f) {
            const engine::Vec2 at = prompt->starRow()->convertToWorldSpace(
                engine::Vec2(c.x * prompt->starPitch(), prompt->starRow()->getContentSize().height / 2));
            events()->handleTouchBegin(at.x, at.y);
            events()->handleTouchEnd(at.x, at.y);
        }
        // Clears what was recorded before the button, so that the counts below belong to the
        // handler alone.
        bridge().clearCalls();
        clicks();
        ASSERT_TRUE(prompt->invokeHandler(c.handler));
        EXPECT_EQ(bridge().callCount("skipMarket"), c.storePages) << version;
        EXPECT_EQ(clicks(), c.closes ? 1 : 0) << version;
        EXPECT_EQ(prompt->getParent() == nullptr, c.closes) << version;
        // Closing the prompt either way counts as an answer for this version; being sent back by
        // the toast does not, so it stays due.
        EXPECT_EQ(VeskoLibrary::CommonUtils::isNeedRate(), !c.closes) << "answered " << version;
        if (!c.closes) {
            EXPECT_EQ(toast(), localized("RateTips"));
            scene->removeChildByName(AssistantUtils::kMsgBoxName);
            // Only a prompt that refused to close is still attached here and must make way for the
            // next round.
            prompt->removeFromParent();
        }
    }
}

}  // namespace
}  // namespace ui_test
