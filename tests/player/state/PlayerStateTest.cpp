/*
 * Checks the settings, level progress, names and feature switches that AssistantUtils keeps,
 * mostly from two sides: what the getters return and what text lies in the store under "Base".
 * Values go in through the setters, or as raw text through store() when a test needs content that
 * no setter writes. restart() then drops the memory, so later reads must come from the file. The
 * switches are the exception, since they are not stored and fall back to their starting values.
 */
#include <algorithm>

#include "engine/scene/Node.h"
#include "player/state/PlayerStateFixture.h"
#include "support/HeadlessAudio.h"

namespace {

using playertest::PlayerFixture;

// The keys are written out here instead of being taken from the code under test, so a changed key
// fails these tests. On a real device such a change would leave the values already saved unread.
const char* const kSoundKey = "DDA25635-FD35-4BA1-B23E-51B3FE103554";
const char* const kMusicKey = "F4D11D68-74BD-4D81-823B-CC8B177867D6";
const char* const kNotificationKey = "A952F884-CED2-4EA5-B532-443F8D4826B3";
// Holds the opposite of isTapDouble(): "0" means double tap is on, "1" means it is off.
const char* const kSingleTapKey = "C2C5BF66-A099-44B6-BC77-647E4EB866BC";
// Runs from 0 to 616, one further than the last playable index 615, so 616 means that every level
// has been passed.
const char* const kNowLevelKey = "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C";
const char* const kLastPlayLevelKey = "E3546CA3-E324-4FFB-BD28-835C93834A46";
const char* const kUserCodeKey = "C97EDB65-AE6C-40D7-AB40-D00E5F49EE65";
const char* const kUserImageKey = "B061F3F0-19FD-4C88-A02F-23F7F4DF5653";
const char* const kUserNameKey = "C9D139B1-33EF-403C-A631-F369C3EE9F2C";
const char* const kGuestNameKey = "BCCFD160-57D6-4F7E-AFC3-E7B23522B49D";

using PlayerState = PlayerFixture;

// Nothing is stored yet, so these are the values for missing keys. A missing flag reads as on,
// which is also why isTapDouble() starts false: its flag is stored inverted.
TEST_F(PlayerState, FreshInstallDefaults) {
    EXPECT_TRUE(AssistantUtils::getSoundAvailable());
    EXPECT_TRUE(AssistantUtils::getMusicAvailable());
    EXPECT_TRUE(AssistantUtils::getNotificationAvailable());
    EXPECT_FALSE(AssistantUtils::isTapDouble());
    EXPECT_EQ(AssistantUtils::getNowLevel(), 0);
    EXPECT_EQ(AssistantUtils::lastPlayLevel(), 0);
    EXPECT_EQ(AssistantUtils::getUserCode(), "");
    EXPECT_EQ(AssistantUtils::getMaxLevel(), 616);
    AssistantUtils::setFullFunc(true);  // even with every switch on, no code means no login
    EXPECT_FALSE(AssistantUtils::isLogin());
}

TEST_F(PlayerState, ValuesAreStoredUnderTheirKeysAndSurviveARestart) {
    AssistantUtils::setSoundAvailable(false);
    AssistantUtils::setMusicAvailable(false);
    AssistantUtils::setNotificationAvailable(false);
    AssistantUtils::setTapDouble(true);
    // Starting from a stored 4 shows that levelPass() adds to the saved value: two passes give 6.
    // The last played level is set to 3 to show that it is kept apart from the progress.
    store(kNowLevelKey, "4");
    EXPECT_TRUE(AssistantUtils::levelPass());
    EXPECT_TRUE(AssistantUtils::levelPass());
    AssistantUtils::setPlayLevel(3);
    AssistantUtils::setUserCode("1024");
    AssistantUtils::setUserImage("https://example.com/a.png");
    AssistantUtils::setUserName("Nemo");

    // Without this the checks below could be met by the in-memory cache alone, and a value that
    // never got to the file would go unnoticed.
    restart();
    EXPECT_EQ(stored(kSoundKey), "0");
    EXPECT_EQ(stored(kMusicKey), "0");
    EXPECT_EQ(stored(kNotificationKey), "0");
    EXPECT_EQ(stored(kSingleTapKey), "0");  // stored inverted
    EXPECT_EQ(stored(kNowLevelKey), "6");
    EXPECT_EQ(stored(kLastPlayLevelKey), "3");
    EXPECT_EQ(stored(kUserCodeKey), "1024");
    EXPECT_EQ(stored(kUserImageKey), "https://example.com/a.png");
    EXPECT_EQ(stored(kUserNameKey), "Nemo");

    EXPECT_FALSE(AssistantUtils::getSoundAvailable());
    EXPECT_FALSE(AssistantUtils::getMusicAvailable());
    EXPECT_FALSE(AssistantUtils::getNotificationAvailable());
    EXPECT_TRUE(AssistantUtils::isTapDouble());
    EXPECT_EQ(AssistantUtils::getNowLevel(), 6);
    EXPECT_EQ(AssistantUtils::lastPlayLevel(), 3);
    EXPECT_EQ(AssistantUtils::getUserCode(), "1024");
    EXPECT_EQ(AssistantUtils::getUserImageUrl(), "https://example.com/a.png");
    EXPECT_EQ(AssistantUtils::getUserName(), "Nemo");

    AssistantUtils::setTapDouble(false);
    EXPECT_EQ(stored(kSingleTapKey), "1");
    EXPECT_FALSE(AssistantUtils::isTapDouble());
}

// The comparison is with the text "0", not with a number: "00" is numerically zero and still reads
// as on. Damaged or empty text therefore leaves a feature on.
TEST_F(PlayerState, FlagsReadOffOnlyForExactlyZero) {
    for (const char* text : {"", "1", "00", "no"}) {
        store(kSoundKey, text);
        EXPECT_TRUE(AssistantUtils::getSoundAvailable()) << '"' << text << '"';
    }
    store(kSoundKey, "0");
    EXPECT_FALSE(AssistantUtils::getSoundAvailable());
}

TEST_F(PlayerState, NumbersThatAreNotDecimalTextReadAsZero) {
    // The whole text has to be a number. A parser in the style of atoi would skip the blank in "
    // 7" and stop at the x in "7x", giving 7 for both, where 0 is wanted.
    for (const char* text : {"", "abc", "7x", " 7"}) {
        store(kNowLevelKey, text);
        EXPECT_EQ(AssistantUtils::getNowLevel(), 0) << '"' << text << '"';
    }
    store(kNowLevelKey, "615");
    EXPECT_EQ(AssistantUtils::getNowLevel(), 615);
}

// The limit has to be applied before the value is narrowed to int. 4294967300 is 2^32 + 4 and
// would wrap to level 4 in 32 bits, yet it must read as 616. The two getters have different upper
// ends, 616 for progress and 615 for the last played index, and negative text reads as 0 in both.
TEST_F(PlayerState, StoredLevelsOutOfRangeNeitherOverflowNorWrap) {
    const struct {
        const char* text;
        int nowLevel;
        int lastPlayed;
    } cases[] = {
        {"2147483647", 616, 615}, {"99999", 616, 615}, {"4294967300", 616, 615}, {"-1", 0, 0}, {"616", 616, 615},
    };
    for (const auto& c : cases) {
        store(kNowLevelKey, c.text);
        store(kLastPlayLevelKey, c.text);
        EXPECT_EQ(AssistantUtils::getNowLevel(), c.nowLevel) << c.text;
        EXPECT_EQ(AssistantUtils::lastPlayLevel(), c.lastPlayed) << c.text;
    }
    // Past the last level there is nothing more to unlock.
    store(kNowLevelKey, "2147483647");
    // Adding 1 to the raw 2147483647 would overflow an int. The call still reports success, and it
    // replaces the oversized text with 616.
    EXPECT_TRUE(AssistantUtils::levelPass());
    EXPECT_EQ(stored(kNowLevelKey), "616");
}

// The nickname and the guest name lie under separate keys. getUserName() prefers the nickname and
// otherwise returns the guest name, creating and storing it at the first need, so a player without
// a nickname keeps one name across restarts.
TEST_F(PlayerState, GuestNameIsMadeOnceAndGivesWayToTheNickname) {
    const std::string guest = AssistantUtils::getUserName();
    ASSERT_EQ(guest.size(), 8u);
    EXPECT_TRUE(std::all_of(guest.begin(), guest.end(),
                            [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }));
    EXPECT_EQ(stored(kGuestNameKey), guest);
    // Taken after the first name exists, so any later draw, from the cached path or after the
    // restart, would raise the count.
    const int reads = randomReads;
    EXPECT_EQ(AssistantUtils::getUserName(), guest);
    restart();
    EXPECT_EQ(AssistantUtils::getUserName(), guest);
    EXPECT_EQ(randomReads, reads);  // the device is read only for the first name

    AssistantUtils::setUserName("Dory");
    EXPECT_EQ(AssistantUtils::getUserName(), "Dory");
    // An empty nickname counts as none, and the stored guest name shows through again unchanged.
    AssistantUtils::setUserName("");
    EXPECT_EQ(AssistantUtils::getUserName(), guest);
}

TEST_F(PlayerState, GuestNameFollowsTheRandomDevice) {
    fallbackRandom = 1;
    const std::string first = AssistantUtils::getUserName();
    // Emptying the stored guest name makes the next getUserName() draw a new one. Nothing is
    // queued in randomValues, so each draw reads fallbackRandom.
    store(kGuestNameKey, "");
    fallbackRandom = 987654321;
    const std::string second = AssistantUtils::getUserName();
    EXPECT_NE(first, second);
    // A device value that is a multiple of the modulus seeds like 1.
    store(kGuestNameKey, "");
    // 2147483647 mod (2^31 - 1) is 0, and a purely multiplicative generator would stay at 0 for
    // good. The standard engine replaces such a seed with 1, hence the same name as for device
    // value 1.
    fallbackRandom = 2147483647u;
    EXPECT_EQ(AssistantUtils::getUserName(), first);
}

TEST_F(PlayerState, FullFunctionGatesEveryMoneyFeature) {
    // The first line of fields is the input, the second the expected answers. The rows fit these
    // rules: the game and spin features need full plus their own switch; the invite hongbao
    // follows its own switch alone, even with full off; inviting needs full, the invite switch and
    // wechat; login needs all that inviting needs and a user code as well.
    struct Case {
        bool full, gameHongBao, inviteHongBao, spin, wechat;
        bool canGameHongBao, canInviteHongBao, canInvite, canSpin, login;
    };
    const Case cases[] = {
        {false, true, true, true, true, false, true, false, false, false},
        {false, false, false, false, false, false, false, false, false, false},
        {true, true, true, true, true, true, true, true, true, true},
        {true, false, true, false, true, false, true, true, false, true},
        {true, true, false, true, true, true, false, false, true, false},
        {true, true, true, true, false, true, true, false, true, false},
    };
    // A code is present for every row, so the login column varies with the switches and wechat
    // only.
    AssistantUtils::setUserCode("77");
    auto* bridge = VeskoLibrary::DesktopPlatformBridge::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "full " << c.full << " game " << c.gameHongBao << " invite "
                                          << c.inviteHongBao << " spin " << c.spin << " wechat " << c.wechat);
        AssistantUtils::setFullFunc(c.full);
        AssistantUtils::setGameHongBaoFunc(c.gameHongBao);
        AssistantUtils::setInviteHongBaoFunc(c.inviteHongBao);
        AssistantUtils::setGameSpinFunc(c.spin);
        bridge->setWechatAvailable(c.wechat);
        EXPECT_EQ(AssistantUtils::isFullFunc(), c.full);
        EXPECT_EQ(AssistantUtils::canGameHongBaoFunc(), c.canGameHongBao);
        EXPECT_EQ(AssistantUtils::canInviteHongBaoFunc(), c.canInviteHongBao);
        EXPECT_EQ(AssistantUtils::canInvite(), c.canInvite);
        EXPECT_EQ(AssistantUtils::canGameSpinFunc(), c.canSpin);
        EXPECT_EQ(AssistantUtils::isLogin(), c.login);
    }
    AssistantUtils::setUserCode("");
    EXPECT_FALSE(AssistantUtils::isLogin());

    restart();  // switches live in memory only
    // The full switch starts off. The invite hongbao can still read true because it does not
    // depend on full.
    EXPECT_FALSE(AssistantUtils::isFullFunc());
    EXPECT_TRUE(AssistantUtils::canInviteHongBaoFunc());
}

