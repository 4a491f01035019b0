/*
 * Checks when the rating prompt is due and what each answer to it stores. The first check notes
 * the time, and later checks compare a clock set by the test with that note and the app version
 * with the last one answered. Tests move the clock by changing now and read the stored entries
 * straight from the "Base" store.
 */
#include <cstdint>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"
#include "services/RatingPrompt.h"
#include "services/bridge/BridgeFixture.h"
#include "support/TempDir.h"

namespace {

using VeskoLibrary::RatingPrompt;

// These have to equal the keys RatingPrompt stores under, or stored() would look up the wrong
// entries.
const char* const kFirstCheckKey = "B37C87CD-CF1E-453B-9FB3-084E98DB56B7";
const char* const kAnsweredVersionKey = "CF430ADB-DFA5-462C-9369-23A5CD2053CF";
const char* const kLaterKey = "EC10E863-BECC-4F31-A65E-3398EE8DB3CB";

class Rating : public bridgetest::BridgeFixture {
protected:
    // The folder is set before the store is destroyed, so the next use builds it from the empty
    // temporary folder.
    void SetUp() override {
        BridgeFixture::SetUp();
        engine::FileUtils::getInstance()->setWritablePath(dir.path());
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::seams::setWallClock([this] { return now; });
    }
    void TearDown() override {
        engine::seams::setWallClock({});
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
        BridgeFixture::TearDown();
    }
    static std::string stored(const char* key) { return VeskoLibrary::InfoUtils::stringForKey("Base", key); }

    testsupport::TempDir dir{"pebblix-rating"};
    int64_t now = 1'700'000'000;
};

TEST_F(Rating, DueOneDayAfterTheFirstCheckUntilAnsweredForThisVersion) {
    EXPECT_FALSE(RatingPrompt::isNeedRate());
    EXPECT_EQ(stored(kFirstCheckKey), "1700000000");
    // Exactly 86400 seconds later is still too early; one second more makes it due.
    now += 86400;
    EXPECT_FALSE(RatingPrompt::isNeedRate());
    now += 1;
    EXPECT_TRUE(RatingPrompt::isNeedRate());
    EXPECT_TRUE(RatingPrompt::isNeedRate());  // after every level until answered
    EXPECT_EQ(stored(kFirstCheckKey), "1700000000");

    RatingPrompt::rateLater();  // noted, but it does not silence the prompt
    EXPECT_EQ(stored(kLaterKey), "1700086401");
    EXPECT_TRUE(RatingPrompt::isNeedRate());

    RatingPrompt::rate();
    EXPECT_EQ(desktop().callCount("skipMarket"), 1);
    EXPECT_EQ(stored(kAnsweredVersionKey), "1.0.0");
    EXPECT_FALSE(RatingPrompt::isNeedRate());

    desktop().setAppVersion("1.1.0");  // an update asks again
    EXPECT_TRUE(RatingPrompt::isNeedRate());
    RatingPrompt::rateIGVersion();
    // Still one market call: rateIGVersion records the version as answered without opening the
    // market.
    EXPECT_EQ(desktop().callCount("skipMarket"), 1);
    EXPECT_EQ(stored(kAnsweredVersionKey), "1.1.0");
    EXPECT_FALSE(RatingPrompt::isNeedRate());
}

TEST_F(Rating, WithoutTheVersionMethodTheVersionIsOnePointZero) {
    desktop().setMethodMissing("getVersion", true);
    RatingPrompt::isNeedRate();
    now += 86401;
    RatingPrompt::rateIGVersion();
    EXPECT_EQ(stored(kAnsweredVersionKey), "1.0");
    EXPECT_FALSE(RatingPrompt::isNeedRate());
}

}  // namespace
