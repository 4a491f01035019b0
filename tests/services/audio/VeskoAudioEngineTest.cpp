// VeskoAudioEngine over a headless backend: file names, the music and effects
// switches, the limit on tracked effects and the one-by-one rule under a
// driven processor clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/platform/Seams.h"
#include "services/audio/VeskoAudioEngine.h"
#include "support/HeadlessAudio.h"

using engine::AudioCall;
using engine::HeadlessAudioBackend;
using Kind = AudioCall::Kind;

namespace {

// The engine is one shared object that outlives each test, so its switches, tracked effects and
// remembered start times would carry over. The fixture resets it around each test and reads the
// outcome from the headless backend's call log.
class VeskoAudioEngineTest : public ::testing::Test {
protected:
    // The reset itself makes backend calls, so the log is cleared last. Tests can then count from
    // calls[0] and see just what they caused.
    void SetUp() override {
        engine::seams::setProcessorClock([this] {
            // A reading is removed only while another one follows it. With 1000000 and 1000100
            // queued, the first read returns 1000000 and later reads keep returning 1000100; an
            // empty queue reads as 0.
            if (readings.size() > 1) {
                std::int64_t value = readings.front();
                readings.pop_front();
                return value;
            }
            return readings.empty() ? std::int64_t{0} : readings.front();
        });
        vesko()->setBackgroundMusicEnable(true);
        vesko()->setEffectsEnable(true);
        vesko()->stopAllEffects();
        headless->clearCalls();
    }
    // The clock function captures this fixture, so it has to be taken out before the fixture is
    // destroyed. Both switches go back on because the next test gets the same engine.
    void TearDown() override {
        engine::seams::setProcessorClock({});
        vesko()->setBackgroundMusicEnable(true);
        vesko()->setEffectsEnable(true);
    }

    static VeskoAudioEngine* vesko() { return VeskoAudioEngine::getInstance(); }
    // Needs at least one logged call, since back() on an empty list is undefined.
    const AudioCall& lastCall() const { return headless->getCalls().back(); }

