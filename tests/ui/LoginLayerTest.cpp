// The login dialog against a game server on 127.0.0.1: the platform's login,
// the overlay with its 10 s limit, the server's answers and the toasts.
#include <memory>
#include <string>

#include "PlainSceneFixture.h"
#include "engine/network/NetTestSupport.h"
#include "services/AdUtils.h"
#include "support/TlsTestServer.h"
#include "ui/LoadingLayer.h"
#include "ui/LoginLayer.h"

namespace ui_test {
namespace {

using Outcome = VeskoLibrary::DesktopPlatformBridge::LoginOutcome;

// A login here takes two waits: the platform bridge hands over its code half a second after the
// tap, counted in frames, and then the local server answers with whatever `reply` holds. Tests
// steer the first through the bridge's outcome and the second through `reply`.
class LoginLayerTest : public PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        ASSERT_TRUE(game.ok());
        // Half a second is 30 frames, which leaves room to look at the overlay between the tap and
        // the arrival of the code.
        bridge().setLoginDelay(0.5f);
        bridge().setLoginOutcome(Outcome::Succeed, "wx-code");
        // The banner is loaded before the dialog exists, so that a test can tell it stays hidden
        // while the dialog is open.
        VeskoLibrary::AdUtils::bannerLoad(true, 0.f, nullptr);
        dialog = LoginLayer::create();
        ASSERT_NE(dialog, nullptr);
        dialog->closeCallback = [this] { ++closed; };
        scene->addChild(dialog.get());
        frames(1);
        clicks();
    }
    // Null once the overlay has been taken off the dialog, which is how the tests see that a login
    // has ended.
    engine::Node* overlay() const { return dialog->getChildByName(LoginLayer::kLoadingName); }
    bool open() const { return dialog->getParent() == scene; }
    // Taps the login button and runs frames until the dialog has heard back
    // from the server (or, without a request, for `seconds`).
    void logIn(float seconds = 0.f) {
        // Counted before the tap, because in a test with several logins an earlier request would
        // otherwise end the wait at once.
        const std::size_t before = game.server().requests().size();
        ASSERT_TRUE(dialog->invokeHandler("loginBtnTouchUpInside"));
        if (seconds > 0.f) {
            frames(static_cast<int>(seconds * 60));
            return;
        }
        ASSERT_TRUE(nettest::stepUntil([&] { return game.server().requests().size() > before; }));
        // A request that has reached the server is not yet an answer; the overlay's going shows
        // that the dialog has dealt with the reply.
        ASSERT_TRUE(nettest::stepUntil([&] { return overlay() == nullptr; }));
    }

    // Read anew for each request, so it can change between logins. It is declared before the
    // server, whose handler uses it, and so outlives it.
    std::string reply;
    servertest::GameServerStandIn game{[this](const nettest::ServedRequest&) { return reply; }};
    // Held by the test, so that it can be looked at after it has closed.
    engine::RefPtr<LoginLayer> dialog;
    int closed = 0;
};

TEST_F(LoginLayerTest, AUserCodeIsStoredAndTheDialogClosesWithoutAClick) {
    reply = servertest::httpReply("123");
    logIn();
    EXPECT_EQ(clicks(), 1) << "only the login button's own click";
    EXPECT_EQ(AssistantUtils::getUserCode(), "123");
    EXPECT_FALSE(open());
    frames(5);
    EXPECT_EQ(closed, 1);
    const nettest::ServedRequest sent = game.server().requests().back();
    EXPECT_EQ(sent.path, "/pebblix/wechatlogin.do");
    // The order of the two form fields is not fixed, so both are accepted.
    EXPECT_TRUE(sent.body == "code=wx-code&platform=2&" || sent.body == "platform=2&code=wx-code&") << sent.body;
}

