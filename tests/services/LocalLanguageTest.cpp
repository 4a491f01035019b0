/*
 * Tests how LocalLanguage picks a string table from the environment, looks up texts in it and puts
 * a number into a text. The table is chosen when the private instance is created, so a test sets
 * its variables first and then destroys the instance, and the next lookup builds a new one. The
 * fixture supplies small English and Chinese tables in a content root of its own and puts the
 * environment back afterwards. The last test, on number formatting, needs none of this.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include "ServicesTestSupport.h"
#include "support/SavedFileSettings.h"
#include "engine/base/MissingContent.h"
#include "engine/platform/FileUtils.h"
#include "services/LocalLanguage.h"
#include "services/LocalLanguagePrivate.h"

using VeskoLibrary::LocalLanguage;
using VeskoLibrary::LocalLanguagePrivate;
using namespace servicestest;

namespace {

// Wraps key and string elements in a complete property list. The entries go in as they are, so a
// caller must escape XML characters itself.
std::string stringTable(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>" +
           entries + "</dict></plist>\n";
}

// A content root of its own with both string tables, and the language
// variables under the test's control.
class Localisation : public ::testing::Test {
protected:
    // All four variables are saved and cleared first, so the locale of the machine running the
    // tests cannot decide a result. The instance is destroyed last, once the tables and the
    // content root are in place for the next one to read.
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            const char* value = std::getenv(kVariables[i]);
            // An unset variable and one set to empty text are kept apart, so that TearDown can
            // restore either state. The text is copied because the pointer from getenv may not
            // outlast later changes to the environment.
            saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(kVariables[i]);
        }
        writeFile(content.path("localized/en/string.plist"),
                  stringTable("<key>LoadFailed</key><string>Loading failed</string>"
                              "<key>CourseContinue</key><string>Tap to continue</string>"));
        writeFile(content.path("localized/zh/string.plist"),
                  stringTable("<key>LoadFailed</key><string>\xe5\x8a\xa0\xe8\xbd\xbd\xe5\xa4\xb1\xe8\xb4\xa5</string>"));
        engine::FileUtils::getInstance()->setContentRoot(content.root());
        LocalLanguagePrivate::destroyInstance();
    }
    void TearDown() override {
        // Without this a later test could find an instance that still holds a table from this
        // content root.
        LocalLanguagePrivate::destroyInstance();
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved[i]) setenv(kVariables[i], saved[i]->c_str(), 1); else unsetenv(kVariables[i]);
        }
    }
    // Acts as a new start of the game under the given setting. The variable must be set before a
    // lookup creates the instance again.
    static void startWith(const char* variable, const char* value) {
        setenv(variable, value, 1);
        LocalLanguagePrivate::destroyInstance();
    }

    static constexpr const char* kVariables[] = {"PEBBLIX_LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    // Slot i belongs to kVariables[i], so the size has to follow the length of that list.
    std::optional<std::string> saved[4];
    TempDir content;
    testsupport::SavedFileSettings savedFiles;
};

}  // namespace

TEST_F(Localisation, TableFollowsTheDeviceLanguage) {
    struct Case {
        const char* variable;
        const char* value;
        const char* text;
        bool chinese;
    };
    const Case cases[] = {
        {"PEBBLIX_LANGUAGE", "en", "Loading failed", false},
        {"PEBBLIX_LANGUAGE", "zh", "\xe5\x8a\xa0\xe8\xbd\xbd\xe5\xa4\xb1\xe8\xb4\xa5", true},
        {"PEBBLIX_LANGUAGE", "fr", "Loading failed", false},  // every other language gets English
        {"LANG", "zh_CN.UTF-8", "\xe5\x8a\xa0\xe8\xbd\xbd\xe5\xa4\xb1\xe8\xb4\xa5", true},
        {"LC_ALL", "fr_FR.UTF-8", "Loading failed", false},
        {"LANG", "C", "Loading failed", false},
    };
    for (const Case& c : cases) {
        // A value left from the row before could win over the one under test: PEBBLIX_LANGUAGE=fr,
        // still set, would hide LANG=zh_CN.UTF-8.
        for (const char* name : kVariables) unsetenv(name);
        startWith(c.variable, c.value);
        EXPECT_EQ(LocalLanguage::localizedString("LoadFailed"), c.text) << c.variable << "=" << c.value;
        EXPECT_EQ(LocalLanguage::isChinese(), c.chinese) << c.variable << "=" << c.value;
    }
}

TEST_F(Localisation, GameSettingComesBeforeTheSystemLocale) {
    // Set before startWith, so both variables are present and disagree when the table is chosen.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    startWith("PEBBLIX_LANGUAGE", "en");
    EXPECT_EQ(LocalLanguage::localizedString("LoadFailed"), "Loading failed");
    EXPECT_FALSE(LocalLanguage::isChinese());
}

TEST_F(Localisation, MissingKeyComesBackAsItselfAndIsRecorded) {
    startWith("PEBBLIX_LANGUAGE", "zh");
    // Present in the English table only: the Chinese table decides.
    EXPECT_EQ(LocalLanguage::localizedString("CourseContinue"), "CourseContinue");
    EXPECT_EQ(LocalLanguage::localizedString("InviteCashStatus_3"), "InviteCashStatus_3");
    // A failed lookup returns the key and also notes it in MissingContent, where gaps in the
    // tables can be found.
    EXPECT_TRUE(engine::MissingContent::getInstance().contains(engine::MissingContent::Kind::StringKey,
                                                               "InviteCashStatus_3"));
    EXPECT_FALSE(engine::MissingContent::getInstance().contains(engine::MissingContent::Kind::StringKey,
                                                                "LoadFailed"));
}

TEST_F(Localisation, MissingTableGivesKeysBack) {
    // Removed before the restart below, while no instance has read it. The Chinese table is still
    // there but is not used as a substitute.
    std::filesystem::remove(content.path("localized/en/string.plist"));
    startWith("PEBBLIX_LANGUAGE", "en");
    EXPECT_EQ(LocalLanguage::localizedString("LoadFailed"), "LoadFailed");
}

TEST_F(Localisation, TableIsChosenOnceButTheLanguageIsAskedAnew) {
    startWith("PEBBLIX_LANGUAGE", "en");
    EXPECT_EQ(LocalLanguage::localizedString("LoadFailed"), "Loading failed");
    // Plain setenv and not startWith, so the instance and its English table live on. isChinese()
    // looks at the variable on each call, and so the two answers differ until the instance is
    // created again.
    setenv("PEBBLIX_LANGUAGE", "zh", 1);
    EXPECT_TRUE(LocalLanguage::isChinese());
    EXPECT_EQ(LocalLanguage::localizedString("LoadFailed"), "Loading failed");
}

// The text is not handed to printf as it stands, where a conversion that does not match its
// argument is undefined behaviour. Only the first number conversion is filled and %% becomes a
// single percent sign; %s, %n, %x, a second %d and a lone % at the end stay as written.
TEST(LocalisedFormat, TheNumberFillsTheFirstNumberConversionAndNothingElseIsAFormat) {
    struct Case {
        const char* text;
        double value;
        const char* shown;
    } cases[] = {
        {"¥%.2f", 8.88, "¥8.88"},
        {"%.2f元", 99.99, "99.99元"},
        {"¥%.0f", 1000.0, "¥1000"},
        {"第%d关", 12.0, "第12关"},
        {"%u more", 29.0, "29 more"},
        {"%u more", -3.0, "0 more"},
        {"100%% sure: %d", 3.0, "100% sure: 3"},
        {"%d then %d", 7.0, "7 then %d"},
        {"%s and %n and %x", 5.0, "%s and %n and %x"},
        {"%08.3f", 2.5, "0002.500"},
        {"ends in %", 1.0, "ends in %"},
        {"no number", 1.0, "no number"},
    };
    // The value is a double whatever the conversion: 12.0 under %d shows as 12, and -3.0 under %u
    // shows as 0 and does not wrap round to a huge number. Width and precision are kept, so 2.5
    // under %08.3f fills eight places as 0002.500.
    for (const Case& c : cases) EXPECT_EQ(LocalLanguage::formatNumber(c.text, c.value), c.shown) << c.text;
}
