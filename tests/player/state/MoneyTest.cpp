/*
 * Checks how large the next envelope is, what crediting it stores and announces, and when a higher
 * cap is offered. An amount depends on the stored balance, index, cap level and next-max and on
 * one random draw, so the tests write the first four as stored text and script the draw.
 * getNewHongBao works the amount out and changeHongBao credits it as a separate step, which also
 * moves the index on. Most tests set up a single state, while the last one plays thousands of
 * envelopes in a row and checks every step against the same rules.
 */
#include <cmath>
#include <random>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "player/state/PlayerStateFixture.h"

namespace {

using playertest::deviceValueForUnit;
using playertest::PlayerFixture;

// The tests use these keys to write the module's stored values directly and to read them back, so
// they must stay equal to the keys the module itself uses.
const char* const kBalanceKey = "FCD1FBA5-0C07-4EB6-B0BC-F6CC2635C6B8";
const char* const kIndexKey = "DFE05192-5B54-4100-B070-B3E359916A8E";
const char* const kCapLevelKey = "AE05603B-43B1-46AB-8AA6-EE67DCC320FF";
const char* const kNextMaxKey = "C972EBEF-EB90-4387-B865-558F02B5CE7C";
const char* const kFirstEnvelopeTimeKey = "A5992ED4-62AC-436C-8B1F-8DED8709D319";

// The largest u the draw can give: x = 2^31 - 2.
constexpr double kTopUnit = (2147483646.0 - 1.0) / 2147483648.0;

class Money : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        refreshListener = engine::Director::getInstance()->getEventDispatcher()->addCustomEventListener(
            "RefreshMoney", [this](engine::EventCustom*) { ++refreshes; });
    }

    // Writes all four values each time, so nothing is left over from the case before. Balances are
    // given with six decimals, the form in which the module stores them.
    void setMoney(const std::string& balance, unsigned index, unsigned capLevel, unsigned nextMax) {
        store(kBalanceKey, balance);
        store(kIndexKey, std::to_string(index));
        store(kCapLevelKey, std::to_string(capLevel));
        store(kNextMaxKey, std::to_string(nextMax));
    }

    engine::EventListenerCustom* refreshListener = nullptr;
    // Counts the RefreshMoney events since the start of the test.
    int refreshes = 0;
};

// The next envelope for a given balance T, index i, cap level U and next-max M
// and a given draw u, worked out by hand from the money rules.
struct EnvelopeCase {
    const char* what;
    const char* balance;
    unsigned index, capLevel, nextMax;
    double unit;
    // The amount before it is cut to the room left under the cap. It differs from next in one row
    // only: at 99.985 the raw 0.01 would pass 99.99, so just 0.005 is paid. Once the cap is
    // reached both are 0.
    float raw;   // getNewHongBaoUnSafe
    float next;  // getNewHongBao
};

