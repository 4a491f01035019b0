/*
 * Decodes whole sounds into memory in the device's format and mixes them on demand when SDL asks
 * for more output. The game's calls load samples through a cache, then change the music voice or
 * the map of effect voices under the device lock; SDL's audio thread enters through the callback
 * and advances those same voices in the mixer. Voices share ownership of their samples, so the
 * cache can drop a sound that is still playing. The cache itself is not used by the audio thread,
 * which is why loading can run outside the lock.
 */
#include "desktop/SdlAudioBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/platform/FileUtils.h"

namespace desktop {

namespace {

// Holds the device lock for a scope (nothing to lock without a device).
class DeviceLock {
public:
    // While SDL's lock is held the callback cannot run, so voices can be changed without the mixer
    // seeing them half written.
    explicit DeviceLock(SDL_AudioDeviceID device) : _device(device) {
        if (_device) SDL_LockAudioDevice(_device);
    }
    ~DeviceLock() {
        if (_device) SDL_UnlockAudioDevice(_device);
    }
    // A copy would release the same lock a second time.
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID _device;
};

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Keeps the standard error quiet for a scope: the sound libraries under SDL
// print a line for every configuration step that fails on a machine without
// a sound card, and the runner says it once itself.
class QuietStandardError {
public:
    QuietStandardError() {
        // Text already buffered is written out before the switch, so it still reaches the real
        // error stream.
        std::fflush(stderr);
        _saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only if the old descriptor was saved; otherwise there would be no way back.
        if (_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        // Flushed while the stream still leads to /dev/null, so that leftover library text is
        // dropped and not printed after the restore.
        std::fflush(stderr);
        if (_saved < 0) return;
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int _saved = -1;
};

}  // namespace

SdlAudioBackend::SdlAudioBackend() {
    {
        // Lives in a block of its own, so the error stream is restored before the message about a
        // missing device is printed.
        QuietStandardError quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            _subsystem = true;
            SDL_AudioSpec want{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = &SdlAudioBackend::callback;
            want.userdata = this;
            // The final 0 allows no deviation from the wanted format: SDL converts for the
            // hardware itself, and the mixer can rely on signed 16-bit stereo.
            _device = SDL_OpenAudioDevice(nullptr, 0, &want, &_deviceFormat, 0);
        }
    }
    if (!_device) {
        std::cerr << "pebblix: no sound device (" << SDL_GetError() << "); playing without sound\n";
        return;
    }
    // 1024 frames of 2 channels need 2048 sums per callback; twice that is reserved, so the usual
    // callback allocates nothing.
    _mixBuffer.resize(std::size_t(_deviceFormat.samples) * std::size_t(_deviceFormat.channels) * 2);
    // SDL opens devices paused. Sound starts only here, once the buffer used by the callback is
    // ready.
    SDL_PauseAudioDevice(_device, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    // Closing the device ends the callbacks, which use this object's members, so it comes before
    // anything is torn down.
    if (_device) SDL_CloseAudioDevice(_device);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioBackend::soundFileFor(const std::string& file) {
    if (file.empty()) return {};
    std::string wav = file;
    const std::size_t dot = wav.find_last_of('.');
    const std::size_t slash = wav.find_last_of('/');
    // A dot counts as an extension only after the last slash: "sfx/tap.mp3" becomes "sfx/tap.wav",
    // while "a.b/tap" becomes "a.b/tap.wav".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) wav.erase(dot);
    wav += ".wav";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!files->isFileExist(wav)) return {};
    return files->fullPathForFilename(wav);
}

// Returns the cached samples or reads, converts and stores them. Null means no device, no file or
// a failed conversion; without a device nothing is cached. Call it before taking the device lock,
// so that file work does not hold up the audio thread.
std::shared_ptr<const SdlAudioBackend::Samples> SdlAudioBackend::load(const std::string& file) {
    if (!_device) return nullptr;
    if (auto it = _sounds.find(file); it != _sounds.end()) return it->second;
    std::shared_ptr<const Samples> result;
    const std::string path = soundFileFor(file);
    SDL_AudioSpec fileFormat{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!path.empty() && SDL_LoadWAV(path.c_str(), &fileFormat, &buffer, &length)) {
        SDL_AudioCVT cvt;
        if (SDL_BuildAudioCVT(&cvt, fileFormat.format, fileFormat.channels, fileFormat.freq,
                              _deviceFormat.format, _deviceFormat.channels, _deviceFormat.freq) >= 0) {
            // SDL converts in place, so the buffer must hold the largest intermediate size,
            // len_mult times the input.
            std::vector<Uint8> work(std::size_t(length) * std::size_t(std::max(1, cvt.len_mult)));
            std::memcpy(work.data(), buffer, length);
            cvt.buf = work.data();
            cvt.len = int(length);
            if (SDL_ConvertAudio(&cvt) == 0) {
                // len_cvt is in bytes: 1000 bytes of 16-bit mono become 2000 as stereo at the same
                // rate, which is 1000 samples.
                auto samples = std::make_shared<Samples>(std::size_t(cvt.len_cvt) / sizeof(int16_t));
                std::memcpy(samples->data(), work.data(), samples->size() * sizeof(int16_t));
                result = samples;
            }
        }
        SDL_FreeWAV(buffer);
    }
    _sounds[file] = result;  // a miss is remembered too
    return result;
}

// SDL calls this with the device lock already held, so the mixer takes none. The length is in
// bytes; 4096 bytes are 2048 samples.
void SdlAudioBackend::callback(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioBackend*>(self)->mix(reinterpret_cast<int16_t*>(stream), length / int(sizeof(int16_t)));
}

// Adds all sounding voices in 32 bits and limits the total once at the end, so loud moments clip
// and do not wrap around. `count` covers both channels.
void SdlAudioBackend::mix(int16_t* out, int count) {
    if (_mixBuffer.size() < std::size_t(count)) _mixBuffer.resize(std::size_t(count));
    std::vector<int32_t>& sum = _mixBuffer;
    std::fill(sum.begin(), sum.begin() + count, 0);
    auto add = [&](Voice& v, float volume) {
        // Paused voices keep their position. The test for empty samples also protects a looping
        // voice, which would otherwise wrap to 0 and read past the end.
        if (v.paused || v.finished || !v.samples || v.samples->empty()) return;
        const Samples& s = *v.samples;
        // Panning only lowers the far side: a pan of 0.5 gives left 0.5 and right 1, a pan of -1
        // silences the right.
        const float left = volume * v.gain * (v.pan > 0.f ? 1.f - v.pan : 1.f);
        const float right = volume * v.gain * (v.pan < 0.f ? 1.f + v.pan : 1.f);
        for (int i = 0; i < count; ++i) {
            if (v.position >= s.size()) {
                if (!v.loop) {
                    v.finished = true;
                    return;
                }
                v.position = 0;
            }
            // Samples are interleaved, so even indices are left and odd ones right.
            sum[std::size_t(i)] += int32_t(float(s[v.position]) * ((i & 1) ? right : left));
            ++v.position;
        }
    };
    if (_hasMusic && !_musicPaused) add(_musicVoice, _musicVolume);
    for (auto it = _effects.begin(); it != _effects.end();) {
        add(it->second, _effectsVolume);
        // Finished effects are dropped here, after which their ids match nothing. Finished music
        // stays and is only marked.
        it = it->second.finished ? _effects.erase(it) : std::next(it);
    }
    for (int i = 0; i < count; ++i) out[i] = int16_t(std::clamp<int32_t>(sum[std::size_t(i)], -32768, 32767));
}

// ---- music ----------------------------------------------------------------------

void SdlAudioBackend::preloadMusic(const std::string& file) { load(file); }

// Replaces whatever was playing, from the start and unpaused. With no samples the music still
// counts as present.
void SdlAudioBackend::playMusic(const std::string& file, bool loop) {
    std::shared_ptr<const Samples> samples = load(file);
    DeviceLock lock(_device);
    _musicVoice = Voice{};
    _musicVoice.samples = samples;
    _musicVoice.loop = loop;
    _musicVoice.music = true;
    _hasMusic = true;
    _musicPaused = false;
    _musicFile = file;
}

void SdlAudioBackend::stopMusic(bool releaseData) {
    DeviceLock lock(_device);
    _hasMusic = false;
    _musicPaused = false;
    _musicVoice = Voice{};
    if (releaseData && !_musicFile.empty()) _sounds.erase(_musicFile);
}

void SdlAudioBackend::pauseMusic() {
    DeviceLock lock(_device);
    if (_hasMusic) _musicPaused = true;
}

void SdlAudioBackend::resumeMusic() {
    DeviceLock lock(_device);
    _musicPaused = false;
}

// Music that does not loop stops counting once it has been mixed to its end. Music without samples
// never finishes, so it counts as playing until it is stopped or paused.
bool SdlAudioBackend::isMusicPlaying() const {
    DeviceLock lock(_device);
    return _hasMusic && !_musicPaused && !_musicVoice.finished;
}

void SdlAudioBackend::setMusicVolume(float volume) {
    DeviceLock lock(_device);
    _musicVolume = clamp01(volume);
}

// ---- effects --------------------------------------------------------------------

unsigned SdlAudioBackend::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) {
    std::shared_ptr<const Samples> samples = load(file);
    DeviceLock lock(_device);
    // An id is used up even for a sound that cannot be played. Later calls with it find no voice
    // and do nothing.
    const unsigned id = _nextId++;
    if (!samples) return id;
    Voice v;
    v.samples = samples;
    v.loop = loop;
    v.gain = clamp01(gain);
    v.pan = std::clamp(pan, -1.f, 1.f);
    _effects[id] = v;
    return id;
}

void SdlAudioBackend::stopEffect(unsigned id) {
    DeviceLock lock(_device);
    _effects.erase(id);
}

void SdlAudioBackend::stopAllEffects() {
    DeviceLock lock(_device);
    _effects.clear();
}

void SdlAudioBackend::pauseEffect(unsigned id) {
    DeviceLock lock(_device);
    if (auto it = _effects.find(id); it != _effects.end()) it->second.paused = true;
}

void SdlAudioBackend::resumeEffect(unsigned id) {
    DeviceLock lock(_device);
    if (auto it = _effects.find(id); it != _effects.end()) it->second.paused = false;
}

// Reaches only effects that exist now; one started afterwards plays at once.
void SdlAudioBackend::pauseAllEffects() {
    DeviceLock lock(_device);
    for (auto& [id, v] : _effects) v.paused = true;
}

void SdlAudioBackend::resumeAllEffects() {
    DeviceLock lock(_device);
    for (auto& [id, v] : _effects) v.paused = false;
}

void SdlAudioBackend::preloadEffect(const std::string& file) { load(file); }

// A voice still playing keeps its own hold on the samples. Dropping the entry also forgets a
// remembered miss, so the next load looks for the file again.
void SdlAudioBackend::unloadEffect(const std::string& file) {
    DeviceLock lock(_device);
    _sounds.erase(file);
}

void SdlAudioBackend::setEffectsVolume(float volume) {
    DeviceLock lock(_device);
    _effectsVolume = clamp01(volume);
}

// Silences everything and empties the cache, but keeps the device open and the volumes and id
// counter as they are, so playing can begin again.
void SdlAudioBackend::end() {
    DeviceLock lock(_device);
    _effects.clear();
    _hasMusic = false;
    _musicPaused = false;
    _musicVoice = Voice{};
    _sounds.clear();
}

}  // namespace desktop
