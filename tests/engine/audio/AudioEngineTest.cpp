// The headless backend's record and device state, and the simple audio
// engine forwarding to whatever backend is current.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/MissingContent.h"
#include "engine/platform/FileUtils.h"
#include "support/HeadlessAudio.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::AudioBackend;
using engine::AudioCall;
using engine::HeadlessAudioBackend;
using engine::MissingContent;
using Kind = AudioCall::Kind;

namespace {

// Sets up a small content tree with click.mp3 at its root and bgm.mp3 in sounds, so the tests
// cover both ways of finding a file. The simple engine's calls end up in the headless backend held
// here.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "content" / "sounds");
        fs::create_directories(root / "writable");
        // One byte is enough, as the tests depend on whether a name can be found and not on any
        // sound data.
        std::ofstream(root / "content" / "click.mp3") << "x";
        std::ofstream(root / "content" / "sounds" / "bgm.mp3") << "x";
        auto* files = engine::FileUtils::getInstance();
        files->setContentRoot((root / "content").string());
        files->setWritablePath((root / "writable").string());
        // The entry is relative to the content root set above. It makes plain "bgm.mp3" resolve to
        // the copy in sounds.
        files->setSearchPaths({"sounds"});
        MissingContent::getInstance().clear();
    }
    void TearDown() override {
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({});
        // The file utilities are one shared object, so they must not go on pointing into a
        // temporary directory once this test is over.
        files->setContentRoot(PEBBLIX_CONTENT_OUT);
        files->setWritablePath("");
        MissingContent::getInstance().clear();
    }

    // Members are initialized in the order they are declared, so headlessAudio has to stay above
    // headless and temp above root, which are read from them.
    testsupport::HeadlessAudio headlessAudio;
    HeadlessAudioBackend* const headless = headlessAudio.backend();
    testsupport::TempDir temp{"pebblix-audio"};
    const fs::path root = temp.root();
};

TEST_F(AudioEngineTest, BackendRecordsEveryCallWithItsArguments) {
    // A backend of its own, not the current one, so the list holds just the calls made here.
    HeadlessAudioBackend backend;
    backend.preloadMusic("bgm.mp3");
    backend.setMusicVolume(0.3f);
    backend.playMusic("bgm.mp3", true);
    // After the file come loop, pitch, pan and gain. Each number differs from the others, so a
    // mix-up between two of them would fail the checks below.
    unsigned a = backend.playEffect("swap.mp3", false, 1.5f, -0.5f, 0.25f);
    unsigned b = backend.playEffect("swap.mp3", true, 1.0f, 0.0f, 1.0f);
    backend.stopEffect(a);
    backend.setEffectsVolume(0.001f);
    backend.stopMusic(true);

    EXPECT_NE(a, 0u);
    // Playing the same file twice gives two ids, so each playback can be stopped by itself.
    EXPECT_NE(a, b);
    const auto& calls = backend.getCalls();
    // Stops the test when the count is wrong, because the lines below index up to 7.
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].kind, Kind::PreloadMusic);
    EXPECT_EQ(calls[0].file, "bgm.mp3");
    EXPECT_EQ(calls[1].kind, Kind::SetMusicVolume);
    EXPECT_FLOAT_EQ(calls[1].volume, 0.3f);
    EXPECT_EQ(calls[2].kind, Kind::PlayMusic);
    EXPECT_TRUE(calls[2].loop);
    EXPECT_EQ(calls[3].kind, Kind::PlayEffect);
    EXPECT_EQ(calls[3].file, "swap.mp3");
    EXPECT_FALSE(calls[3].loop);
    EXPECT_FLOAT_EQ(calls[3].pitch, 1.5f);
    EXPECT_FLOAT_EQ(calls[3].pan, -0.5f);
    EXPECT_FLOAT_EQ(calls[3].gain, 0.25f);
    EXPECT_EQ(calls[3].id, a);
    EXPECT_TRUE(calls[4].loop);
    EXPECT_EQ(calls[4].id, b);
    EXPECT_EQ(calls[5].kind, Kind::StopEffect);
    EXPECT_EQ(calls[5].id, a);
    EXPECT_EQ(calls[6].kind, Kind::SetEffectsVolume);
    EXPECT_FLOAT_EQ(calls[6].volume, 0.001f);
    EXPECT_EQ(calls[7].kind, Kind::StopMusic);
    EXPECT_TRUE(calls[7].releaseData);

    // One entry for each play, repeats included. The first effect has been stopped by now and is
    // still listed: this is a history, not the set of active effects.
    EXPECT_EQ(backend.getPlayedEffects(), (std::vector<std::string>{"swap.mp3", "swap.mp3"}));
    // Hands over the list and leaves the backend with an empty one. The name calls refers to the
    // backend's own list, so the checks on it have to come before this.
    auto taken = backend.takeCalls();
    EXPECT_EQ(taken.size(), 8u);
    EXPECT_TRUE(backend.getCalls().empty());
}

