// The invite flow: the login detour (finished and cancelled), the two
// requests with the overlay for slow answers, the failures that end the flow
// with "LoadFailed", and, against the reference server with friends made by
// its operators' commands, the choice between the two invite windows.
#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "PlainSceneFixture.h"
#include "engine/network/CurlTransfer.h"
#include "engine/network/NetTestSupport.h"
#include "support/ReferenceServer.h"
#include "support/TlsTestServer.h"
#include "ui/InviteLayers.h"
#include "ui/LoginLayer.h"

namespace ui_test {
namespace {

using Outcome = VeskoLibrary::DesktopPlatformBridge::LoginOutcome;

class InviteFlowTest : public PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        AssistantUtils::setFullFunc(true);
        bridge().setLoginDelay(0.1f);
    }
    // The callbacks just count, so firsts and seconds tell how far the flow has come. The counters
    // add up over repeated calls unless the test resets them.
    void start() {
        AssistantUtils::showInvite(scene, [this] { ++firsts; }, [this] { ++seconds; });
    }
    // An empty name means that no dialog is open, which is how the tests see that the flow has
    // ended.
    std::string topName() const {
        PopupLayer* top = PopupLayer::topDialog(scene);
        return top != nullptr ? top->dialogClassName() : "";
    }
    // Either window ends the wait, so the caller must still cast the top dialog to learn which one
    // opened.
    bool waitForWindow() {
        return nettest::stepUntil([&] { return topName() == "Invite1Layer" || topName() == "Invite2Layer"; });
    }
    engine::Node* overlay() const { return scene->getChildByName("LoadingLayer"); }

    int firsts = 0;
    int seconds = 0;
};

TEST_F(InviteFlowTest, ACancelledLoginEndsTheFlowWithTheSecondCallbackOnce) {
    bridge().setLoginOutcome(Outcome::Cancel);
    start();
    EXPECT_EQ(firsts, 1);
    ASSERT_EQ(topName(), "LoginLayer");
    auto* login = dynamic_cast<LoginLayer*>(PopupLayer::topDialog(scene));
    ASSERT_TRUE(login->invokeHandler("loginBtnTouchUpInside"));
    frames(30);
    EXPECT_EQ(toast(), localized("LoginCancel"));
    EXPECT_EQ(seconds, 0) << "the login dialog stays open for another try";
    frames(100);  // the toast goes
    // Closing the dialog, not the cancelled login, ends the flow: seconds goes from 0 to 1 here,
    // while firsts keeps the 1 it got in start().
    ASSERT_TRUE(login->invokeHandler("closeBtnTouchUpInside"));
    frames(120);
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(topName(), "");
}

// A stand-in server whose answers the test sets per endpoint.
class InviteFlowStandInTest : public InviteFlowTest {
protected:
    // The stored user code lets the flow skip the login. The default answers are complete, so a
    // test replaces just the one it is about.
    void SetUp() override {
        InviteFlowTest::SetUp();
        ASSERT_TRUE(game.ok());
        AssistantUtils::setUserCode("4711");
        replies["info"] = servertest::httpReply(R"({"nickname": "Ann", "avatarurl": "", "hongbao": "12.5"})");
        replies["inviteelist"] = servertest::httpReply(R"({"gotlist": [], "waitlist": [{"nickname": "Bo"}]})");
    }
    std::map<std::string, std::string> replies;
    // Atomic, as the test changes it while the server's handler polls it.
    std::atomic<bool> hold{false};
    // Declared after replies and hold, which its handler uses, so it is constructed after them and
    // destroyed before them.
    servertest::GameServerStandIn game{[this](const nettest::ServedRequest& request) {
        while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Cuts the 9 characters of "/pebblix/" and the 3 of ".do": "/pebblix/info.do" has 16,
        // which leaves the 4 of "info". A name without an entry in replies gets a 404.
        const std::string name = request.path.substr(9, request.path.size() - 9 - 3);  // /pebblix/NAME.do
        return replies.count(name) ? replies[name] : servertest::httpReply("", 404);
    }};
};

TEST_F(InviteFlowStandInTest, ASlowAnswerShowsTheOverlayUntilTheWindowOpens) {
    // Keep ASSERTs out of the lines up to hold = false: one that failed would leave the test with
    // the handler still waiting.
    hold = true;
    start();
    EXPECT_EQ(firsts, 1);
    // Pins the overlay's delay from both sides: not there after 29 frames, there after 31.
    frames(29);
    EXPECT_EQ(overlay(), nullptr);
    frames(2);
    EXPECT_NE(overlay(), nullptr);
    hold = false;
    ASSERT_TRUE(waitForWindow());
    EXPECT_EQ(overlay(), nullptr);
    auto* window = dynamic_cast<Invite1Layer*>(PopupLayer::topDialog(scene));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->friends().size(), 1u);
    EXPECT_FALSE(window->friends()[0].active);
    EXPECT_EQ(AssistantUtils::getUserName(), "Ann");
    EXPECT_FLOAT_EQ(AssistantUtils::getInviteHongBao(), 12.5f);
    // Before the window: second, then first; the window closes with second.
    EXPECT_EQ(firsts, 2);
    EXPECT_EQ(seconds, 1);
    ASSERT_TRUE(window->invokeHandler("closeBtnTouchUpInside"));
    EXPECT_EQ(seconds, 2);
}