    // The processor clock gives these readings one by one; the last one stays.
    std::deque<std::int64_t> readings;
    testsupport::HeadlessAudio headlessAudio;
    // Initialised from headlessAudio, so it must stay declared after it: members are set up in
    // order of declaration.
    HeadlessAudioBackend* const headless = headlessAudio.backend();
};

TEST_F(VeskoAudioEngineTest, NamesGainTheMp3Extension) {
    vesko()->preloadBackgroundMusic("bgm");
    vesko()->preloadEffect("click");
    vesko()->unloadEffect("click");
    unsigned id = vesko()->playEffect("click", 0.5f, false);

    const auto& calls = headless->getCalls();
    // An ASSERT, because the indexing below would run past the end of a shorter list. It asks for
    // at least four calls, as a stop may be logged before the play.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, Kind::PreloadMusic);
    EXPECT_EQ(calls[0].file, "bgm.mp3");
    EXPECT_EQ(calls[1].kind, Kind::PreloadEffect);
    EXPECT_EQ(calls[1].file, "click.mp3");
    EXPECT_EQ(calls[2].kind, Kind::UnloadEffect);
    EXPECT_EQ(calls[2].file, "click.mp3");
    const AudioCall& play = calls.back();  // an effect of an earlier test may have been stopped first
    EXPECT_EQ(play.kind, Kind::PlayEffect);
    EXPECT_EQ(play.file, "click.mp3");
    EXPECT_EQ(play.id, id);
    EXPECT_FALSE(play.loop);
    EXPECT_FLOAT_EQ(play.pitch, 1.0f);
    EXPECT_FLOAT_EQ(play.pan, 0.0f);
    EXPECT_FLOAT_EQ(play.gain, 0.5f);
}

// Switching music off sets the backend volume to 0 instead of stopping playback. The volume asked
// for is remembered meanwhile: 0.3 requested while off is silent at first and takes effect once
// the switch goes back on.
TEST_F(VeskoAudioEngineTest, MusicSwitchWorksByVolumeAndKeepsTheMusicRunning) {
    vesko()->setBackgroundMusicEnable(false);
    EXPECT_FLOAT_EQ(headless->getMusicVolume(), 0.0f);
    vesko()->playBackgroundMusic("bgm", 0.3f);
    EXPECT_EQ(lastCall().kind, Kind::PlayMusic);
    EXPECT_EQ(lastCall().file, "bgm.mp3");
    EXPECT_TRUE(lastCall().loop);
    EXPECT_FLOAT_EQ(headless->getMusicVolume(), 0.0f) << "music off stays silent";
    EXPECT_TRUE(vesko()->isBackgroundMusicPlaying());

    vesko()->setBackgroundMusicEnable(true);
    EXPECT_FLOAT_EQ(headless->getMusicVolume(), 0.3f);
    vesko()->setBackgroundMusicEnable(false);
    EXPECT_FLOAT_EQ(headless->getMusicVolume(), 0.0f);
    EXPECT_TRUE(vesko()->isBackgroundMusicPlaying()) << "switching off does not stop the music";
    // Goes through the whole log, since a stop followed by a restart would still leave the music
    // playing at the end.
    for (const auto& call : headless->getCalls()) EXPECT_NE(call.kind, Kind::StopMusic);

    vesko()->setBackgroundMusicEnable(true);
    vesko()->playBackgroundMusic("bgm", 0.8f);
    EXPECT_FLOAT_EQ(headless->getMusicVolume(), 0.8f);
    vesko()->pauseBackgroundMusic();
    EXPECT_FALSE(vesko()->isBackgroundMusicPlaying());
    vesko()->resumeBackgroundMusic();
    EXPECT_TRUE(vesko()->isBackgroundMusicPlaying());
    // The argument must arrive at the backend as the releaseData flag of the logged call.
    vesko()->stopBackgroundMusic(true);
    EXPECT_FALSE(vesko()->isBackgroundMusicPlaying());
    EXPECT_TRUE(lastCall().releaseData);
}

// Off means a volume of 0.001, not 0, and the play call still reaches the backend. Code that waits
// for an effect id or checks the log therefore behaves the same with the switch in either
// position.
TEST_F(VeskoAudioEngineTest, EffectsSwitchedOffStillPlayAtATinyVolume) {
    vesko()->setEffectsEnable(false);
    EXPECT_FLOAT_EQ(headless->getEffectsVolume(), 0.001f);
    EXPECT_FALSE(vesko()->isEffectsEnable());
    vesko()->playEffect("swap", 1.0f, false);
    EXPECT_EQ(headless->getPlayedEffects(), std::vector<std::string>{"swap.mp3"});
    vesko()->setEffectsEnable(true);
    EXPECT_FLOAT_EQ(headless->getEffectsVolume(), 1.0f);
}

TEST_F(VeskoAudioEngineTest, AtMostSixteenTrackedEffectsSound) {
    // Sixteen tracked effects fill the list, whatever it held before.
    std::vector<unsigned> ids;
    for (int i = 0; i < 16; ++i) ids.push_back(vesko()->playEffect("bonus", 1.0f, false));
    // Clearing here lets the size check below cover the seventeenth play alone: one stop and one
    // start.
    headless->clearCalls();
    for (unsigned id : ids) EXPECT_TRUE(headless->isEffectActive(id));

    unsigned seventeenth = vesko()->playEffect("bonus", 1.0f, false);
    ASSERT_EQ(headless->getCalls().size(), 2u);
    EXPECT_EQ(headless->getCalls()[0].kind, Kind::StopEffect) << "the oldest stops before the new one starts";
    EXPECT_EQ(headless->getCalls()[0].id, ids[0]);
    EXPECT_FALSE(headless->isEffectActive(ids[0]));
    EXPECT_TRUE(headless->isEffectActive(ids[1]));
    EXPECT_TRUE(headless->isEffectActive(seventeenth));

    // An untracked effect still makes room when the list is full, but does
    // not join the list itself.
    vesko()->playEffect("click", 1.0f, true);
    // Before this click the list held ids[1] to ids[15] and the seventeenth, sixteen in all, so
    // ids[1] was stopped. Fifteen remain, as the click did not join, and the next click finds
    // room.
    EXPECT_FALSE(headless->isEffectActive(ids[1]));
    unsigned untracked = vesko()->playEffect("click", 1.0f, true);
    EXPECT_TRUE(headless->isEffectActive(ids[2])) << "fifteen tracked: nothing to stop";
    vesko()->playEffect("bonus", 1.0f, false);  // back to sixteen
    EXPECT_TRUE(headless->isEffectActive(ids[2]));
    // The previous bonus filled the list to sixteen again, so this one has to stop the oldest
    // tracked effect left, ids[2].
    vesko()->playEffect("bonus", 1.0f, false);
    EXPECT_FALSE(headless->isEffectActive(ids[2]));
    EXPECT_TRUE(headless->isEffectActive(untracked)) << "untracked effects are never stopped by the limit";
}

TEST_F(VeskoAudioEngineTest, OneByOneHoldsAnEffectBackForHalfASecond) {
    struct Step {
        std::int64_t clock;
        const char* name;
        bool plays;
    };
    // The first play reads the clock before (1000000) and after (1000100) the
    // play; the later tests measure from the reading after.
    readings = {1000000, 1000100};
    EXPECT_TRUE(vesko()->playEffectOneByOne("match", 1.0f));
    const Step steps[] = {
        {1000100, "match", false},
        {1500050, "match", false},  // 500050 after the first reading, 499950 after the second
        {1500100, "match", false},  // 500000: still within half a second
        {1500100, "clear", true},   // names are held back independently
        {1500101, "match", true},   // 500001
        {1600000, "clear", false},
    };
    // One reading per step means that the clock gives the same value however often a call reads
    // it. A play is allowed only when more than 500000 has passed since the last start of that
    // name; the last step is refused because "clear" began at 1500100, just 99900 earlier.
    for (const Step& step : steps) {
        readings = {step.clock};
        EXPECT_EQ(vesko()->playEffectOneByOne(step.name, 1.0f), step.plays) << step.name << " at " << step.clock;
    }
    // Refused plays never reach the backend: seven requests leave three entries, the opening
    // "match" included.
    EXPECT_EQ(headless->getPlayedEffects(), (std::vector<std::string>{"match.mp3", "clear.mp3", "match.mp3"}));
}

// The clock stands still at 5000000, so the second play is refused with no time passed. The third
// can succeed only because stopAllEffects dropped the remembered start.
TEST_F(VeskoAudioEngineTest, StopAllEffectsForgetsTheLastStarts) {
    readings = {5000000};
    EXPECT_TRUE(vesko()->playEffectOneByOne("full", 0.7f));
    EXPECT_FLOAT_EQ(lastCall().gain, 0.7f);
    EXPECT_FALSE(vesko()->playEffectOneByOne("full", 0.7f));
    vesko()->stopAllEffects();
    EXPECT_EQ(lastCall().kind, Kind::StopAllEffects);
    EXPECT_TRUE(vesko()->playEffectOneByOne("full", 0.7f));
}

}  // namespace
