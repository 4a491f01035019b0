// The catalogue answers every value: the props' frames, name keys and intro
// keys, and empty strings for values and sizes that name nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "props/PropsInfo.h"
#include "services/LocalLanguage.h"
#include "sim/Headless.h"

namespace {

// One expected row. The word gives both text keys: "Anchor" stands for "PropsAnchor" and
// "PropsAnchorIntro". An empty word means the value has frames but no texts.
struct Row {
    const char* word;  // name key without "Props"; empty for none
    const char* big;
    const char* small;
};

// Built on the first call and shared after that. The test takes a value without a row as one that
// names nothing, so a new prop with a value from -1 to 70 needs a row here or the test fails on
// its frames.
const std::map<int, Row>& catalogue() {
    static const std::map<int, Row> rows = {
        {0, {"", "common-bg2.png", "common-bg2.png"}},
        {1, {"Anchor", "buy-props-anchor.png", "game-props-anchor.png"}},
        {2, {"Net", "buy-props-net.png", "game-props-net.png"}},
        {3, {"Magic", "buy-props-magic.png", "game-props-magic.png"}},
        {4, {"Force", "buy-props-exchange.png", "game-props-exchange.png"}},
        {5, {"Shuffle", "buy-props-reset.png", "game-props-reset.png"}},
        {6, {"AddStep", "buy-props-+5.png", "common-bg2.png"}},
        {7, {"Double", "buy-props-double.png", "common-bg2.png"}},
        {51, {"Defibrillator", "buy-props-elect.png", "common-bg2.png"}},
        {52, {"Sonar", "buy-props-sonar.png", "common-bg2.png"}},
        {53, {"Depressant", "buy-props-antidote.png", "common-bg2.png"}},
        {54, {"Torch", "buy-props-fire.png", "common-bg2.png"}},
        {55, {"Hammer", "buy-props-hammer.png", "common-bg2.png"}},
        {56, {"Incubator", "buy-props-incubator.png", "common-bg2.png"}},
        {57, {"Shovel", "buy-props-shovel.png", "common-bg2.png"}},
        {58, {"Somnifacient", "buy-props-pill.png", "common-bg2.png"}},
        {59, {"Spongia", "buy-props-spongia.png", "common-bg2.png"}},
        {60, {"Psychedelic", "buy-props-shell.png", "common-bg2.png"}},
        {61, {"Sucker", "buy-props-sucker.png", "common-bg2.png"}},
        {62, {"Weeder", "buy-props-weeder.png", "common-bg2.png"}},
    };
    return rows;
}

class PropsInfoTest : public ::testing::Test {
protected:
    void SetUp() override { Headless::setUp(Headless::Options{}); }
    // No frame runs here: drain what set-up handed to the autorelease pool.
    void TearDown() override { engine::AutoreleasePool::getInstance().clear(); }
};

TEST_F(PropsInfoTest, EveryValueAndSize) {
    using VeskoLibrary::LocalLanguage;
    // The range takes in the values on both sides of the rows and the gap between them: -1, 8 to
    // 50, and 63 to 70 have no row and must give empty strings.
    for (int value = -1; value <= 70; ++value) {
        SCOPED_TRACE("value " + std::to_string(value));
        const auto type = static_cast<PropsType>(value);
        auto row = catalogue().find(value);
        const bool known = row != catalogue().end();
        EXPECT_EQ(PropsInfo::getSpriteName(type, PropsSize::Big), known ? row->second.big : "");
        EXPECT_EQ(PropsInfo::getSpriteName(type, PropsSize::Small), known ? row->second.small : "");
        // Sizes 2 and -1 must give an empty name for known values too, so a size that is neither
        // Big nor Small may not fall back to one of the two frames.
        EXPECT_EQ(PropsInfo::getSpriteName(type, static_cast<PropsSize>(2)), "");
        EXPECT_EQ(PropsInfo::getSpriteName(type, static_cast<PropsSize>(-1)), "");

        // The word is empty in two cases: value 0, which has a row with frames, and values without
        // a row. Both must give empty texts. The name key is not checked for them, because the
        // loop moves on first.
        const std::string word = known ? row->second.word : "";
        if (word.empty()) {
            EXPECT_EQ(PropsInfo::getName(type), "");
            EXPECT_EQ(PropsInfo::getIntro(type), "");
            continue;
        }
        EXPECT_EQ(PropsInfo::getNameKey(type), "Props" + word);
        const std::string name = PropsInfo::getName(type);
        EXPECT_EQ(name, LocalLanguage::localizedString("Props" + word));
        // For value 6 this compares the intro with the text stored under "PropsAddStepIntro".
        EXPECT_EQ(PropsInfo::getIntro(type), LocalLanguage::localizedString("Props" + word + "Intro"));
        // The shipped strings have both texts; a lookup that fails shows the key.
        EXPECT_NE(name, "Props" + word);
        EXPECT_NE(PropsInfo::getIntro(type), "Props" + word + "Intro");
    }
}

}  // namespace
