// The browser's audio: the game's sounds played through Web Audio. The files
// are the content's "name.mp3" as the game names them, read from the page's
// file system and decoded by the browser once. Browsers start audio only after
// the player's first touch or click; until then calls keep their state (music
// playing, volumes, effect ids) and the music starts with that first gesture.
#pragma once

#include <string>

#include "engine/audio/AudioBackend.h"

namespace web {

class WebAudioBackend : public engine::AudioBackend {
public:
    WebAudioBackend();
    ~WebAudioBackend() override;

    void preloadMusic(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return _musicPlaying; }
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

private:
    static std::string pathFor(const std::string& file);

    bool _musicPlaying = false;
    float _musicVolume = 1.f;
    float _effectsVolume = 1.f;
    unsigned _nextEffect = 1;
};

}  // namespace web
