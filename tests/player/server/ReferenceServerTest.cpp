// The module against the reference game server over HTTPS on 127.0.0.1,
// through its own calls: the feature switches, a login, the invite data and
// withdrawals, and the avatars the server hands out.
#include <memory>
#include <string>
#include <vector>

#include "engine/events/EventDispatcher.h"
#include "engine/network/CurlTransfer.h"
#include "engine/network/NetTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"
#include "support/ReferenceServer.h"
#include "ui/LoginLayer.h"
#include "ui/PlainSceneFixture.h"

namespace ui_test {
namespace {

using Outcome = VeskoLibrary::DesktopPlatformBridge::LoginOutcome;

struct Reply {
    int calls = 0;
    bool ok = false;
    std::string body;
};

// The server starts only when a test calls start(), because each test may need other switches. The
// URL and the trusted certificates are settings of the module, not of the fixture, so they outlive
// a test unless TearDown puts them back.
class ReferenceServerTest : public PlainSceneTest {
protected:
    void TearDown() override {
        engine::setExtraTrustedCertificates("");
        AssistantUtils::setServerUrl(savedUrl);
        PlainSceneTest::TearDown();
    }
    // Starts the server and points the module at it, trusting its certificate.
    void start(const std::string& switches = "") {
        // A second call builds the new server before the old one is destroyed. Its address and
        // certificate may differ, so both are handed to the module again each time.
        server = std::make_unique<testsupport::ReferenceServer>(switches);
        // A failed ASSERT leaves only this function, not the test that called it, and it compiles
        // only because start() returns void.
        ASSERT_TRUE(server->ok()) << "pebblix-server did not start:\n" << server->log();
        AssistantUtils::setServerUrl(server->baseUrl());
        engine::setExtraTrustedCertificates(server->certificate());
    }
    static Reply send(const std::string& endpoint, const AssistantUtils::ServerParams& params) {
        // The callback holds its own share of the reply, so it can still write to it if it runs
        // after send() has given up waiting.
        auto reply = std::make_shared<Reply>();
        AssistantUtils::connect(
            endpoint, params,
            [reply](bool ok, const std::string& body) {
                ++reply->calls;
                reply->ok = ok;
                reply->body = body;
            },
            30);
        EXPECT_TRUE(nettest::stepUntil([&] { return reply->calls > 0; })) << endpoint;
        // Returns a copy as soon as the first callback has run, without extra frames, so a later
        // second call would not show in calls.
        return *reply;
    }
    // Logs in through the login dialog with the platform code given; the user code stored.
    std::string logIn(const std::string& platformCode) {
        // Cleared first, so the code returned at the end can only come from this login and not
        // from an earlier one.
        AssistantUtils::setUserCode("");
        bridge().setLoginDelay(0.1f);
        bridge().setLoginOutcome(Outcome::Succeed, platformCode);
        // This reference keeps the dialog alive after it has left the scene, so getParent() can
        // still be asked below.
        const engine::RefPtr<LoginLayer> dialog(LoginLayer::create());
        int closed = 0;
        dialog->closeCallback = [&closed] { ++closed; };
        scene->addChild(dialog.get());
        frames(1);
        // The result is dropped on purpose: clicks made before the button is pressed must not
        // count in the check for exactly one click below.
        clicks();
        EXPECT_TRUE(dialog->invokeHandler("loginBtnTouchUpInside"));
        EXPECT_TRUE(nettest::stepUntil([&] { return closed > 0; })) << "the dialog stayed: " << toast();
        // Without these frames a second run of closeCallback would come too late to be counted.
        nettest::stepAFewMore();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(clicks(), 1) << "the dialog closes by itself, without a click";
        EXPECT_EQ(dialog->getParent(), nullptr);
        return AssistantUtils::getUserCode();
    }

