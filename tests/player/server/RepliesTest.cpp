// What the game takes from each endpoint's reply, and what it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "sim/Headless.h"
#include "support/TempDir.h"

namespace {

// The parsers under test take a request's success flag and body as plain arguments, so the cases
// hand them replies directly and no server runs. What they store is static state in AssistantUtils
// that outlives a test, which is why the feature switches are reset both before and after.
class Replies : public ::testing::Test {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = sandbox.root();
        Headless::setUp(options);
        AssistantUtils::resetFeatureSwitches();
    }
    void TearDown() override {
        AssistantUtils::resetFeatureSwitches();
        engine::Director::getInstance()->reset();
    }
    // Built with the fixture before SetUp reads its root, and destroyed only after TearDown has
    // finished with the engine.
    testsupport::TempDir sandbox{"pebblix-replies"};
};

// Full function is off unless status is the JSON string "0"; the number 0, a missing field or
// unparsable text does not turn it on. The other three switches work the other way round: each
// stays on unless its own field is the string "0". They are read even without a status, as the
// reply holding only ihbs shows.
TEST_F(Replies, StatusSwitchesOnlyForTheTextZero) {
    struct Case {
        bool ok;
        std::string body;
        bool full, gameHongBao, inviteHongBao, spin;
    } cases[] = {
        {true, R"({"status":"0","ghbs":"1","ihbs":"1","gss":"1"})", true, true, true, true},
        {true, R"({"status":"0","ghbs":1})", true, true, true, true},
        {true, R"({"status":"1","ghbs":"0","ihbs":"0","gss":"0"})", false, false, false, false},
        {true, R"({"status":0,"ghbs":0})", false, true, true, true},
        {true, R"({"ihbs":"0"})", false, true, false, true},
        {true, R"(["status","0"])", false, true, true, true},
        {true, R"({"status":"0")", false, true, true, true},
        {true, "0", false, true, true, true},
        {false, "", false, true, true, true},
    };
    for (const Case& c : cases) {
        // The third case turns everything off, and a reply that sets nothing would otherwise
        // inherit that from the case before it.
        AssistantUtils::resetFeatureSwitches();
        AssistantUtils::applyStatusReply(c.ok, c.body);
        // Has to be read before setFullFunc(true) below overwrites what the reply set.
        EXPECT_EQ(AssistantUtils::isFullFunc(), c.full) << c.body;
        // The other features count only with full function on.
        AssistantUtils::setFullFunc(true);
        EXPECT_EQ(AssistantUtils::canGameHongBaoFunc(), c.gameHongBao) << c.body;
        EXPECT_EQ(AssistantUtils::canInviteHongBaoFunc(), c.inviteHongBao) << c.body;
        EXPECT_EQ(AssistantUtils::canGameSpinFunc(), c.spin) << c.body;
    }
}

// A code must be the one canonical spelling of a signed 64-bit number. 9223372036854775807 is the
// largest and passes, one more is refused; "0123", "00" and "+5" are refused although they would
// parse as numbers. A refusal comes back as an empty string.
TEST_F(Replies, AUserCodeIsACanonicalDecimalNumber) {
    const std::vector<std::string> accepted = {"123", "0", "-42", "9223372036854775807", "-9223372036854775808"};
    for (const std::string& body : accepted) EXPECT_EQ(AssistantUtils::userCodeFromReply(true, body), body);
    const std::vector<std::string> refused = {"0123", "illegal", "dberror", "code2sessionfail", "", "abc",
                                              "+5", " 7", "7 ", "12a", "9223372036854775808", "1e3", "00"};
    for (const std::string& body : refused) EXPECT_EQ(AssistantUtils::userCodeFromReply(true, body), "") << body;
    // The success flag counts first: the same body was accepted above.
    EXPECT_EQ(AssistantUtils::userCodeFromReply(false, "123"), "");
}

// An error field is looked at before status, so {"error":"did","status":"1"} still reads as
// already done. Without an error, status means success whatever its value, the string "1" or the
// number 7. An unknown error, an empty object and text that is not JSON all end as LoadFailed.
TEST_F(Replies, WithdrawalAnswersBecomeTheirMessages) {
    struct Case {
        bool ok;
        std::string body;
        std::string message;
    } cases[] = {
        {true, R"({"status":"1"})", "InviteCashOK"},
        {true, R"({"status":7})", "InviteCashOK"},
        {true, R"({"error":"did"})", "InviteCashDid"},
        {true, R"({"error":"lack"})", "InviteCashLack"},
        {true, R"({"error":"no"})", "LoadFailed"},
        {true, R"({"error":"did","status":"1"})", "InviteCashDid"},
        {true, R"({})", "LoadFailed"},
        {true, "did", "LoadFailed"},
        {false, "", "LoadFailed"},
    };
    for (const Case& c : cases) EXPECT_EQ(AssistantUtils::cashReplyMessageKey(c.ok, c.body), c.message) << c.body;
}

