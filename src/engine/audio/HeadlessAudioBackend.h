// An audio backend without sound: it keeps the state a real device would have
// (music playing or paused, volumes, which effects are sounding) and records
// every call in order, so tests and tools can see what the game played.
//
// Effects never end by themselves here; an effect sounds until it is stopped.
// Effect ids are unique in the process, across all headless backends, so an id
// kept from before a backend was replaced never names a new effect.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct AudioCall {
    enum class Kind {
        PreloadMusic, PlayMusic, StopMusic, PauseMusic, ResumeMusic, SetMusicVolume,
        PlayEffect, StopEffect, StopAllEffects, PauseEffect, ResumeEffect, PauseAllEffects,
        ResumeAllEffects, PreloadEffect, UnloadEffect, SetEffectsVolume, End
    };
    Kind kind = Kind::End;
    std::string file;          // file calls: the file as given
    bool loop = false;         // PlayMusic, PlayEffect
    float pitch = 1.0f;        // PlayEffect
    float pan = 0.0f;          // PlayEffect
    float gain = 1.0f;         // PlayEffect
    float volume = 0.0f;       // SetMusicVolume, SetEffectsVolume
    bool releaseData = false;  // StopMusic
    unsigned id = 0;           // PlayEffect (the id returned), StopEffect, PauseEffect, ResumeEffect
};

class HeadlessAudioBackend : public AudioBackend {
public:
    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    float getMusicVolume() const override { return _musicVolume; }
    void setMusicVolume(float volume) override;

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void unloadEffect(const std::string& file) override;
    float getEffectsVolume() const override { return _effectsVolume; }
    void setEffectsVolume(float volume) override;

    void end() override;

    // ---- the record ---------------------------------------------------------
    const std::vector<AudioCall>& getCalls() const { return _calls; }
    // Returns the calls recorded so far and starts a new record.
    std::vector<AudioCall> takeCalls();
    void clearCalls() { _calls.clear(); }
    // Files of the PlayEffect calls recorded so far, in order.
    std::vector<std::string> getPlayedEffects() const;

    // ---- device state -------------------------------------------------------
    const std::string& getMusicFile() const { return _musicFile; }
    bool isMusicPaused() const { return _musicStarted && _musicPaused; }
    // Ids of the effects sounding or paused, oldest first.
    std::vector<unsigned> getActiveEffects() const;
    bool isEffectActive(unsigned id) const;
    bool isEffectPaused(unsigned id) const;

private:
    AudioCall& add(AudioCall::Kind kind);

    std::vector<AudioCall> _calls;
    std::string _musicFile;
    bool _musicStarted = false;
    bool _musicPaused = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    std::set<unsigned> _activeEffects;
    std::set<unsigned> _pausedEffects;
};

}  // namespace engine
