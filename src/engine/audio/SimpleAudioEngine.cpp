/*
 * Passes music and effect calls to whatever AudioBackend::getCurrent() returns at that moment; no
 * backend pointer is kept here, so a replaced backend takes over from the next call. Calls that
 * play or preload a file first run its name through checkFile, which notes names that lead to no
 * file. The only state held is the set of full paths already found; playback state and volumes are
 * read from the backend.
 */
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/AudioBackend.h"
#include "engine/base/MissingContent.h"
#include "engine/platform/FileUtils.h"

namespace engine {

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    static SimpleAudioEngine instance;
    return &instance;
}

void SimpleAudioEngine::checkFile(const std::string& file) {
    FileUtils* files = FileUtils::getInstance();
    // An empty path fails both tests below and falls through to the record.
    const std::string full = files->fullPathForFilename(file);
    if (!full.empty() && _found.count(full) != 0) return;
    if (!full.empty() && files->isFileExist(full)) {
        // Only hits are remembered, so a file that appears later is still picked up, while one
        // deleted after being found goes unnoticed.
        _found.insert(full);
        return;
    }
    // The name is stored as the caller gave it, since the full path may be empty here.
    MissingContent::getInstance().record(MissingContent::Kind::Sound, file);
}

void SimpleAudioEngine::preloadBackgroundMusic(const std::string& file) {
    checkFile(file);
    AudioBackend::getCurrent()->preloadMusic(file);
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    checkFile(file);
    AudioBackend::getCurrent()->playMusic(file, loop);
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) { AudioBackend::getCurrent()->stopMusic(releaseData); }
void SimpleAudioEngine::pauseBackgroundMusic() { AudioBackend::getCurrent()->pauseMusic(); }
void SimpleAudioEngine::resumeBackgroundMusic() { AudioBackend::getCurrent()->resumeMusic(); }
bool SimpleAudioEngine::isBackgroundMusicPlaying() const { return AudioBackend::getCurrent()->isMusicPlaying(); }
float SimpleAudioEngine::getBackgroundMusicVolume() const { return AudioBackend::getCurrent()->getMusicVolume(); }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { AudioBackend::getCurrent()->setMusicVolume(volume); }

unsigned SimpleAudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    checkFile(file);
    return AudioBackend::getCurrent()->playEffect(file, loop, pitch, pan, gain);
}

void SimpleAudioEngine::stopEffect(unsigned id) { AudioBackend::getCurrent()->stopEffect(id); }
void SimpleAudioEngine::stopAllEffects() { AudioBackend::getCurrent()->stopAllEffects(); }
void SimpleAudioEngine::pauseEffect(unsigned id) { AudioBackend::getCurrent()->pauseEffect(id); }
void SimpleAudioEngine::resumeEffect(unsigned id) { AudioBackend::getCurrent()->resumeEffect(id); }
void SimpleAudioEngine::pauseAllEffects() { AudioBackend::getCurrent()->pauseAllEffects(); }
void SimpleAudioEngine::resumeAllEffects() { AudioBackend::getCurrent()->resumeAllEffects(); }

void SimpleAudioEngine::preloadEffect(const std::string& file) {
    checkFile(file);
    AudioBackend::getCurrent()->preloadEffect(file);
}

// Unloading skips checkFile, so an unknown name here adds no record of a miss.
void SimpleAudioEngine::unloadEffect(const std::string& file) { AudioBackend::getCurrent()->unloadEffect(file); }
float SimpleAudioEngine::getEffectsVolume() const { return AudioBackend::getCurrent()->getEffectsVolume(); }
void SimpleAudioEngine::setEffectsVolume(float volume) { AudioBackend::getCurrent()->setEffectsVolume(volume); }
void SimpleAudioEngine::end() { AudioBackend::getCurrent()->end(); }

}  // namespace engine