TEST_F(InviteFlowStandInTest, AFailedOrIncompleteAnswerShowsLoadFailedAndThenRunsTheSecondCallback) {
    // Each entry breaks one endpoint and leaves the other intact: an error status, a missing
    // field, an amount that is no finite float ("1e39" is beyond the float maximum of about
    // 3.4e38), or an array where an object belongs.
    const std::pair<const char*, std::string> failures[] = {
        {"info", servertest::httpReply("", 500)},
        {"info", servertest::httpReply(R"({"nickname": "Ann", "avatarurl": ""})")},
        {"info", servertest::httpReply(R"({"nickname": "Ann", "avatarurl": "", "hongbao": "nan"})")},
        {"info", servertest::httpReply(R"({"nickname": "Ann", "avatarurl": "", "hongbao": "1e39"})")},
        {"inviteelist", servertest::httpReply(R"({"gotlist": [{"nickname": "Bo", "hongbao": "inf"}], "waitlist": []})")},
        {"inviteelist", servertest::httpReply(R"({"gotlist": []})")},
        {"inviteelist", servertest::httpReply("[]")},
    };
    for (const auto& [endpoint, reply] : failures) {
        SCOPED_TRACE(reply);
        // Restored at the end of the round, so that the next case again has a single broken
        // answer.
        const auto saved = replies;
        replies[endpoint] = reply;
        firsts = seconds = 0;
        start();
        ASSERT_TRUE(nettest::stepUntil([&] { return !toast().empty(); }));
        EXPECT_EQ(toast(), localized("LoadFailed"));
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_EQ(seconds, 0) << "after the toast";
        // Lets the toast run out, which brings the second callback. The next round needs this too,
        // since it waits for a toast that is not empty.
        frames(100);
        EXPECT_EQ(seconds, 1);
        EXPECT_EQ(firsts, 1);
        EXPECT_EQ(topName(), "");
        replies = saved;
    }
}

TEST_F(InviteFlowTest, AgainstTheReferenceServerTheNumberOfPaidFriendsPicksTheWindow) {
    testsupport::ReferenceServer server;
    ASSERT_TRUE(server.ok()) << server.log();
    const std::string savedUrl = AssistantUtils::getServerUrl();
    AssistantUtils::setServerUrl(server.baseUrl());
    engine::setExtraTrustedCertificates(server.certificate());

    // Not logged in: the login comes first, and the flow goes on after it.
    bridge().setLoginOutcome(Outcome::Succeed, "desk-inviter");
    start();
    ASSERT_EQ(topName(), "LoginLayer");
    ASSERT_TRUE(PopupLayer::topDialog(scene)->invokeHandler("loginBtnTouchUpInside"));
    ASSERT_TRUE(waitForWindow());
    const std::string code = AssistantUtils::getUserCode();
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(seconds, 2) << "once when the login closed, once before the window";
    auto* first = dynamic_cast<Invite1Layer*>(PopupLayer::topDialog(scene));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->friends().empty());
    first->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);

    int status = -1;
    // Friends 0 to 3 are paid and active, the other ten are not. With 14 friends in all but 4
    // paid, Invite1Layer must still open, so the total does not decide.
    for (int i = 0; i < 14; ++i) {
        std::vector<std::string> command = {"add-friend", code, "friend" + std::to_string(i)};
        if (i < 4) command.insert(command.end(), {"--money", "2.5", "--active"});
        server.admin(command, &status);
        ASSERT_EQ(status, 0) << server.log();
    }
    start();
    ASSERT_TRUE(waitForWindow());
    auto* few = dynamic_cast<Invite1Layer*>(PopupLayer::topDialog(scene));
    ASSERT_NE(few, nullptr) << topName();
    EXPECT_EQ(few->friends().size(), 14u);
    EXPECT_EQ(few->inviteButtonLabel()->getString(), VeskoLibrary::LocalLanguage::localizedFormat("InviteBtnWithNum", 4));
    few->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);

    // The fifth paid friend tips the choice from Invite1Layer to Invite2Layer.
    server.admin({"add-friend", code, "friend14", "--money", "1", "--active"}, &status);
    ASSERT_EQ(status, 0);
    start();
    ASSERT_TRUE(waitForWindow());
    auto* many = dynamic_cast<Invite2Layer*>(PopupLayer::topDialog(scene));
    ASSERT_NE(many, nullptr) << topName();
    EXPECT_EQ(many->friends().size(), 15u);
    EXPECT_EQ(std::count_if(many->friends().begin(), many->friends().end(), [](const InviteInfo& f) { return f.active; }),
              5);
    // Invite2Layer sends a request of its own once built; these steps give it time before the
    // window closes and the server settings are put back.
    nettest::stepAFewMore();
    many->closeBtnTouchUpInside(nullptr, PopupLayer::kTouchUpOutside);
    AssistantUtils::setServerUrl(savedUrl);
    engine::setExtraTrustedCertificates("");
}

}  // namespace
}  // namespace ui_test