    std::unique_ptr<testsupport::ReferenceServer> server;
    // Read when the fixture is constructed, before start() can change the URL, so TearDown
    // restores the value from before the test.
    std::string savedUrl = AssistantUtils::getServerUrl();
};

TEST_F(ReferenceServerTest, TheStatusSwitchesAreApplied) {
    // Full function is on for status=0, while each of the others is off for 0. In the second row
    // ghbs=1 alone would allow the game feature, but status=1 turns full function off and the rest
    // with it.
    struct Case {
        std::string switches;
        bool full, gameHongBao, inviteHongBao, spin;
    } cases[] = {
        {"status=0,ghbs=0,ihbs=1,gss=1", true, false, true, true},
        {"status=1,ghbs=1,ihbs=0,gss=0", false, false, false, false},
    };
    for (const Case& c : cases) {
        start(c.switches);
        // Each row must start from the defaults, or a switch turned off by the row before could
        // pass for the effect of this reply.
        AssistantUtils::resetFeatureSwitches();
        const Reply reply = send("status", {{"version", "1.0"}});
        ASSERT_TRUE(reply.ok) << c.switches;
        AssistantUtils::applyStatusReply(reply.ok, reply.body);
        EXPECT_EQ(AssistantUtils::isFullFunc(), c.full) << c.switches;
        EXPECT_EQ(AssistantUtils::canGameHongBaoFunc(), c.gameHongBao) << c.switches;
        EXPECT_EQ(AssistantUtils::canInviteHongBaoFunc(), c.inviteHongBao) << c.switches;
        EXPECT_EQ(AssistantUtils::canGameSpinFunc(), c.spin) << c.switches;
    }
}

// One long story whose steps build on each other: the login gives the code that the admin commands
// and requests use, the friends give the money, and the first withdrawal decides the answer to the
// second.
TEST_F(ReferenceServerTest, ALoginThenTheInviteDataThenWithdrawals) {
    start();
    const std::string code = logIn("desk-ann");
    ASSERT_FALSE(code.empty());
    // userCodeFromReply returns its input only for a well-formed code, so this checks the form of
    // the stored code as well.
    EXPECT_EQ(AssistantUtils::userCodeFromReply(true, code), code);
    EXPECT_EQ(logIn("desk-ann"), code) << "the same platform code is the same account";

    // Starts at -1 so that the 0 expected below must have been written by the admin call.
    int status = -1;
    server->admin({"nickname", code, "Ann & Bob = 小明"}, &status);
    ASSERT_EQ(status, 0);
    // The two active friends bring 60 + 45.5 = 105.5, which is the invite money expected from info
    // and also the sum of the paid amounts in the list. Kim is added without --active and so must
    // come last, unpaid.
    server->admin({"add-friend", code, "Ike", "--money", "60", "--active"});
    server->admin({"add-friend", code, "Joy", "--money", "45.5", "--active"});
    server->admin({"add-friend", code, "Kim"});

    const Reply info = send("info", {{"code", code}});
    ASSERT_TRUE(AssistantUtils::applyInfoReply(info.ok, info.body)) << info.body;
    EXPECT_EQ(AssistantUtils::getUserName(), "Ann & Bob = 小明");
    EXPECT_FLOAT_EQ(AssistantUtils::getInviteHongBao(), 105.5f);
    const std::string avatarUrl = AssistantUtils::getUserImageUrl();
    // rfind with position 0 can match only at the very start, so this means that the avatar's URL
    // begins with the server's own address.
    EXPECT_EQ(avatarUrl.rfind(server->baseUrl(), 0), 0u) << avatarUrl;

    const Reply list = send("inviteelist", {{"code", code}});
    std::vector<InviteInfo> friends;
    int paid = 0;
    ASSERT_TRUE(AssistantUtils::readInviteList(list.ok, list.body, friends, paid)) << list.body;
    EXPECT_EQ(paid, 2);
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_TRUE(friends[0].active && friends[1].active && !friends[2].active);
    // Compares the sum because the test does not fix which of the two paid friends is listed
    // first.
    EXPECT_FLOAT_EQ(friends[0].amount + friends[1].amount, 105.5f);
    EXPECT_EQ(friends[2].nickname, "Kim");

    // The stored user's avatar comes from the server, over HTTPS.
    engine::Node* avatar = AssistantUtils::getUserImageNode("");
    scene->addChild(avatar);
    // Walks down to the sprite again on every call, so a sprite that was replaced is noticed as
    // well as one given a new texture.
    const auto picture = [avatar] {
        return dynamic_cast<engine::Sprite*>(avatar->getChildren().at(0)->getChildren().at(0))->getTexture();
    };
    // Must be read before any more frames run, while the placeholder is still showing; the wait
    // below ends when the texture differs from it.
    const engine::Texture2D* fallback = picture();
    EXPECT_TRUE(nettest::stepUntil([&] { return picture() != fallback; })) << "the avatar never arrived";

    // Values with the form's own characters arrive whole.
    const std::string account = "pay&me=now 支付", name = "王 小=明&", phone = "+86 138 0000";
    const Reply cash = send("hbcash", {{"code", code}, {"zfb", account}, {"name", name}, {"phone", phone}});
    EXPECT_EQ(AssistantUtils::cashReplyMessageKey(cash.ok, cash.body), "InviteCashOK") << cash.body;
    const std::string payouts = server->admin({"withdrawals", "--payee"});
    // The listing separates its fields with tabs, and the leading tab makes the account match from
    // its first character. In form data a bare "+" stands for a space, so the phone number arrives
    // whole only if its "+" was encoded.
    EXPECT_NE(payouts.find("\t" + account + "\t" + name + "\t" + phone), std::string::npos) << payouts;
    // The same request again: the account has already withdrawn, so the answer changes from OK to
    // "did".
    const Reply again = send("hbcash", {{"code", code}, {"zfb", account}, {"name", name}, {"phone", phone}});
    EXPECT_EQ(AssistantUtils::cashReplyMessageKey(again.ok, again.body), "InviteCashDid") << again.body;

    const Reply status2 = send("hbcashstatus", {{"code", code}});
    EXPECT_EQ(AssistantUtils::cashStatusKeyFromReply(status2.ok, status2.body), "InviteCashStatus_0") << status2.body;

    // A new account has no friends and so no invite money. Its withdrawal is refused as "lack",
    // and the refusal must leave the status open for a later try.
    const std::string other = logIn("desk-bob");
    ASSERT_NE(other, code);
    const Reply lack = send("hbcash", {{"code", other}, {"zfb", "a"}, {"name", "b"}, {"phone", "c"}});
    EXPECT_EQ(AssistantUtils::cashReplyMessageKey(lack.ok, lack.body), "InviteCashLack") << lack.body;
    const Reply open = send("hbcashstatus", {{"code", other}});
    EXPECT_TRUE(AssistantUtils::cashStatusAllowsWithdrawal(open.ok, open.body)) << open.body;
}

// The platform reports success here and it is the server that turns the 200-character code down.
// The dialog must then stay in the scene, unlike after a good login, so that the player can try
// again.
TEST_F(ReferenceServerTest, ARefusedPlatformCodeIsAFailedLogin) {
    start();
    bridge().setLoginDelay(0.1f);
    bridge().setLoginOutcome(Outcome::Succeed, std::string(200, 'x'));
    const engine::RefPtr<LoginLayer> dialog(LoginLayer::create());
    scene->addChild(dialog.get());
    frames(1);
    ASSERT_TRUE(dialog->invokeHandler("loginBtnTouchUpInside"));
    // The loading node goes away once the reply has been handled, so the toast and the user code
    // are checked only after that.
    EXPECT_TRUE(nettest::stepUntil([&] { return dialog->getChildByName(LoginLayer::kLoadingName) == nullptr; }));
    EXPECT_EQ(toast(), localized("LoginFailed"));
    EXPECT_EQ(AssistantUtils::getUserCode(), "");
    EXPECT_EQ(dialog->getParent(), scene);
}

}  // namespace
}  // namespace ui_test
