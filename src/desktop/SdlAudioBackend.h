// The desktop's audio: plays the game's sounds through SDL2 where sound files
// exist. The game names its sounds "name.mp3"; a WAV file of the same name
// ("name.wav", found through the search paths) is what gets played. Without
// such a file, or without an audio device, calls keep their state (music
// playing, volumes, effect ids) and stay silent.
//
// Effects and music are mixed in SDL's audio thread; pitch is not applied.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace desktop {

class SdlAudioBackend : public engine::AudioBackend {
public:
    SdlAudioBackend();
    ~SdlAudioBackend() override;

    // An audio device is open (sound can be heard).
    bool hasDevice() const { return _device != 0; }
    // The WAV file played for a sound name, or "" when there is none.
    static std::string soundFileFor(const std::string& file);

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

private:
    // Interleaved stereo samples in the device's format (signed 16 bits).
    using Samples = std::vector<int16_t>;
    struct Voice {
        std::shared_ptr<const Samples> samples;
        std::size_t position = 0;  // in samples (both channels)
        bool loop = false;
        bool paused = false;
        bool finished = false;
        float gain = 1.f;
        float pan = 0.f;
        bool music = false;
    };

    std::shared_ptr<const Samples> load(const std::string& file);
    static void callback(void* self, Uint8* stream, int length);
    void mix(int16_t* out, int samples);

    SDL_AudioDeviceID _device = 0;
    SDL_AudioSpec _deviceFormat{};
    bool _subsystem = false;
    std::map<std::string, std::shared_ptr<const Samples>> _sounds;  // by sound name
    // Guarded by the device lock.
    std::map<unsigned, Voice> _effects;
    Voice _musicVoice;
    bool _hasMusic = false;
    bool _musicPaused = false;
    std::string _musicFile;
    float _musicVolume = 1.f;
    float _effectsVolume = 1.f;
    unsigned _nextId = 1;
    std::vector<int32_t> _mixBuffer;  // audio thread only; sized when the device opens
};

}  // namespace desktop