TEST_F(LoginLayerTest, AnyOtherAnswerIsAFailedLoginAndTheDialogStays) {
    // "0123" is refused for its leading zero although it is all digits, and "123" with status 500
    // shows that a good body does not make up for a failed status.
    const std::string answers[] = {
        servertest::httpReply("0123"),        servertest::httpReply("illegal"),
        servertest::httpReply("dberror"),     servertest::httpReply("code2sessionfail"),
        servertest::httpReply(""),            servertest::httpReply("twelve"),
        servertest::httpReply("123", 500),    servertest::httpReply("12", 200, 100),
    };
    for (const std::string& answer : answers) {
        reply = answer;
        logIn();
        EXPECT_EQ(toast(), localized("LoginFailed")) << answer;
        EXPECT_EQ(AssistantUtils::getUserCode(), "") << answer;
        EXPECT_TRUE(open()) << answer;
        // Without this the next round could find the old toast and pass without showing one of its
        // own.
        scene->removeChildByName(AssistantUtils::kMsgBoxName);
    }
    // A server whose certificate is not trusted is never asked.
    reply = servertest::httpReply("123");
    engine::setExtraTrustedCertificates("");
    const std::size_t asked = game.server().requests().size();
    // The handler is called directly because logIn() waits for a new request, and here none
    // arrives.
    ASSERT_TRUE(dialog->invokeHandler("loginBtnTouchUpInside"));
    ASSERT_TRUE(nettest::stepUntil([&] { return overlay() == nullptr; }));
    EXPECT_EQ(toast(), localized("LoginFailed"));
    EXPECT_EQ(game.server().requests().size(), asked);
    EXPECT_EQ(AssistantUtils::getUserCode(), "");
    EXPECT_EQ(closed, 0);
}

TEST_F(LoginLayerTest, ThePlatformsRefusalsShowTheirToasts) {
    for (auto [outcome, key] : {std::pair{Outcome::Fail, "LoginFailed"}, std::pair{Outcome::Cancel, "LoginCancel"}}) {
        bridge().setLoginOutcome(outcome);
        // One second is past the bridge's half second; with no request to wait for, the time has
        // to be given.
        logIn(1.f);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_EQ(toast(), localized(key));
        EXPECT_TRUE(open());
        scene->removeChildByName(AssistantUtils::kMsgBoxName);
    }
    EXPECT_TRUE(game.server().requests().empty());
}

TEST_F(LoginLayerTest, TheOverlayGoesAfterTenSecondsUnlessTheCodeArrives) {
    EXPECT_FALSE(bridge().isBannerVisible());
    bridge().setWechatAvailable(false);
    // 9.9 s are 594 frames, just short of the limit; the 12 frames further down bring it to 10.1
    // s, just past it.
    logIn(9.9f);
    ASSERT_NE(overlay(), nullptr);
    // rfind() from position 0 is a test for a prefix: the label may carry more after the text.
    EXPECT_EQ(dynamic_cast<LoadingLayer*>(overlay())->label()->getString().rfind(localized("Logining"), 0), 0u);
    frames(12);
    EXPECT_EQ(overlay(), nullptr);
    // Running out of time is silent, unlike a refusal or a failed answer.
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(open());
    EXPECT_FALSE(bridge().isBannerVisible()) << "the dialog is still open";

    // The code arrives: the overlay stays, without its job, until the server answers.
    game.server().holdConnections(true);
    bridge().setWechatAvailable(true);
    // 0.6 s are 36 frames, six more than the code needs to arrive, so the dialog is now waiting
    // for the server alone.
    logIn(0.6f);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->isScheduled(LoginLayer::kAutoCloseKey));
    frames(11 * 60);
    EXPECT_NE(overlay(), nullptr);
    // The server gives up on the connection (once it has taken it): the failure is the answer.
    ASSERT_TRUE(nettest::stepUntil([&] {
        game.server().dropHeldConnections();
        return overlay() == nullptr;
    }));
    EXPECT_EQ(toast(), localized("LoginFailed"));
}

TEST_F(LoginLayerTest, AnAnswerForAClosedDialogIsDropped) {
    reply = servertest::httpReply("77");
    ASSERT_TRUE(dialog->invokeHandler("loginBtnTouchUpInside"));
    // One frame past the 30 of the platform's delay: the code has arrived and the dialog is asking
    // the server when it is closed.
    frames(31);
    ASSERT_NE(overlay(), nullptr);
    dialog->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    EXPECT_TRUE(nettest::stepUntil([&] { return !game.server().requests().empty(); }));
    // The request has only reached the server so far; these steps give its answer time to come
    // back, or the checks below would pass too early.
    nettest::stepAFewMore();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(AssistantUtils::getUserCode(), "");
    EXPECT_EQ(toast(), "");
}

}  // namespace
}  // namespace ui_test
