// A clean engine, desktop bridge and listener holders for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Director.h"
#include "services/LoginUtils.h"
#include "services/PlatformBridge.h"
#include "services/PlatformBridgeDesktop.h"
#include "services/VideoAds.h"

namespace bridgetest {

class BridgeFixture : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }

    // Runs before and after each test, so neither listeners nor pending work pass from one to the
    // next. Setting the bridge to null also drops a pointer to a bridge that a test kept on its
    // own stack.
    static void clean() {
        engine::Director::getInstance()->reset();
        VeskoLibrary::PlatformBridge::setInstance(nullptr);
        VeskoLibrary::DesktopPlatformBridge::getInstance()->reset();
        VeskoLibrary::PellAdsVideoDelegate::destroyInstance();
        VeskoLibrary::PellLoginDelegateHandle::destroyInstance();
    }

    static VeskoLibrary::DesktopPlatformBridge& desktop() { return *VeskoLibrary::DesktopPlatformBridge::getInstance(); }

    // Runs frames of 1/60 s.
    static void frames(int n) {
        // Delays are checked in whole frames, so 58 frames are about 0.97 s and 62 about 1.03 s.
        // Tests stay a few frames clear of a limit to allow for rounding.
        for (int k = 0; k < n; ++k) engine::Director::getInstance()->step(1.f / 60.f);
    }
};

// Answers every call of the helper class with a fixed text.
class FixedAnswerBridge : public VeskoLibrary::PlatformBridge {
public:
    // The signature and arguments are ignored. With found set to false the call is not recorded
    // and result keeps its old value, so the caller has to rely on the return value.
    bool callStaticMethod(const std::string& className, const std::string& methodName, const std::string&,
                          const std::vector<VeskoLibrary::JavaArgument>&, std::string& result) override {
        if (!found) return false;
        calls.push_back(className + "." + methodName);
        result = answer;
        return true;
    }
    std::string answer;
    bool found = true;
    std::vector<std::string> calls;
};

}  // namespace bridgetest