// An ordinary envelope is lo + u x (hi - lo), with hi = 2 x money missing to the target /
// envelopes left, held under a ceiling. An even draw averages about hi / 2, so the factor 2 aims
// at reaching the target on time. For balance 30 at index 58 the target is 50 at index 200, which
// gives 2 x 20 / 142. Top-ups ignore the draw and pay exactly what is missing: 50 - 45.5 = 4.5.
const EnvelopeCase kEnvelopeCases[] = {
    {"first envelope", "0.000000", 0, 0, 0, 0.5, 8.88f, 8.88f},
    {"30th envelope under 20", "17.500000", 29, 0, 0, 0.5, 1.88f, 1.88f},
    {"top-up to 20", "19.000000", 35, 0, 0, 0.5, 1.0f, 1.0f},
    {"last ordinary under 20, lowest draw", "17.000000", 28, 0, 0, 0.0, 0.05f, 0.05f},
    // hi = min(2 x (18.12 - 10) / 19, 0.5) = 0.5; 0.05 + 0.5 x 0.45
    {"under 20, middle draw", "10.000000", 10, 0, 0, 0.5, 0.275f, 0.275f},
    {"big envelope at 59, lowest draw", "30.000000", 59, 0, 0, 0.0, 1.0f, 1.0f},
    {"big envelope at 59, middle draw", "30.000000", 59, 0, 0, 0.5, 1.05f, 1.05f},
    // hi = min(2 x 20 / 142, 0.3) = 0.281690; 0.05 + 0.5 x 0.231690
    {"ordinary at 58", "30.000000", 58, 0, 0, 0.5, 0.165845f, 0.165845f},
    {"ordinary at 58, lowest draw", "30.000000", 58, 0, 0, 0.0, 0.05f, 0.05f},
    // hi = 2 x 0.01 / 1 = 0.02 < lo, so hi = min(max(0.01, 0.05), 0.3) = lo
    {"hi below lo", "49.990000", 199, 0, 0, 0.5, 0.05f, 0.05f},
    {"from 200 on the run is 50: 229 is ordinary", "60.000000", 229, 0, 0, 0.0, 0.01f, 0.01f},
    {"from 200 on the run is 50: 249 is big", "60.000000", 249, 0, 0, 0.0, 1.0f, 1.0f},
    {"top-up to 50", "45.500000", 200, 0, 0, 0.5, 4.5f, 4.5f},
    // hi = min(2 x 30 / 940, 0.06) = 0.06; 0.01 + 0.5 x 0.05
    {"between 50 and 90", "60.000000", 60, 0, 0, 0.5, 0.035f, 0.035f},
    {"top-up to 90", "80.000000", 1000, 0, 0, 0.5, 10.0f, 10.0f},
    {"90 reached before the upgrade", "95.000000", 1500, 0, 0, 0.5, 0.01f, 0.01f},
    {"cap leaves half a cent", "99.985000", 1500, 0, 0, 0.5, 0.01f, 99.99f - 99.985f},
    {"cap reached", "99.990000", 1500, 0, 0, 0.5, 0.0f, 0.0f},
    {"90 reached: even a big one is 0.01", "99.500000", 1549, 0, 0, 0.5, 0.01f, 0.01f},
    {"upgraded, index bound reached", "150.000000", 2500, 1, 2500, 0.5, 0.01f, 0.01f},
    {"upgraded, no next-max", "150.000000", 2500, 1, 0, 0.5, 0.01f, 0.01f},
    // hi = min(2 x 80 / 2000, 0.05) = 0.05; 0.01 + 0.5 x 0.04
    {"upgraded to 1, towards 180", "100.000000", 1000, 1, 3000, 0.5, 0.03f, 0.03f},
    {"level 1 target passed", "185.000000", 1000, 1, 3000, 0.5, 0.01f, 0.01f},
    {"level 2 towards 460", "300.000000", 4000, 2, 9000, 0.0, 0.01f, 0.01f},
    // hi = min(2 x 200 / 10000, 0.05) = 0.04; 0.01 + 0.5 x 0.03
    {"level 3 towards 900", "700.000000", 9000, 3, 19000, 0.5, 0.025f, 0.025f},
    {"level 3 target passed", "950.000000", 9000, 3, 19000, 0.5, 0.01f, 0.01f},
    {"above the top level the cap is 0", "10.000000", 10, 4, 0, 0.5, 0.0f, 0.0f},
};

TEST_F(Money, NextEnvelopeForBalanceIndexCapLevelAndNextMax) {
    for (const EnvelopeCase& c : kEnvelopeCases) {
        SCOPED_TRACE(c.what);
        setMoney(c.balance, c.index, c.capLevel, c.nextMax);
        randomValues = {deviceValueForUnit(c.unit)};
        EXPECT_NEAR(AssistantUtils::getNewHongBaoUnSafe(), c.raw, 1e-6f);
        // Each of the two functions makes a draw of its own, so the scripted value is supplied
        // again.
        randomValues = {deviceValueForUnit(c.unit)};
        EXPECT_NEAR(AssistantUtils::getNewHongBao(), c.next, 1e-6f);
    }
}

