// A store test: its own writable folder and a store that starts from disk.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/FileUtils.h"
#include "services/InfoUtilsPrivate.h"
#include "support/TempDir.h"

namespace servicestest {

class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(writable.root());
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
    }
    void TearDown() override {
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
    }
    // The store as the next start of the game sees it.
    static void restart() { VeskoLibrary::InfoUtilsPrivate::destroyInstance(); }

    std::string storePath(const std::string& file) const { return writable.path("VeskoGame" + file + ".plist"); }

    testsupport::TempDir writable;
};

}  // namespace servicestest