TEST_F(PlayerState, ClickSoundIsTheClickEffect) {
    // Created before the click, so the backend questioned below is in place when the effect plays.
    // Comparing the whole list also catches a second effect.
    testsupport::HeadlessAudio audio;
    AssistantUtils::playClickSound();
    EXPECT_EQ(audio.backend()->getPlayedEffects(), std::vector<std::string>{"click.mp3"});
}

// Two nodes are called "target": one a level deeper under the first child, the other a direct
// child of root. A breadth-first search would return the shallower one, so the expected result
// tells the two orders apart.
TEST_F(PlayerState, SeekNodeByNameSearchesDepthFirstInChildOrder) {
    engine::Node* root = engine::Node::create();
    engine::Node* first = engine::Node::create();
    engine::Node* deep = engine::Node::create();
    engine::Node* second = engine::Node::create();
    root->setName("root");
    first->setName("first");
    deep->setName("target");
    second->setName("target");
    first->addChild(deep);
    root->addChild(first);
    root->addChild(second);

    // The start node is itself a candidate, and a null start gives null instead of a crash.
    EXPECT_EQ(AssistantUtils::seekNodeByName(root, "root"), root);
    EXPECT_EQ(AssistantUtils::seekNodeByName(root, "target"), deep);  // inside the first child, before the second
    EXPECT_EQ(AssistantUtils::seekNodeByName(second, "target"), second);
    EXPECT_EQ(AssistantUtils::seekNodeByName(root, "missing"), nullptr);
    EXPECT_EQ(AssistantUtils::seekNodeByName(nullptr, "root"), nullptr);
}

}  // namespace
