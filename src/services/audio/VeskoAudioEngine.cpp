/*
 * Turns bare sound names into mp3 files and forwards the calls to the engine's audio singleton. It
 * adds its own state on top: the wanted music volume, the two switches, the ids of tracked effects
 * and the last start time of each one-by-one effect.
 */
#include "services/audio/VeskoAudioEngine.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/platform/Seams.h"

namespace {

std::string fileOf(const std::string& name) { return name + ".mp3"; }

engine::SimpleAudioEngine* audio() { return engine::SimpleAudioEngine::getInstance(); }

}  // namespace

VeskoAudioEngine* VeskoAudioEngine::getInstance() {
    static VeskoAudioEngine* instance = new VeskoAudioEngine();
    return instance;
}

VeskoAudioEngine::VeskoAudioEngine() { _lastStarts.max_load_factor(1.0f); }

void VeskoAudioEngine::preloadBackgroundMusic(const std::string& name) { audio()->preloadBackgroundMusic(fileOf(name)); }

void VeskoAudioEngine::playBackgroundMusic(const std::string& name, float volume) {
    // The wanted volume is kept even while music is off, so that switching it on again restores
    // this value and not silence.
    _musicVolume = volume;
    audio()->setBackgroundMusicVolume(_musicEnabled ? volume : 0.0f);
    audio()->playBackgroundMusic(fileOf(name), true);
}

void VeskoAudioEngine::stopBackgroundMusic(bool release) { audio()->stopBackgroundMusic(release); }
bool VeskoAudioEngine::isBackgroundMusicPlaying() const { return audio()->isBackgroundMusicPlaying(); }
void VeskoAudioEngine::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }
void VeskoAudioEngine::resumeBackgroundMusic() { audio()->resumeBackgroundMusic(); }

void VeskoAudioEngine::setBackgroundMusicEnable(bool enable) {
    _musicEnabled = enable;
    audio()->setBackgroundMusicVolume(enable ? _musicVolume : 0.0f);
}

void VeskoAudioEngine::preloadEffect(const std::string& name) { audio()->preloadEffect(fileOf(name)); }
void VeskoAudioEngine::unloadEffect(const std::string& name) { audio()->unloadEffect(fileOf(name)); }

unsigned VeskoAudioEngine::playEffect(const std::string& name, float volume, bool untracked) {
    // Room is made before the new start: with 16 ids held, the oldest is stopped and dropped, and
    // a tracked newcomer brings the count back to 16.
    if (_trackedEffects.size() >= kMaxTrackedEffects) {
        audio()->stopEffect(_trackedEffects.front());
        _trackedEffects.pop_front();
    }
    unsigned id = audio()->playEffect(fileOf(name), false, 1.0f, 0.0f, volume);
    if (!untracked) _trackedEffects.push_back(id);
    return id;
}

bool VeskoAudioEngine::playEffectOneByOne(const std::string& name, float volume) {
    std::int64_t now = static_cast<std::int64_t>(engine::seams::processorClockMicros());
    auto it = _lastStarts.find(name);
    // A gap of 500000 microseconds is refused and 500001 plays. A refusal leaves the stored time
    // alone, so repeated attempts do not prolong the wait.
    if (it != _lastStarts.end() && now - it->second < kOneByOneIntervalMicros) return false;
    playEffect(name, volume, false);
    // The clock is read again so that time spent starting the effect does not count towards the
    // interval.
    _lastStarts[name] = static_cast<std::int64_t>(engine::seams::processorClockMicros());
    return true;
}

void VeskoAudioEngine::stopEffect(unsigned id) { audio()->stopEffect(id); }

void VeskoAudioEngine::stopAllEffects() {
    audio()->stopAllEffects();
    // Without this, an effect just silenced could be refused when asked for again at once.
    _lastStarts.clear();
}

void VeskoAudioEngine::setEffectsEnable(bool enable) {
    _effectsEnabled = enable;
    audio()->setEffectsVolume(enable ? _effectsVolume : kMutedEffectsVolume);
}

void VeskoAudioEngine::pauseAllEffects() { audio()->pauseAllEffects(); }
void VeskoAudioEngine::resumeAllEffects() { audio()->resumeAllEffects(); }
void VeskoAudioEngine::end() { audio()->end(); }