// Two functions read the same reply. The key is "InviteCashStatus_" plus the status text and needs
// a string, so the number 2 gives no key. Only the error "no" opens the button, and it also
// suppresses the key when a status stands beside it. A failed request gives neither.
TEST_F(Replies, WithdrawalStatusShowsItsTextOrOpensTheButton) {
    struct Case {
        bool ok;
        std::string body;
        std::string key;
        bool allows;
    } cases[] = {
        {true, R"({"status":"2"})", "InviteCashStatus_2", false},
        {true, R"({"error":"no"})", "", true},
        {true, R"({"error":"no","status":"1"})", "", true},
        {true, R"({"error":"yes"})", "", false},
        {true, R"({"status":2})", "", false},
        {false, "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AssistantUtils::cashStatusKeyFromReply(c.ok, c.body), c.key) << c.body;
        EXPECT_EQ(AssistantUtils::cashStatusAllowsWithdrawal(c.ok, c.body), c.allows) << c.body;
    }
}

TEST_F(Replies, InfoIsStoredOnlyWhenWhole) {
    // A known name, so that a refused reply which had already stored its nickname would be
    // noticed. The first reply below lacks only hongbao.
    AssistantUtils::setUserName("before");
    EXPECT_FALSE(AssistantUtils::applyInfoReply(true, R"({"nickname":"Ann","avatarurl":"https://a/1.png"})"));
    EXPECT_FALSE(AssistantUtils::applyInfoReply(false, ""));
    EXPECT_EQ(AssistantUtils::getUserName(), "before");

    ASSERT_TRUE(AssistantUtils::applyInfoReply(
        true, R"({"nickname":"小明 & co","avatarurl":"https://a/1.png","hongbao":"12.50"})"));
    EXPECT_EQ(AssistantUtils::getUserName(), "小明 & co");
    EXPECT_EQ(AssistantUtils::getUserImageUrl(), "https://a/1.png");
    EXPECT_FLOAT_EQ(AssistantUtils::getInviteHongBao(), 12.5f);
}

// The accepted form is at least one digit, then optionally a point with up to two digits after it.
// Leading zeros and a bare trailing point pass ("007.10" is 7.1, "100." is 100); signs, spaces,
// exponents and a leading point do not.
TEST_F(Replies, AMoneyTextIsTakenOnlyWhenItIsAPlainDecimalNumber) {
    const struct {
        const char* text;
        bool taken;
        float amount;
    } cases[] = {
        {"100", true, 100.f},   {"12.5", true, 12.5f},    {"0.05", true, 0.05f},    {"007.10", true, 7.1f},
        {"100.", true, 100.f},  {"0", true, 0.f},         {"nan", false, 0},        {"NaN", false, 0},
        {"inf", false, 0},      {"infinity", false, 0},   {"1e39", false, 0},       {"1e2", false, 0},
        {"0x1p7", false, 0},    {"100abc", false, 0},     {" 100", false, 0},       {"100 ", false, 0},
        {"-50", false, 0},      {"+50", false, 0},        {"12.345", false, 0},     {".5", false, 0},
        {"", false, 0},         {".", false, 0},          {"1.2.3", false, 0},      {"1,5", false, 0},
        // Digits only, but past the largest float: not a finite amount.
        {"1000000000000000000000000000000000000000", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted text can give a negative amount, so -1 still standing afterwards proves that
        // nothing was written.
        float amount = -1.f;
        EXPECT_EQ(AssistantUtils::moneyFromText(c.text, amount), c.taken);
        EXPECT_FLOAT_EQ(amount, c.taken ? c.amount : -1.f) << "nothing is written when the text is refused";

        // In the replies: a refused text makes the reply one that is not as expected.
        AssistantUtils::setInviteHongBao(3.f);
        const std::string info = std::string(R"({"nickname":"Ann","avatarurl":"","hongbao":")") + c.text + "\"}";
        EXPECT_EQ(AssistantUtils::applyInfoReply(true, info), c.taken);
        // After a refusal the 3 set beforehand must remain.
        EXPECT_FLOAT_EQ(AssistantUtils::getInviteHongBao(), c.taken ? c.amount : 3.f);
        std::vector<InviteInfo> friends;
        int paid = 0;
        // One refused amount refuses the whole list. The entry has no avatarurl, yet the list
        // passes when the amount does, so that field is not required here.
        const std::string list =
            std::string(R"({"gotlist":[{"nickname":"A","hongbao":")") + c.text + R"("}],"waitlist":[]})";
        EXPECT_EQ(AssistantUtils::readInviteList(true, list, friends, paid), c.taken);
    }
}

TEST_F(Replies, TheInviteListHasThePaidFriendsFirst) {
    std::vector<InviteInfo> friends;
    int paid = -1;
    ASSERT_TRUE(AssistantUtils::readInviteList(true,
                                               R"({"gotlist":[{"nickname":"A","avatarurl":"u1","hongbao":"3.5"},
                                                              {"nickname":"B","avatarurl":"u2","hongbao":"1"}],
                                                   "waitlist":[{"nickname":"C","avatarurl":"u3","hongbao":"9"}]})",
                                               friends, paid));
    // The count equals the size of gotlist, so friends[paid] is the first one still waiting.
    EXPECT_EQ(paid, 2);
    ASSERT_EQ(friends.size(), 3u);
    EXPECT_EQ(friends[0].nickname, "A");
    EXPECT_EQ(friends[0].avatarUrl, "u1");
    EXPECT_FLOAT_EQ(friends[0].amount, 3.5f);
    EXPECT_TRUE(friends[0].active);
    EXPECT_EQ(friends[2].nickname, "C");
    // The reply says 9 for C, but an amount from waitlist is not taken over.
    EXPECT_FLOAT_EQ(friends[2].amount, 0.f);
    EXPECT_FALSE(friends[2].active);

    // Both lists must be present and both must be arrays; an empty object in place of gotlist is
    // refused too.
    EXPECT_FALSE(AssistantUtils::readInviteList(true, R"({"gotlist":[]})", friends, paid));
    EXPECT_FALSE(AssistantUtils::readInviteList(true, R"({"gotlist":{},"waitlist":[]})", friends, paid));
    EXPECT_FALSE(AssistantUtils::readInviteList(false, "", friends, paid));
}

}  // namespace
