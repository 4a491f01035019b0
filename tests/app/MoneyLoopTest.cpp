// The money loop of the whole app against the reference server: the start
// reaches the player's level with the money button and offers the first
// envelope, a pass offers it again, its video pays it, the button shows the balance, the next level's
// cash screen shows it too, and a restart of the app keeps it; and the invite
// money screen filled through the simulator's typing.
#include "AppFixture.h"

#include "board/GameScene.h"
#include "engine/network/CurlTransfer.h"
#include "engine/nodes/Label.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "support/ReferenceServer.h"
#include "ui/CashLayer.h"
#include "ui/InviteCashLayer.h"
#include "ui/PopupLayer.h"

namespace app_test {
namespace {

// Stands apart from AppTest because that fixture starts the app offline, while these tests need
// requests to reach the server.
class MoneyLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.log();
        // The address and the certificate are global to the process, so the old address is saved
        // before it is replaced and TearDown puts it back.
        savedUrl = AssistantUtils::getServerUrl();
        AssistantUtils::setServerUrl(server.baseUrl());
        engine::setExtraTrustedCertificates(server.certificate());
    }
    // The app goes first, so that it is not left running while the server settings change under
    // it.
    void TearDown() override {
        app.reset();
        engine::setExtraTrustedCertificates("");
        AssistantUtils::setServerUrl(savedUrl);
    }
    // Also serves as a restart: the old app is destroyed before the new one is built, and both use
    // the same folder, so what the first one stored is there for the second.
    void launch() {
        app.reset();
        AppSimulation::Options options;
        options.writablePath = writable.path();
        // With this seed the second level does not finish in its first settle.
        options.seed = 11;
        app = std::make_unique<AppSimulation>(options);
        ASSERT_TRUE(app->launch()) << app->activity();
        ASSERT_EQ(app->sceneName(), "GameScene");
    }
    // The class name of the front dialog, or an empty string when none is open.
    std::string top() const {
        PopupLayer* dialog = PopupLayer::topDialog(engine::Director::getInstance()->getRunningScene());
        return dialog != nullptr ? dialog->dialogClassName() : "";
    }
    // Formats through the game's own language table, so the expected text follows the language the
    // test runs in.
    static std::string money(double amount) {
        return VeskoLibrary::LocalLanguage::localizedFormat("MoneyWithUnit", amount);
    }

    // Members are destroyed in reverse order, so the app, declared last, goes before the folder
    // and the server it uses.
    testsupport::ReferenceServer server;
    testsupport::TempDir writable{"pebblix-money-loop"};
    std::string savedUrl;
    std::unique_ptr<AppSimulation> app;
};

TEST_F(MoneyLoopTest, APassPaysTheFirstEnvelopeTheButtonsShowItAndARestartKeepsIt) {
    launch();
    GameScene* scene = app->level().scene();
    ASSERT_NE(scene->hud.moneyLabel, nullptr) << "the server switches the game's envelopes on";
    EXPECT_EQ(scene->hud.moneyLabel->getString(), money(0.0));
    // The first hand-over offers the first envelope already; declined there,
    // the pass offers it again.
    ASSERT_EQ(top(), "NewbieHongBaoLayer");
    app->runFrames(4 * Simulation::kFramesPerSecond);  // its close button shows after 3 s
    ASSERT_EQ(app->press("giveUpBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    ASSERT_EQ(top(), "");

    scene->gamePass();
    ASSERT_TRUE(app->runUntilIdle());
    ASSERT_EQ(top(), "NewbieHongBaoLayer");
    ASSERT_EQ(app->press("getBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->finishVideo(0));
    app->runFrames(1);  // the platform's answer reaches the game in the next frame
    ASSERT_TRUE(app->runUntilIdle());
    EXPECT_EQ(scene->hud.moneyLabel->getString(), money(8.88));
    ASSERT_EQ(top(), "StartLayer");

    ASSERT_EQ(app->press("normalStartBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    ASSERT_NE(app->level().scene(), scene);
    EXPECT_EQ(app->level().scene()->board.level, 1);
    ASSERT_EQ(app->press("cashBtnTouchUpInside", 0), AppSimulation::Press::Done) << top() << " " << app->sceneName() << " " << ::testing::PrintToString(app->handlerNames());
    ASSERT_TRUE(app->runUntilIdle());
    ASSERT_EQ(top(), "CashLayer");
    auto* cash = dynamic_cast<CashLayer*>(PopupLayer::topDialog(engine::Director::getInstance()->getRunningScene()));
    EXPECT_EQ(cash->balanceLabel()->getString(), "8.88");

    launch();
    EXPECT_EQ(app->level().scene()->board.level, 1);
    EXPECT_EQ(app->level().scene()->hud.moneyLabel->getString(), money(8.88));
    EXPECT_NE(app->stateJson("state").find("\"money\":8.88"), std::string::npos) << app->stateJson("state");
}

TEST_F(MoneyLoopTest, TheInviteMoneyScreenTakesTypedTextAndAsksTheServer) {
    launch();
    // A new account: no invited friends, no invite money.
    std::string reply;
    // The callback writes into a local string, so the request has to finish within this test;
    // runUntilIdle sees to that before the reply is read.
    AssistantUtils::connect("wechatlogin", {{"code", "desk-new"}, {"platform", "2"}},
                            [&reply](bool, const std::string& body) { reply = body; }, 30);
    ASSERT_TRUE(app->runUntilIdle());
    const std::string code = AssistantUtils::userCodeFromReply(true, reply);
    ASSERT_FALSE(code.empty()) << reply;
    AssistantUtils::setUserCode(code);
    InviteCashLayer* screen = InviteCashLayer::create();
    ASSERT_NE(screen, nullptr);
    app->level().scene()->addChild(screen);
    ASSERT_TRUE(app->runUntilIdle());
    // The result is dropped on purpose: the later report must list no requests, so those of the
    // login and the screen's opening are taken out first.
    app->stateJson("state");
    // The screen's boxes are numbered 0 to 2, so typing into box 3 is refused.
    EXPECT_FALSE(app->input(3, "no such box"));
    ASSERT_TRUE(app->input(0, "pay me"));
    ASSERT_TRUE(app->input(1, "Ann"));
    // Box 2 is still empty at this press, so the tip has to appear in place of a request.
    ASSERT_EQ(app->press("cashBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    const std::string empty = app->stateJson("press");
    // The closing bracket is part of the match, so the tip must be the only toast.
    EXPECT_NE(empty.find("\"toasts\":[\"" + VeskoLibrary::LocalLanguage::localizedString("InviteCashIptTips") + "\"]"),
              std::string::npos)
        << empty.substr(0, 400);
    EXPECT_NE(empty.find("\"requests\":[]"), std::string::npos) << "nothing is sent with a box left empty";
    // With the last box filled the same press sends the request, typed text included. The account
    // has no invite money, so the answer shows up as the toast for too little.
    ASSERT_TRUE(app->input(2, "138 0000"));
    ASSERT_EQ(app->press("cashBtnTouchUpInside", 0), AppSimulation::Press::Done);
    ASSERT_TRUE(app->runUntilIdle());
    const std::string state = app->stateJson("press");
    EXPECT_NE(state.find("\"endpoint\":\"hbcash\""), std::string::npos) << state;
    EXPECT_NE(state.find("pay me"), std::string::npos) << state;
    EXPECT_NE(state.find("\"toasts\":[\"" + VeskoLibrary::LocalLanguage::localizedString("InviteCashLack") + "\"]"),
              std::string::npos)
        << state.substr(0, 400);
}

}  // namespace
}  // namespace app_test
