// The device side of the engine's audio: one background-music track and any
// number of short effects, each effect known by the id its play call returned.
//
// File names are passed as the game gives them (relative to the search paths);
// a backend that plays real sound resolves them itself. Volumes and gains run
// from 0 to 1; the global effects volume applies on top of each effect's gain.
//
// The process has one current backend, headless unless someone installs
// another one (the desktop runner installs its SDL2 backend at start).
#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // ---- background music ---------------------------------------------------
    virtual void preloadMusic(const std::string& file) = 0;
    virtual void playMusic(const std::string& file, bool loop) = 0;
    // releaseData: drop the decoded data as well, not just stop.
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual float getMusicVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    // ---- effects ------------------------------------------------------------
    // Returns the id of the new effect; ids are never 0 and never reused.
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void preloadEffect(const std::string& file) = 0;
    virtual void unloadEffect(const std::string& file) = 0;
    virtual float getEffectsVolume() const = 0;
    virtual void setEffectsVolume(float volume) = 0;

    // Stops everything and frees what the backend holds; later calls start afresh.
    virtual void end() = 0;

    // ---- the process-wide backend --------------------------------------------
    // Never null: a headless backend is created on first use.
    static AudioBackend* getCurrent();
    // Replaces the current backend (null puts a fresh headless one in place)
    // and returns the one it replaced.
    static std::unique_ptr<AudioBackend> setCurrent(std::unique_ptr<AudioBackend> backend);
};

}  // namespace engine
