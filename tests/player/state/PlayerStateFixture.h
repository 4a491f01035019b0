// A clean player for every test: a fresh writable folder (in memory when the
// system offers one, since the store writes its file on every change), an empty
// store cache, a driven wall clock, a chosen random device, a reset engine and
// desktop bridge, and the feature switches of a fresh start.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>

#include "engine/platform/FileUtils.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"
#include "services/PlatformBridgeDesktop.h"
#include "support/TempDir.h"

namespace playertest {

// The first output of the minimal-standard generator (x -> 48271 x mod 2^31 - 1)
// seeded with the returned value is `first`.
inline uint32_t seedGivingFirstOutput(uint32_t first) {
    constexpr uint64_t m = 2147483647;
    uint64_t inverse = 1, base = 48271, e = m - 2;  // 48271^(m-2) = 48271^-1 mod m
    while (e) {
        if (e & 1) inverse = inverse * base % m;
        base = base * base % m;
        e >>= 1;
    }
    return static_cast<uint32_t>(first * inverse % m);
}

// A random-device value that makes the next envelope draw u = (x - 1) / 2^31.
inline uint32_t deviceValueForUnit(double u) {
    return seedGivingFirstOutput(static_cast<uint32_t>(1 + static_cast<uint64_t>(u * 2147483648.0)));
}

class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(dir.path());
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::Director::getInstance()->reset();
        VeskoLibrary::DesktopPlatformBridge::getInstance()->reset();
        AssistantUtils::resetFeatureSwitches();
        AssistantUtils::setInviteHongBao(0.f);
        engine::seams::setWallClock([this] { return now; });
        engine::seams::setRandomDevice([this] {
            ++randomReads;
            if (randomValues.empty()) return fallbackRandom;
            const uint32_t v = randomValues.front();
            randomValues.pop_front();
            return v;
        });
    }

    void TearDown() override {
        engine::seams::setWallClock({});
        engine::seams::setRandomDevice({});
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
        engine::Director::getInstance()->reset();
        VeskoLibrary::DesktopPlatformBridge::getInstance()->reset();
    }

    // The process ends and starts again: the in-memory state is gone, the files stay.
    void restart() {
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        AssistantUtils::resetFeatureSwitches();
    }

    static std::string stored(const std::string& key) { return VeskoLibrary::InfoUtils::stringForKey("Base", key); }
    static void store(const std::string& key, const std::string& text) {
        ASSERT_TRUE(VeskoLibrary::InfoUtils::setStringForKey("Base", key, text));
    }

    testsupport::TempDir dir{"pebblix-player", std::filesystem::is_directory("/dev/shm")
                                                   ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()};
    int64_t now = 1'700'000'000;  // a Tuesday in November 2023
    std::deque<uint32_t> randomValues;
    uint32_t fallbackRandom = 12345;
    int randomReads = 0;
};

}  // namespace playertest
