// The game-facing audio engine: one background-music track and short effects,
// forwarded to the process's current audio backend.
//
// Files are named relative to the search paths. A file that cannot be found is
// recorded as missing sound content; the call still goes to the backend, so a
// missing effect still gets an id and counts as played.
#pragma once

#include <string>
#include <unordered_set>

namespace engine {

class SimpleAudioEngine {
public:
    static SimpleAudioEngine* getInstance();

    // ---- background music ---------------------------------------------------
    void preloadBackgroundMusic(const std::string& file);
    void playBackgroundMusic(const std::string& file, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    float getBackgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);

    // ---- effects ------------------------------------------------------------
    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                        float gain = 1.0f);
    void stopEffect(unsigned id);
    void stopAllEffects();
    void pauseEffect(unsigned id);
    void resumeEffect(unsigned id);
    void pauseAllEffects();
    void resumeAllEffects();
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);
    float getEffectsVolume() const;
    void setEffectsVolume(float volume);

    // Stops everything the backend plays and frees what it holds.
    void end();

private:
    SimpleAudioEngine() = default;
    void checkFile(const std::string& file);

    // Full paths of sound files already found; a file is looked for on disk
    // until it has been found once.
    std::unordered_set<std::string> _found;
};

}  // namespace engine