// Compares without a tolerance, unlike the table, because these amounts are constants or exact
// differences, such as 20 - 19.
TEST_F(Money, FixedAmountsAreExact) {
    setMoney("0.000000", 0, 0, 0);
    EXPECT_EQ(AssistantUtils::getNewHongBao(), 8.88f);
    setMoney("17.500000", 29, 0, 0);
    EXPECT_EQ(AssistantUtils::getNewHongBao(), 1.88f);
    setMoney("19.000000", 35, 0, 0);
    EXPECT_EQ(AssistantUtils::getNewHongBao(), 1.0f);
    setMoney("30.000000", 59, 0, 0);
    randomValues = {deviceValueForUnit(0.0)};
    EXPECT_EQ(AssistantUtils::getNewHongBao(), 1.0f);
    setMoney("30.000000", 59, 0, 0);
    // With u just below 1 the amount 1 + 0.1 x u is nearly 1.1 and may round to 1.1f itself, so
    // the upper bound includes it.
    randomValues = {deviceValueForUnit(kTopUnit)};
    const float big = AssistantUtils::getNewHongBao();
    EXPECT_GT(big, 1.09f);
    EXPECT_LE(big, 1.1f);
}

TEST_F(Money, EachDrawReadsTheDeviceOnce) {
    // An ordinary envelope, whose amount does depend on the draw, so two calls must give two
    // reads.
    setMoney("30.000000", 58, 0, 0);
    AssistantUtils::getNewHongBaoUnSafe();
    AssistantUtils::getNewHongBaoUnSafe();
    EXPECT_EQ(randomReads, 2);
}

// The count is period - index % period, and the period changes from 30 to 50 at index 200. At 199
// it is 30 - 19 = 11, yet one envelope later the longer period applies and it is 50 - 0 = 50. The
// big envelope itself comes when 1 is left.
TEST_F(Money, BigEnvelopeCountdown) {
    const std::pair<unsigned, unsigned> cases[] = {{0, 30}, {1, 29}, {29, 1}, {30, 30}, {199, 11}, {200, 50}, {249, 1}};
    for (const auto& [index, left] : cases) {
        store(kIndexKey, std::to_string(index));
        EXPECT_EQ(AssistantUtils::bigHongBaoIdx(), left) << "index " << index;
    }
}

TEST_F(Money, FirstCreditStoresTextAnnouncesAndNotesTheTime) {
    ASSERT_EQ(AssistantUtils::getNewHongBao(), 8.88f);
    AssistantUtils::changeHongBao(8.88f);
    EXPECT_EQ(stored(kBalanceKey), "8.880000");
    EXPECT_EQ(stored(kIndexKey), "1");
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(stored(kFirstEnvelopeTimeKey), std::to_string(now));

    // The clock is moved so that a first-envelope time written again by the second credit would
    // show.
    now += 100;
    AssistantUtils::changeHongBao(0.f);  // a zero envelope still counts
    EXPECT_EQ(stored(kIndexKey), "2");
    EXPECT_EQ(stored(kBalanceKey), "8.880000");
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(stored(kFirstEnvelopeTimeKey), std::to_string(now - 100));

    // Makes the values below come from the store and not from memory.
    restart();
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), 8.88f);
    EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 2u);
}

