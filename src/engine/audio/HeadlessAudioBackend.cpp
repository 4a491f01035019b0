/*
 * Plays no sound: it records each command in a list and keeps enough state to answer questions
 * about music and effects. Commands first go through add, which appends an entry for them to fill
 * in, and then update the music flags, volumes or effect id sets. A command that changes nothing
 * is therefore still recorded. Paused ids are always a subset of the active ones. With no device
 * to finish a sound, an effect stays active until it is stopped or end is called.
 */
#include "engine/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace engine {

namespace {
// Shared by all instances, so a newly installed headless backend does not start the ids over.
std::atomic<unsigned> nextEffectId{1};
}  // namespace

// The returned reference holds only until the next add, which may move the list's storage.
AudioCall& HeadlessAudioBackend::add(AudioCall::Kind kind) {
    _calls.push_back(AudioCall{});
    _calls.back().kind = kind;
    return _calls.back();
}

void HeadlessAudioBackend::preloadMusic(const std::string& file) {
    add(AudioCall::Kind::PreloadMusic).file = file;
}

void HeadlessAudioBackend::playMusic(const std::string& file, bool loop) {
    AudioCall& call = add(AudioCall::Kind::PlayMusic);
    call.file = file;
    call.loop = loop;
    _musicFile = file;
    _musicStarted = true;
    _musicPaused = false;
}

void HeadlessAudioBackend::stopMusic(bool releaseData) {
    add(AudioCall::Kind::StopMusic).releaseData = releaseData;
    _musicStarted = false;
    _musicPaused = false;
}

void HeadlessAudioBackend::pauseMusic() {
    add(AudioCall::Kind::PauseMusic);
    // Pausing without started music leaves the flag clear, so paused implies started.
    if (_musicStarted) _musicPaused = true;
}

void HeadlessAudioBackend::resumeMusic() {
    add(AudioCall::Kind::ResumeMusic);
    // Does not start stopped music: isMusicPlaying still needs the started flag.
    _musicPaused = false;
}

bool HeadlessAudioBackend::isMusicPlaying() const { return _musicStarted && !_musicPaused; }

void HeadlessAudioBackend::setMusicVolume(float volume) {
    add(AudioCall::Kind::SetMusicVolume).volume = volume;
    // The record keeps the value as given, while the state is clamped: 1.5 is recorded as 1.5 and
    // takes effect as 1.
    _musicVolume = std::clamp(volume, 0.0f, 1.0f);
}

unsigned HeadlessAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                          float gain) {
    AudioCall& call = add(AudioCall::Kind::PlayEffect);
    call.file = file;
    call.loop = loop;
    call.pitch = pitch;
    call.pan = pan;
    call.gain = gain;
    call.id = nextEffectId++;
    _activeEffects.insert(call.id);
    return call.id;
}

void HeadlessAudioBackend::stopEffect(unsigned id) {
    add(AudioCall::Kind::StopEffect).id = id;
    _activeEffects.erase(id);
    // Erased from both sets to keep paused within active; an unknown id changes neither.
    _pausedEffects.erase(id);
}

void HeadlessAudioBackend::stopAllEffects() {
    add(AudioCall::Kind::StopAllEffects);
    _activeEffects.clear();
    _pausedEffects.clear();
}

void HeadlessAudioBackend::pauseEffect(unsigned id) {
    add(AudioCall::Kind::PauseEffect).id = id;
    if (_activeEffects.count(id)) _pausedEffects.insert(id);
}

void HeadlessAudioBackend::resumeEffect(unsigned id) {
    add(AudioCall::Kind::ResumeEffect).id = id;
    _pausedEffects.erase(id);
}

void HeadlessAudioBackend::pauseAllEffects() {
    add(AudioCall::Kind::PauseAllEffects);
    // Covers only the effects active now; one started afterwards is not paused.
    _pausedEffects = _activeEffects;
}

void HeadlessAudioBackend::resumeAllEffects() {
    add(AudioCall::Kind::ResumeAllEffects);
    _pausedEffects.clear();
}

void HeadlessAudioBackend::preloadEffect(const std::string& file) {
    add(AudioCall::Kind::PreloadEffect).file = file;
}

void HeadlessAudioBackend::unloadEffect(const std::string& file) {
    add(AudioCall::Kind::UnloadEffect).file = file;
}

void HeadlessAudioBackend::setEffectsVolume(float volume) {
    add(AudioCall::Kind::SetEffectsVolume).volume = volume;
    _effectsVolume = std::clamp(volume, 0.0f, 1.0f);
}

void HeadlessAudioBackend::end() {
    // The call list, this entry included, and the volumes survive.
    add(AudioCall::Kind::End);
    _musicFile.clear();
    _musicStarted = false;
    _musicPaused = false;
    _activeEffects.clear();
    _pausedEffects.clear();
}

// Leaves an empty list behind, so getPlayedEffects afterwards reports only later plays.
std::vector<AudioCall> HeadlessAudioBackend::takeCalls() { return std::exchange(_calls, {}); }

// Reads the recorded calls, not the active set: stopped effects are included, and a file played
// twice appears twice.
std::vector<std::string> HeadlessAudioBackend::getPlayedEffects() const {
    std::vector<std::string> files;
    for (const AudioCall& call : _calls)
        if (call.kind == AudioCall::Kind::PlayEffect) files.push_back(call.file);
    return files;
}

std::vector<unsigned> HeadlessAudioBackend::getActiveEffects() const {
    // Ids grow with every play, so the set's order is the order of starting.
    return {_activeEffects.begin(), _activeEffects.end()};
}

bool HeadlessAudioBackend::isEffectActive(unsigned id) const { return _activeEffects.count(id) != 0; }

bool HeadlessAudioBackend::isEffectPaused(unsigned id) const { return _pausedEffects.count(id) != 0; }

}  // namespace engine
