// The game's audio layer over the engine's simple audio engine.
//
// Sounds are named without extension: "click" plays "click.mp3". Music and
// effects each have a switch that works by volume: switched-off music keeps
// running silently, switched-off effects play at a volume of 0.001. At most 16
// tracked effects sound at once (starting another stops the oldest), and an
// effect played one by one is not started again within half a second of
// processor time of its last start.
//
// Main thread only. The instance is created on first use and lives until the
// process ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

class VeskoAudioEngine {
public:
    static VeskoAudioEngine* getInstance();

    // The most tracked effects that sound at once.
    static constexpr std::size_t kMaxTrackedEffects = 16;
    // A one-by-one effect is held back while less than this many microseconds
    // of processor time have passed since its last start.
    static constexpr std::int64_t kOneByOneIntervalMicros = 500001;
    // Effects volume while effects are switched off.
    static constexpr float kMutedEffectsVolume = 0.001f;

    void preloadBackgroundMusic(const std::string& name);
    // Plays name.mp3 as looping music at the volume, or silently while music is off.
    void playBackgroundMusic(const std::string& name, float volume = 1.0f);
    void stopBackgroundMusic(bool release = false);
    bool isBackgroundMusicPlaying() const;
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void setBackgroundMusicEnable(bool enable);
    bool isBackgroundMusicEnable() const { return _musicEnabled; }

    void preloadEffect(const std::string& name);
    void unloadEffect(const std::string& name);
    // Returns the engine's id of the new effect. An untracked effect does not
    // count towards the limit (but still stops the oldest tracked one when the
    // limit is reached).
    unsigned playEffect(const std::string& name, float volume = 1.0f, bool untracked = false);
    // Returns whether the effect was played.
    bool playEffectOneByOne(const std::string& name, float volume = 1.0f);
    void stopEffect(unsigned id);
    // Stops every effect and forgets the last starts of one-by-one effects.
    void stopAllEffects();
    void setEffectsEnable(bool enable);
    bool isEffectsEnable() const { return _effectsEnabled; }
    void pauseAllEffects();
    void resumeAllEffects();

    void end();

private:
    VeskoAudioEngine();

    float _musicVolume = 1.0f;
    bool _musicEnabled = true;
    float _effectsVolume = 1.0f;
    bool _effectsEnabled = true;
    std::unordered_map<std::string, std::int64_t> _lastStarts;
    std::deque<unsigned> _trackedEffects;  // oldest first
};