// With notifications off, scheduling shows up as a call that cancels the reminder, so the bridge's
// cancel count tells whether scheduling ran at all.
TEST_F(Money, RemindersFollowTheNotificationSwitchOnceAnEnvelopeWasTaken) {
    auto* bridge = VeskoLibrary::DesktopPlatformBridge::getInstance();
    AssistantUtils::setNotificationAvailable(false);
    AssistantUtils::scheduleLocalNotification();  // no envelope yet: nothing at all
    EXPECT_EQ(bridge->callCount("cancelLocalNotification"), 0);

    AssistantUtils::changeHongBao(8.88f);  // the first envelope schedules, here: cancels
    EXPECT_EQ(bridge->callCount("cancelLocalNotification"), 1);
    // Only the first envelope schedules by itself, so the count stays at 1.
    AssistantUtils::changeHongBao(0.5f);
    EXPECT_EQ(bridge->callCount("cancelLocalNotification"), 1);

    AssistantUtils::setNotificationAvailable(true);
    AssistantUtils::scheduleLocalNotification();
    // With the switch on, scheduling no longer goes through the cancel call, so the count must not
    // move.
    EXPECT_EQ(bridge->callCount("cancelLocalNotification"), 1);
}

TEST_F(Money, FailedIndexWriteCreditsNothing) {
    // A writable folder that is really a file: every store write fails.
    const std::string blocker = dir.path("blocker");
    FILE* f = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Dropped before the path changes, so that the store is opened again under the new path and
    // does not go on using the old one.
    VeskoLibrary::InfoUtilsPrivate::destroyInstance();
    engine::FileUtils::getInstance()->setWritablePath(blocker + "/");

    // The index has to be stored before anything else happens. When that write fails the credit
    // stops there: no balance, no event and no first-envelope time.
    AssistantUtils::changeHongBao(8.88f);
    EXPECT_EQ(AssistantUtils::getTotalHongBao(), 0.f);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(stored(kFirstEnvelopeTimeKey), "");
}

TEST_F(Money, UpgradeOfferAndUpgrade) {
    struct Case {
        const char* balance;
        unsigned capLevel;
        bool offered;
    };
    // The offer starts at exactly 90, 180 and 460 for levels 0, 1 and 2. Level 3 is the last one
    // and offers nothing, even at 999.
    const Case offers[] = {
        {"89.990000", 0, false}, {"90.000000", 0, true},   {"92.000000", 0, true},  {"179.990000", 1, false},
        {"180.000000", 1, true}, {"459.000000", 2, false}, {"460.000000", 2, true}, {"999.000000", 3, false},
        {"99.990000", 1, false}, {"10.000000", 4, false},
    };
    for (const Case& c : offers) {
        setMoney(c.balance, 0, c.capLevel, 0);
        EXPECT_EQ(AssistantUtils::isNeedShowHongBaoUpdate(), c.offered) << c.balance << " at level " << c.capLevel;
    }

    struct Upgrade {
        unsigned index, capLevel, nextMax;
        unsigned newNextMax;
    };
    // The new bound is the larger of index and old bound plus a step for the level: 2000, 6000,
    // 10000 and then 0. From level 1 that is max(100, 2500) + 6000 = 8500, and from level 2
    // max(9000, 8500) + 10000 = 19000.
    const Upgrade upgrades[] = {
        {500, 0, 0, 2500}, {100, 1, 2500, 8500}, {9000, 2, 8500, 19000}, {20000, 3, 19000, 20000},
    };
    for (const Upgrade& u : upgrades) {
        setMoney("92.000000", u.index, u.capLevel, u.nextMax);
        // Does not look at the balance: 92 is far below the 180 that level 1 needs, and the level
        // still goes up. Callers have to ask isNeedShowHongBaoUpdate first.
        AssistantUtils::addHongBaoUpdate();
        EXPECT_EQ(AssistantUtils::getHongBaoUpdate(), u.capLevel + 1);
        EXPECT_EQ(AssistantUtils::getHongBaoNextMaxIndex(), u.newNextMax) << "from level " << u.capLevel;
    }
}

