/*
 * Tests the spin allowance, the wait time and the debris count by moving the fixture's clock to
 * chosen seconds. Time is cut into windows of 7200 s, and the stored window number is now / 7200.
 * canSpinNum() and addOneSpin() open the current window and refill to 20 when the stored number is
 * out of date, while getCanSpinWaitTime() only reads, so its answer depends on whether one of them
 * ran first.
 */
#include "player/state/PlayerStateFixture.h"

namespace {

using playertest::PlayerFixture;

const char* const kWindowKey = "C40223D5-63C8-472F-BDD9-0692319DB109";
const char* const kSpinsLeftKey = "A7BAEF5B-C66A-4D84-9B58-5566AA9804B5";
const char* const kDebrisKey = "DACB7AD3-E585-4885-9246-13FCB97EE3DC";

using Spin = PlayerFixture;

TEST_F(Spin, FreshInstallOpensTheCurrentWindow) {
    now = 7200 * 236111 + 1000;  // 1000 s into a window
    // The wait is (stored window + 1) * 7200 - now. With nothing stored that is 7200 - now, far
    // below zero, and formatWaitTime() shows it as zero. After canSpinNum() has stored 236111, it
    // is 236112 * 7200 - now = 6200.
    EXPECT_EQ(AssistantUtils::getCanSpinWaitTime(), 7200 - now);  // no window yet
    EXPECT_EQ(AssistantUtils::formatWaitTime(static_cast<long>(AssistantUtils::getCanSpinWaitTime())), "00:00:00");
    EXPECT_EQ(AssistantUtils::canSpinNum(), 20);
    EXPECT_EQ(stored(kWindowKey), "236111");
    EXPECT_EQ(stored(kSpinsLeftKey), "20");
    EXPECT_EQ(AssistantUtils::getCanSpinWaitTime(), 6200);
}

TEST_F(Spin, TwentySpinsPerWindowWithoutCarryOver) {
    const int64_t windowStart = int64_t{7200} * 236111;
    now = windowStart;
    // Twenty spins 60 s apart take 1200 s, so the clock stays inside one window and no refill can
    // hide a miscount.
    for (int n = 0; n < 20; ++n) {
        EXPECT_TRUE(AssistantUtils::addOneSpin()) << "spin " << n + 1;
        now += 60;
    }
    EXPECT_FALSE(AssistantUtils::addOneSpin());
    EXPECT_EQ(AssistantUtils::canSpinNum(), 0);
    EXPECT_EQ(stored(kSpinsLeftKey), "0");

    now = windowStart + 7199;  // last second of the window
    EXPECT_EQ(AssistantUtils::canSpinNum(), 0);
    EXPECT_EQ(AssistantUtils::getCanSpinWaitTime(), 1);
    now = windowStart + 7200;  // the next window
    EXPECT_EQ(AssistantUtils::getCanSpinWaitTime(), 0);  // read as stored until a spin count opens it
    EXPECT_EQ(AssistantUtils::canSpinNum(), 20);
    EXPECT_EQ(AssistantUtils::getCanSpinWaitTime(), 7200);

    // One spin is used first, leaving 19, so a refill that added to the rest would show 39 instead
    // of 20.
    EXPECT_TRUE(AssistantUtils::addOneSpin());
    now += 3 * 7200;  // windows missed in between do not add up
    EXPECT_EQ(AssistantUtils::canSpinNum(), 20);

    restart();
    EXPECT_TRUE(AssistantUtils::addOneSpin());
    EXPECT_EQ(AssistantUtils::canSpinNum(), 19);
}

TEST_F(Spin, NegativeSpinsLeftReadAsNone) {
    now = int64_t{7200} * 236111 + 5;
    // The stored window is the current one, so no refill replaces the -3. Reading treats it as
    // none and does not write it back.
    store(kWindowKey, "236111");
    store(kSpinsLeftKey, "-3");
    EXPECT_EQ(AssistantUtils::canSpinNum(), 0);
    EXPECT_FALSE(AssistantUtils::addOneSpin());
    EXPECT_EQ(stored(kSpinsLeftKey), "-3");
}

// Hours are not folded into days and may grow past two digits: 360000 s is 100 h. 3725 s is 1 h +
// 2 min + 5 s.
TEST_F(Spin, WaitTimeText) {
    const std::pair<long, const char*> cases[] = {
        {-1, "00:00:00"},       {0, "00:00:00"},  {9, "00:00:09"},         {10, "00:00:10"},
        {3725, "01:02:05"},     {7200, "02:00:00"}, {36000, "10:00:00"}, {360000, "100:00:00"},
        {359999, "99:59:59"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(AssistantUtils::formatWaitTime(seconds), text) << seconds;
}

TEST_F(Spin, DebrisCountStaysWithinZeroTo99) {
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 0);
    AssistantUtils::addSpinDebris(5);
    AssistantUtils::addSpinDebris(93);
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 98);
    AssistantUtils::addSpinDebris(1);
    EXPECT_EQ(stored(kDebrisKey), "99");
    AssistantUtils::addSpinDebris(150);
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 99);

    // The cap applies to the sum before it is stored. The raw values further down skip
    // addSpinDebris(), so there the getter has to do the limiting.
    store(kDebrisKey, "0");
    AssistantUtils::addSpinDebris(150);
    EXPECT_EQ(stored(kDebrisKey), "99");

    store(kDebrisKey, "250");
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 99);
    store(kDebrisKey, "-4");
    EXPECT_EQ(AssistantUtils::getSpinDebris(), 0);
}

}  // namespace
