// Withdrawing the invite money: the three boxes, the request with what was
// typed, the overlay only for a slow answer, the four outcomes (three close
// the invite window after their message, a failure stays), and the reference
// server's own answers.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "PlainSceneFixture.h"
#include "engine/network/CurlTransfer.h"
#include "engine/network/NetTestSupport.h"
#include "engine/ui/EditBox.h"
#include "support/ReferenceServer.h"
#include "support/TlsTestServer.h"
#include "ui/InviteCashLayer.h"

namespace ui_test {
namespace {

// Base for the withdrawal tests. open() hangs a new InviteCashLayer inside a PopupLayer that
// stands for the invite window, fill() types into it, and the test then presses the cash button.
// open() has to come first, since window and screen are null until then. The screen is a raw
// pointer to a child of the window, so a second open() replaces both.
class InviteCashTest : public PlainSceneTest {
protected:
    // Opens the screen inside a window standing in for the invite window.
    void open() {
        window = engine::createWithInit<PopupLayer>();
        scene->addChild(window.get());
        screen = InviteCashLayer::create();
        ASSERT_NE(screen, nullptr);
        window->addChild(screen);
        frames(1);
        // Called for its effect, as the result is dropped; after this a test expects exactly one
        // click for one press.
        clicks();
    }
    void fill(const std::string& account, const std::string& name, const std::string& phone) {
        const std::string texts[] = {account, name, phone};
        ASSERT_EQ(screen->inputBoxes().size(), 3u);
        // The boxes are filled by position: account, name, phone. The size check above keeps the
        // index within the three texts.
        for (int i = 0; i < 3; ++i) screen->inputBoxes()[i]->typeText(texts[i]);
    }
    engine::Node* overlay() const { return screen->getChildByName(InviteCashLayer::kLoadingName); }
    // Sends the request and waits for its answer without letting game time
    // pass (frames of 0 s), as an answer within the first frames would come.
    void sendAndWaitForAnswer() {
        ASSERT_TRUE(screen->invokeHandler("cashBtnTouchUpInside"));
        // Up to 4000 turns with 2 ms of sleep each give the answer at least 8 s of real time,
        // while the game clock stands still and the overlay's half second can't run out. The loop
        // ends at the first toast, so no older toast may still be showing.
        for (int turn = 0; turn < 4000 && toast().empty(); ++turn) {
            director()->step(0.f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(toast().empty()) << "no answer";
    }
    // A window that has closed no longer has the scene as its parent.
    bool windowOpen() const { return window->getParent() == scene; }

    // Held by the test, so that it can be looked at after it has closed.
    engine::RefPtr<PopupLayer> window;
    InviteCashLayer* screen = nullptr;
};

class InviteCashStandInTest : public InviteCashTest {
protected:
    void SetUp() override {
        InviteCashTest::SetUp();
        ASSERT_TRUE(game.ok());
        // Set before anything is sent, because the requests are expected to carry it as
        // "code=4711&".
        AssistantUtils::setUserCode("4711");
        open();
    }
    std::string reply;
    // Atomic because the handler polls it while the test's own thread goes on stepping frames. The
    // handler returns only once it is false again.
    std::atomic<bool> holdAnswer{false};
    // Declared after reply and holdAnswer, so it is destroyed before the two members its handler
    // reads.
    servertest::GameServerStandIn game{[this](const nettest::ServedRequest&) {
        while (holdAnswer) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return reply;
    }};
};

TEST_F(InviteCashStandInTest, AnEmptyBoxSendsNothing) {
    fill("pay", "", "138");
    ASSERT_TRUE(screen->invokeHandler("cashBtnTouchUpInside"));
    EXPECT_EQ(toast(), localized("InviteCashIptTips"));
    EXPECT_EQ(clicks(), 1);
    // Gives a request sent in spite of the empty box time to arrive; without it the empty list
    // would prove little.
    nettest::stepAFewMore();
    EXPECT_TRUE(game.server().requests().empty());
}

TEST_F(InviteCashStandInTest, TheAnswersAreShownAndADefiniteOneClosesTheInviteWindow) {
    struct Case {
        std::string body;
        int status;
        const char* key;
        bool closes;
    } cases[] = {
        {R"({"status": "1"})", 200, "InviteCashOK", true},
        {R"({"error": "did"})", 200, "InviteCashDid", true},
        {R"({"error": "lack"})", 200, "InviteCashLack", true},
        {R"({"error": "no"})", 200, "LoadFailed", false},
        {"[1]", 200, "LoadFailed", false},
        {"", 500, "LoadFailed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The first three cases close their window, so the second to fourth need a new one. The
        // fourth leaves it open, and the last two go on in the same boxes.
        if (!windowOpen()) open();
        reply = servertest::httpReply(c.body, c.status);
        fill("pay&me=now 支付", "王 小明", "+86 138");
        // The server keeps the requests of earlier cases, so one press is checked as one more than
        // before.
        const std::size_t before = game.server().requests().size();
        sendAndWaitForAnswer();
        EXPECT_EQ(toast(), localized(c.key));
        EXPECT_EQ(overlay(), nullptr) << "an answer within 0.5 s shows no overlay";
        ASSERT_EQ(game.server().requests().size(), before + 1);
        const std::string form = game.server().requests().back().body;
        EXPECT_NE(form.find("code=4711&"), std::string::npos) << form;
        // Spaces must arrive as %20 and the other characters as UTF-8 bytes in percent form. The
        // closing & pins the end of the value, so nothing may follow the name.
        EXPECT_NE(form.find("name=%E7%8E%8B%20%E5%B0%8F%E6%98%8E&"), std::string::npos) << form;
        // Roughly the time after which the slow-answer test sees the overlay, so one still
        // scheduled after the answer would turn up here or by the end of the frames below.
        frames(30);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_TRUE(windowOpen()) << "the message shows first";
        frames(75);
        EXPECT_EQ(windowOpen(), !c.closes);
    }
}

TEST_F(InviteCashStandInTest, ASlowAnswerShowsTheOverlayAfterHalfASecondUntilItComes) {
    reply = servertest::httpReply(R"({"error": "lack"})");
    holdAnswer = true;
    fill("pay", "Ann", "138");
    ASSERT_TRUE(screen->invokeHandler("cashBtnTouchUpInside"));
    // The overlay is due between frame 29 and frame 31.
    frames(29);
    EXPECT_EQ(overlay(), nullptr);
    frames(2);
    ASSERT_NE(overlay(), nullptr);
    holdAnswer = false;
    ASSERT_TRUE(nettest::stepUntil([&] { return overlay() == nullptr; }));
    EXPECT_EQ(toast(), localized("InviteCashLack"));
}

TEST_F(InviteCashTest, TheReferenceServerPaysOnceAndOnlyWithEnoughInviteMoney) {
    testsupport::ReferenceServer server;
    ASSERT_TRUE(server.ok()) << server.log();
    const std::string savedUrl = AssistantUtils::getServerUrl();
    AssistantUtils::setServerUrl(server.baseUrl());
    engine::setExtraTrustedCertificates(server.certificate());

    // Two accounts: one whose friends brought 120, one with none.
    std::string codes[2];
    for (int i = 0; i < 2; ++i) {
        std::string body;
        // The empty body means "no answer yet", so an empty reply is stored as "-" to end the
        // wait. The callback writes to a local of this turn, which is why the turn waits for it.
        AssistantUtils::connect("wechatlogin", {{"code", i == 0 ? "desk-rich" : "desk-poor"}, {"platform", "2"}},
                                [&body](bool, const std::string& reply) { body = reply.empty() ? "-" : reply; }, 30);
        ASSERT_TRUE(nettest::stepUntil([&] { return !body.empty(); }));
        codes[i] = AssistantUtils::userCodeFromReply(true, body);
        ASSERT_FALSE(codes[i].empty()) << body;
    }
    int status = -1;
    server.admin({"add-friend", codes[0], "Ike", "--money", "120", "--active"}, &status);
    ASSERT_EQ(status, 0);

    // The order matters: account 0 can be told "InviteCashDid" only after its own successful
    // withdrawal. Account 1 has no friends and is refused.
    const std::pair<int, const char*> attempts[] = {{1, "InviteCashLack"}, {0, "InviteCashOK"}, {0, "InviteCashDid"}};
    for (const auto& [account, key] : attempts) {
        SCOPED_TRACE(key);
        AssistantUtils::setUserCode(codes[account]);
        open();
        fill("pay-" + codes[account], "Ann", "138");
        ASSERT_TRUE(screen->invokeHandler("cashBtnTouchUpInside"));
        ASSERT_TRUE(nettest::stepUntil([&] { return !toast().empty(); }));
        EXPECT_EQ(toast(), localized(key));
        // Long enough for the window to close and the toast to go; otherwise the next attempt's
        // wait would end on the old toast.
        frames(100);
        EXPECT_FALSE(windowOpen());
    }
    // The account typed in the first box must have reached the server's records.
    EXPECT_NE(server.admin({"withdrawals", "--payee"}).find("pay-" + codes[0]), std::string::npos);

    engine::setExtraTrustedCertificates("");
    AssistantUtils::setServerUrl(savedUrl);
}

}  // namespace
}  // namespace ui_test