TEST_F(Money, VisibleBalanceIsCappedAndInviteMoneyIsSeparate) {
    // The cap limits only what is shown. With 250 stored, level 0 shows 99.99, level 2 shows the
    // full 250 and level 4 shows 0, while the stored balance stays 250.
    const std::pair<unsigned, float> caps[] = {{0, 99.99f}, {1, 199.99f}, {2, 499.99f}, {3, 999.99f}, {4, 0.f}};
    for (const auto& [level, cap] : caps) {
        setMoney("250.000000", 0, level, 0);
        EXPECT_EQ(AssistantUtils::getMaxHongBao(), cap);
        EXPECT_EQ(AssistantUtils::getVisibleTotalHongBao(), std::min(250.f, cap));
    }
    AssistantUtils::setInviteHongBao(12.5f);
    EXPECT_EQ(AssistantUtils::getInviteHongBao(), 12.5f);
    EXPECT_EQ(AssistantUtils::getTotalHongBao(), 250.f);
    restart();
    AssistantUtils::setInviteHongBao(0.f);
    EXPECT_EQ(AssistantUtils::getInviteHongBao(), 0.f);
}

// A player from a fresh install takes every envelope and upgrades as soon as
// the upgrade is offered. The path is checked against the money rules.
TEST_F(Money, LongRunFromAFreshInstall) {
    // The seed is fixed and the standard defines the generator's output, so every run takes the
    // same path.
    std::mt19937 device(20240611);
    engine::seams::setRandomDevice([&] { return static_cast<uint32_t>(device()); });

    float balanceAt29 = 0.f;
    float balanceAt30 = 0.f;
    int envelopesAtTheEnd = 0;  // taken at level 3 with 900 reached
    // The run normally ends after 300 envelopes in the final stage. The limit of 40000 only stops
    // a run that never gets there, which the count after the loop then reports.
    for (int envelope = 1; envelope <= 40000 && envelopesAtTheEnd < 300; ++envelope) {
        // All values are read before the credit, and the checks below describe the envelope about
        // to be taken from that state.
        const float t = AssistantUtils::getTotalHongBao();
        const unsigned i = AssistantUtils::getHongBaoIndex();
        const unsigned level = AssistantUtils::getHongBaoUpdate();
        const float cap = AssistantUtils::getMaxHongBao();
        ASSERT_EQ(i, static_cast<unsigned>(envelope - 1));
        const float amount = AssistantUtils::getNewHongBao();
        SCOPED_TRACE(::testing::Message() << "envelope " << envelope << " balance " << t << " level " << level
                                          << " amount " << amount);
        ASSERT_GE(amount, 0.f);
        // The factor leaves room for rounding in the float sum.
        ASSERT_LE(t + amount, cap * (1 + 1e-7f));

        const unsigned period = i < 200 ? 30 : 50;
        // The last envelope of each run is the big one: 59 % 30 = 29, and from index 200 on 249 %
        // 50 = 49.
        const bool big = i % period == period - 1;
        // The order of the branches is the order in which the rules apply, and the first match
        // wins. With a balance under 90, index 1049 closes a run of 50 but is a top-up, because
        // that branch comes before the one for big envelopes.
        if (envelope == 1) {
            ASSERT_EQ(amount, 8.88f);
        } else if (t < 20.f && i <= 28) {
            // 0.05 to 0.5, never carrying the balance past 18.12 before the 29th.
            ASSERT_GE(amount, 0.05f);
            ASSERT_LE(amount, 0.5f);
            // Up to index 27 at least two envelopes share what is missing to 18.12, so twice the
            // average share is no more than the whole. At index 28 one is left and hi can be
            // double the rest, so the 29th may pass 18.12.
            if (i <= 27) {
                ASSERT_LE(t + amount, 18.12f + 1e-4f);
            }
        } else if (t < 20.f && i == 29) {
            ASSERT_EQ(amount, 1.88f);
        } else if (t < 20.f) {
            // Can be compared exactly: the balance is at least 8.88 + 28 x 0.05 + 1.88 = 12.16 by
            // now, and subtracting floats this close to each other involves no rounding.
            ASSERT_EQ(t + amount, 20.f);
        } else if (t < 50.f && i >= 200) {
            ASSERT_EQ(t + amount, 50.f);
        } else if (t < 90.f && i >= 1000) {
            ASSERT_EQ(t + amount, 90.f);
        } else if (t < 90.f && big) {
            ASSERT_GE(amount, 1.0f);
            ASSERT_LE(amount, 1.1f);
        } else if (t < 50.f) {
            ASSERT_GE(amount, 0.05f);
            ASSERT_LE(amount, 0.3f);
        } else if (t < 90.f) {
            ASSERT_GE(amount, 0.01f);
            ASSERT_LE(amount, 0.06f);
        } else if (level == 0 || (level == 3 && t >= 900.f)) {
            // In these stages every envelope is 0.01, big ones included, or whatever is left under
            // the cap if that is less.
            ASSERT_NEAR(amount, std::min(0.01f, cap - t), 1e-6f);
        } else if (big) {
            // After an upgrade a big envelope keeps its size only while the level's target and
            // index bound are both ahead; once either is reached it is 0.01 like the others.
            ASSERT_TRUE(std::abs(amount - 0.01f) < 1e-6f || (amount >= 1.0f && amount <= 1.1f));
        } else {
            ASSERT_GE(amount, 0.01f - 1e-6f);
            ASSERT_LE(amount, 0.05f + 1e-6f);
        }

        const int before = refreshes;
        AssistantUtils::changeHongBao(amount);
        ASSERT_EQ(refreshes, before + 1);
        const float after = AssistantUtils::getTotalHongBao();
        ASSERT_GE(after, t);
        // The balance passes through text with six decimals and a float, so it gets a small
        // tolerance. The visible balance below is cut to the cap and gets none.
        ASSERT_LE(after, cap + 1e-4f);
        ASSERT_LE(AssistantUtils::getVisibleTotalHongBao(), cap);
        if (envelope == 1) {
            ASSERT_EQ(stored(kBalanceKey), "8.880000");
        }
        if (envelope == 29) balanceAt29 = after;
        if (envelope == 30) balanceAt30 = after;
        // The 31st envelope has index 30, the first that can top the balance up to 20, and the
        // stored text must show exactly that.
        if (envelope == 31 && balanceAt30 < 20.f) {
            ASSERT_EQ(stored(kBalanceKey), "20.000000");
        }

        if (AssistantUtils::isNeedShowHongBaoUpdate()) {
            const unsigned m = AssistantUtils::getHongBaoNextMaxIndex();
            AssistantUtils::addHongBaoUpdate();
            ASSERT_EQ(AssistantUtils::getHongBaoUpdate(), level + 1);
            const unsigned added = level == 0 ? 2000 : level == 1 ? 6000 : 10000;
            // The credit above has already moved the index to i + 1, so that is the index the new
            // bound starts from, unless the old bound m is larger.
            ASSERT_EQ(AssistantUtils::getHongBaoNextMaxIndex(), std::max(i + 1, m) + added);
        }
        // Uses the level and balance from before the credit, so it counts just the envelopes that
        // were checked as final-stage ones.
        if (level == 3 && t >= 900.f) ++envelopesAtTheEnd;
    }
    // 28 envelopes of 0.05 to 0.5 after the first 8.88, none passing 18.12 before the 29th.
    EXPECT_GE(balanceAt29, 8.88f + 28 * 0.05f);
    // The 29th passes 18.12 by the most when 0.25 is missing: hi is then 2 x 0.25 = 0.5, its
    // ceiling, which leaves the balance at most 0.25 above.
    EXPECT_LT(balanceAt29, 18.12f + 0.25f);
    EXPECT_NEAR(balanceAt30, balanceAt29 + 1.88f, 1e-5f);
    EXPECT_LT(balanceAt30, 20.f);  // so the 31st tops up, as checked above
    // Fails if the loop ran into its limit of 40000 instead of finishing the final stage.
    EXPECT_EQ(envelopesAtTheEnd, 300);
    EXPECT_EQ(AssistantUtils::getHongBaoUpdate(), 3u);
    EXPECT_LE(AssistantUtils::getTotalHongBao(), 999.99f + 1e-4f);
}

}  // namespace
