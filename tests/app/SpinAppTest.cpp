// The lucky wheel in the whole app, driven as the simulator's commands drive it: the counter shows the
// wait once the window's spins are used up, and the spins again when the clock passes into the next
// window; a press and a watched video then turn the wheel.
#include "AppFixture.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>

#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "services/NumberTexts.h"
#include "ui/SpinLayer.h"

namespace app_test {
namespace {

TEST_F(AppTest, TheWheelsCounterWaitsForTheNextWindowAndThenSpinsAgain) {
    ASSERT_TRUE(app->launch());
    ASSERT_TRUE(app->runUntilIdle());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AssistantUtils::addOneSpin());
    SpinLayer* spin = SpinLayer::create();
    director()->getRunningScene()->addChild(spin);
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_EQ(spin->infoLabel()->getString(), VeskoLibrary::LocalLanguage::localizedString("SpinLaterTips"));
    ASSERT_TRUE(spin->waitLabel()->isVisible());
    EXPECT_EQ(app->press("getBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_FALSE(app->finishVideo(0)) << "no spin left: no video is offered";

    app->advanceClock(AssistantUtils::getCanSpinWaitTime() + 1);
    app->runFrames(61);
    EXPECT_FALSE(spin->waitLabel()->isVisible());
    EXPECT_EQ(spin->infoLabel()->getString(), number_texts::withNumber("SpinIntro", 20));

    ASSERT_TRUE(app->runUntilIdle());  // the message has gone
    EXPECT_EQ(app->press("getBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->finishVideo(0));
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_FALSE(spin->busy);
    EXPECT_GT(spin->wheel()->getRotation(), 3000.f);
    EXPECT_EQ(AssistantUtils::canSpinNum(), 19);
}

// What the simulator prints after a command: the spins left, and whether the
// visible texts hold `text`.
struct ReadOut {
    int spinsLeft = -1;
    bool shows(const std::string& text) const {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    std::vector<std::string> texts;
};

ReadOut readOut(AppSimulation& app) {
    rapidjson::Document state;
    state.Parse(app.stateJson("state").c_str());
    ReadOut out;
    if (state.HasParseError() || !state.IsObject()) return out;
    out.spinsLeft = state["player"]["spinsLeft"].GetInt();
    for (const auto& text : state["texts"].GetArray()) out.texts.emplace_back(text.GetString());
    return out;
}

TEST_F(AppTest, TheReadOutOfTheSpinsOpensNoWindowAndAgreesWithTheScreenAcrossTheWindowsEnd) {
    ASSERT_TRUE(app->launch());
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(AssistantUtils::addOneSpin());
    SpinLayer* spin = SpinLayer::create();
    director()->getRunningScene()->addChild(spin);
    ASSERT_TRUE(app->runUntilIdle());
    const std::string later = VeskoLibrary::LocalLanguage::localizedString("SpinLaterTips");
    const std::string intro = number_texts::withNumber("SpinIntro", 20);
    ReadOut out = readOut(*app);
    EXPECT_EQ(out.spinsLeft, 0);
    EXPECT_TRUE(out.shows(later));

    // `clock 7200`: the next window has begun. The read-out counts its spins
    // without opening it, so the screen's countdown still sees the old one end.
    ASSERT_LE(AssistantUtils::getCanSpinWaitTime(), 7200);
    app->advanceClock(7200);
    app->runFrames(1);
    ASSERT_TRUE(app->runUntilIdle());
    for (int look = 0; look < 3; ++look) {
        out = readOut(*app);
        EXPECT_EQ(out.spinsLeft, 20);
    }
    // A window opened by the reading would leave up to two hours to wait.
    EXPECT_LE(AssistantUtils::getCanSpinWaitTime(), 0) << "no window was opened by reading";
    app->runFrames(61);  // the countdown's next tick
    ASSERT_TRUE(app->runUntilIdle());
    out = readOut(*app);
    EXPECT_EQ(out.spinsLeft, 20);
    EXPECT_TRUE(out.shows(intro));
    EXPECT_FALSE(out.shows(later));
    EXPECT_FALSE(spin->waitLabel()->isVisible());
}

TEST_F(AppTest, MoneyThatIsNotAFiniteNumberIsPrintedAsNull) {
    ASSERT_TRUE(app->launch());
    for (const float amount : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 12.5f}) {
        AssistantUtils::setInviteHongBao(amount);
        rapidjson::Document state;
        const std::string text = app->stateJson("state");
        state.Parse(text.c_str());
        ASSERT_FALSE(state.HasParseError()) << text;
        const rapidjson::Value& invite = state["player"]["inviteMoney"];
        if (std::isfinite(amount)) {
            EXPECT_DOUBLE_EQ(invite.GetDouble(), 12.5);
        } else {
            EXPECT_TRUE(invite.IsNull()) << text;
        }
    }
    AssistantUtils::setInviteHongBao(0.f);
}

}  // namespace
}  // namespace app_test