TEST_F(AudioEngineTest, BackendKeepsTheDeviceState) {
    HeadlessAudioBackend backend;
    EXPECT_FALSE(backend.isMusicPlaying());
    backend.playMusic("bgm.mp3", true);
    EXPECT_TRUE(backend.isMusicPlaying());
    backend.pauseMusic();
    // Paused music does not count as playing. The two states are asked for separately.
    EXPECT_FALSE(backend.isMusicPlaying());
    EXPECT_TRUE(backend.isMusicPaused());
    backend.resumeMusic();
    EXPECT_TRUE(backend.isMusicPlaying());
    backend.stopMusic(false);
    EXPECT_FALSE(backend.isMusicPlaying());
    // A pause without music must leave no mark behind, or the resume that follows would report
    // music as playing after it was stopped.
    backend.pauseMusic();  // nothing to pause
    backend.resumeMusic();
    EXPECT_FALSE(backend.isMusicPlaying());

    unsigned a = backend.playEffect("a.mp3", false, 1, 0, 1);
    unsigned b = backend.playEffect("b.mp3", false, 1, 0, 1);
    unsigned c = backend.playEffect("c.mp3", false, 1, 0, 1);
    // Active effects are listed in the order they were played. None of them loops, yet they remain
    // active here until they are stopped.
    EXPECT_EQ(backend.getActiveEffects(), (std::vector<unsigned>{a, b, c}));
    backend.pauseEffect(b);
    EXPECT_TRUE(backend.isEffectPaused(b));
    backend.stopEffect(b);
    EXPECT_FALSE(backend.isEffectActive(b));
    // Stopping a paused effect clears its paused mark along with the effect.
    EXPECT_FALSE(backend.isEffectPaused(b));
    backend.pauseAllEffects();
    EXPECT_TRUE(backend.isEffectPaused(a));
    EXPECT_TRUE(backend.isEffectPaused(c));
    backend.resumeAllEffects();
    EXPECT_FALSE(backend.isEffectPaused(a));
    backend.stopAllEffects();
    EXPECT_TRUE(backend.getActiveEffects().empty());
    // The counter goes on even after all effects were stopped, so an old id kept by a caller
    // cannot come to mean a newer sound.
    EXPECT_GT(backend.playEffect("a.mp3", false, 1, 0, 1), c) << "ids are never reused";
}

TEST_F(AudioEngineTest, SimpleEngineForwardsToTheCurrentBackend) {
    auto* audio = engine::SimpleAudioEngine::getInstance();
    audio->setBackgroundMusicVolume(0.5f);
    audio->playBackgroundMusic("bgm.mp3", true);
    // Only the file is given, so the checks on calls[2] below show the defaults: no loop, pitch 1,
    // pan 0, gain 1.
    unsigned id = audio->playEffect("click.mp3");
    audio->pauseEffect(id);
    audio->resumeEffect(id);
    audio->stopEffect(id);
    audio->preloadEffect("click.mp3");
    audio->unloadEffect("click.mp3");
    audio->end();

    // The volume can still be read after end(), and reading it adds no entry to the list compared
    // below.
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.5f);
    const auto& calls = headless->getCalls();
    std::vector<Kind> kinds;
    for (const auto& call : calls) kinds.push_back(call.kind);
    // The whole list is compared, so each engine call must cause exactly one backend call, in the
    // same order.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::SetMusicVolume, Kind::PlayMusic, Kind::PlayEffect, Kind::PauseEffect,
                                        Kind::ResumeEffect, Kind::StopEffect, Kind::PreloadEffect,
                                        Kind::UnloadEffect, Kind::End}));
    // The id returned to the caller is the backend's own, and the later pause passes it on
    // unchanged.
    EXPECT_EQ(calls[2].id, id);
    EXPECT_EQ(calls[3].id, id);
    EXPECT_FLOAT_EQ(calls[2].pitch, 1.0f);
    EXPECT_FLOAT_EQ(calls[2].pan, 0.0f);
    EXPECT_FLOAT_EQ(calls[2].gain, 1.0f);
    EXPECT_FALSE(calls[2].loop);

    // Another backend put in place receives the calls from then on.
    auto other = std::make_unique<HeadlessAudioBackend>();
    // Taken before the move, after which other is empty.
    HeadlessAudioBackend* second = other.get();
    // The returned owner keeps the first backend alive. If it were dropped, headless would dangle
    // in the checks below.
    auto first = AudioBackend::setCurrent(std::move(other));
    EXPECT_EQ(first.get(), headless);
    audio->playEffect("click.mp3");
    EXPECT_EQ(second->getPlayedEffects(), std::vector<std::string>{"click.mp3"});
    // The single entry is the effect played before the swap, so the old backend received nothing
    // after it.
    EXPECT_EQ(headless->getPlayedEffects(), std::vector<std::string>{"click.mp3"});
}

TEST_F(AudioEngineTest, MissingSoundFilesAreRecordedAndStillPlayed) {
    auto* audio = engine::SimpleAudioEngine::getInstance();
    audio->playEffect("click.mp3");           // in the content root
    audio->playBackgroundMusic("bgm.mp3");    // found through a search path
    audio->playEffect("nowhere.mp3");
    audio->preloadEffect("absent.mp3");
    audio->preloadBackgroundMusic("silence.mp3");

    // The names come back sorted, not in the order of the requests, where "nowhere.mp3" was first.
    // Preloading a missing file records it just as playing does.
    EXPECT_EQ(MissingContent::getInstance().getNames(MissingContent::Kind::Sound),
              (std::vector<std::string>{"absent.mp3", "nowhere.mp3", "silence.mp3"}));
    EXPECT_EQ(headless->getPlayedEffects(), (std::vector<std::string>{"click.mp3", "nowhere.mp3"}));
    // Preloading "silence.mp3" afterwards does not change which music is current.
    EXPECT_EQ(headless->getMusicFile(), "bgm.mp3");
}

TEST_F(AudioEngineTest, ANullBackendPutsAFreshHeadlessOneInPlace) {
    // Holding the old backend also makes the comparison of addresses below meaningful: had it been
    // freed, the new one could have been placed at the same address.
    auto mine = AudioBackend::setCurrent(nullptr);
    EXPECT_EQ(mine.get(), headless);
    // Gives null when the current backend is of another type, so the next check covers both its
    // existence and its type.
    auto* fresh = dynamic_cast<HeadlessAudioBackend*>(AudioBackend::getCurrent());
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, headless);
    EXPECT_TRUE(fresh->getCalls().empty());
}

}  // namespace
