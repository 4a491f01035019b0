/*
 * Passes audio calls from C++ to one JavaScript state object that outlives the backend. Music and
 * effects both fetch their sound through A.buffer, which decodes a file on first use and calls
 * back later, so each callback checks that its sound is still wanted. Music requested before the
 * audio context exists is remembered and started with it, while effects requested that early are
 * dropped. Volumes are kept on both sides: C++ answers the getters, JavaScript sets the gain
 * nodes.
 */
#include "web/WebAudioBackend.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/platform/FileUtils.h"

namespace web {

namespace {

// The JavaScript side keeps the decoded buffers by path, the music track and
// the effects by id. Everything waits for the audio context, which the browser
// lets run after the first gesture.
EM_JS(void, js_audio_init, (), {
    if (Module.pebblixAudio) return;
    const A = {
        context: null, buffers: new Map(), pending: new Map(), effects: new Map(),
        music: { path: null, loop: true, playing: false, source: null, gain: null, volume: 1 },
        effectsVolume: 1,
    };
    Module.pebblixAudio = A;
    A.start = function() {
        // A browser may suspend the context again, so the gesture listeners stay registered and
        // later gestures resume it.
        if (A.context) { if (A.context.state === 'suspended') A.context.resume(); return; }
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        A.context = new Context();
        A.music.gain = A.context.createGain();
        A.music.gain.gain.value = A.music.volume;
        A.music.gain.connect(A.context.destination);
        if (A.music.playing) A.startMusic();
    };
    A.buffer = function(path, then) {
        if (A.buffers.has(path)) { then(A.buffers.get(path)); return; }
        if (!A.context) return;
        // Requests for a path already being decoded join its waiting list, so the file is read and
        // decoded once.
        if (A.pending.has(path)) { A.pending.get(path).push(then); return; }
        let bytes;
        try { bytes = FS.readFile(path); } catch (e) { return; }
        A.pending.set(path, [then]);
        // decodeAudioData detaches the ArrayBuffer it is given, and a view may cover only part of
        // its buffer, so exactly the file's bytes are copied out.
        const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        A.context.decodeAudioData(copy, function(buffer) {
            A.buffers.set(path, buffer);
            const waiting = A.pending.get(path) || [];
            A.pending.delete(path);
            waiting.forEach(function(f) { f(buffer); });
        }, function() { A.pending.delete(path); });
    };
    A.startMusic = function() {
        const m = A.music;
        // stop() itself triggers onended, so the handler is removed first; it handles only a track
        // that runs out.
        if (m.source) { m.source.onended = null; m.source.stop(); m.source = null; }
        if (!A.context || !m.path || !m.playing) return;
        const path = m.path;
        A.buffer(path, function(buffer) {
            // The music may have been stopped or changed during decoding. Playing one path twice
            // in that time queues two callbacks: the first sets m.source and the second leaves
            // here, so the track does not sound twice.
            if (!m.playing || m.path !== path || m.source) return;
            const source = A.context.createBufferSource();
            source.buffer = buffer;
            source.loop = m.loop;
            source.connect(m.gain);
            source.onended = function() { if (m.source === source) { m.source = null; if (!m.loop) m.playing = false; } };
            m.source = source;
            source.start();
        });
    };
    const gesture = function() { A.start(); };
    ['pointerdown', 'touchstart', 'keydown', 'mousedown'].forEach(function(type) {
        // The capture phase on the window sees the gesture before handlers further down can stop
        // it.
        window.addEventListener(type, gesture, { capture: true });
    });
});

EM_JS(void, js_music_play, (const char* path, int loop), {
    const A = Module.pebblixAudio, m = A.music;
    m.path = UTF8ToString(path); m.loop = !!loop; m.playing = true;
    A.startMusic();
});

// Releasing drops the decoded buffer, so the next play of that track reads and decodes the file
// again.
EM_JS(void, js_music_stop, (int release), {
    const A = Module.pebblixAudio, m = A.music;
    m.playing = false;
    if (m.source) { m.source.onended = null; m.source.stop(); m.source = null; }
    if (release && m.path) A.buffers.delete(m.path);
});

// Only the gain changes and the track runs on: after a pause of 10 s it is heard 10 s further
// along.
EM_JS(void, js_music_pause, (int paused), {
    const A = Module.pebblixAudio;
    if (!A.music.gain) return;
    A.music.gain.gain.value = paused ? 0 : A.music.volume;
});

EM_JS(void, js_music_volume, (float volume), {
    const A = Module.pebblixAudio;
    A.music.volume = volume;
    if (A.music.gain) A.music.gain.gain.value = volume;
});

EM_JS(void, js_preload, (const char* path), {
    Module.pebblixAudio.buffer(UTF8ToString(path), function() {});
});

// A source already playing holds its own reference to the buffer and is not cut off.
EM_JS(void, js_unload, (const char* path), {
    Module.pebblixAudio.buffers.delete(UTF8ToString(path));
});

// Connects source, gain, an optional panner and the output. The effect's own level is kept apart
// from the common volume so that either can change later: level 0.5 at volume 0.4 gives gain 0.2,
// and raising the volume to 1 gives 0.5.
EM_JS(void, js_effect_play, (unsigned id, const char* path, int loop, float pitch, float pan, float gain), {
    const A = Module.pebblixAudio;
    if (!A.context) return;
    const e = { source: null, gain: A.context.createGain(), level: gain, paused: false };
    e.gain.gain.value = gain * A.effectsVolume;
    let out = e.gain;
    if (A.context.createStereoPanner) {
        const panner = A.context.createStereoPanner();
        panner.pan.value = Math.max(-1, Math.min(1, pan));
        e.gain.connect(panner);
        out = panner;
    }
    out.connect(A.context.destination);
    A.effects.set(id, e);
    A.buffer(UTF8ToString(path), function(buffer) {
        if (!A.effects.has(id)) return;
        const source = A.context.createBufferSource();
        source.buffer = buffer;
        source.loop = !!loop;
        // Pitch is a speed factor: 2 plays twice as fast and an octave higher. Zero and negative
        // values fall back to normal speed.
        source.playbackRate.value = pitch > 0 ? pitch : 1;
        source.connect(e.gain);
        // A finished one-shot effect removes itself from the map; a looping one stays until it is
        // stopped.
        source.onended = function() { if (!source.loop) A.effects.delete(id); };
        e.source = source;
        source.start();
        if (e.paused) e.gain.gain.value = 0;
    });
});

EM_JS(void, js_effect_stop, (unsigned id), {
    const A = Module.pebblixAudio, e = A.effects.get(id);
    if (!e) return;
    if (e.source) { e.source.onended = null; e.source.stop(); }
    A.effects.delete(id);
});

EM_JS(void, js_effects_stop_all, (), {
    const A = Module.pebblixAudio;
    A.effects.forEach(function(e) { if (e.source) { e.source.onended = null; e.source.stop(); } });
    A.effects.clear();
});

// Pausing an effect silences it where it stands (0 = this one, else all).
EM_JS(void, js_effect_pause, (unsigned id, int paused), {
    const A = Module.pebblixAudio;
    const apply = function(e) { e.paused = !!paused; e.gain.gain.value = paused ? 0 : e.level * A.effectsVolume; };
    if (id === 0) A.effects.forEach(apply);
    else if (A.effects.has(id)) apply(A.effects.get(id));
});

// Paused effects are skipped, or they would become audible; resuming computes their gain from the
// new volume.
EM_JS(void, js_effects_volume, (float volume), {
    const A = Module.pebblixAudio;
    A.effectsVolume = volume;
    A.effects.forEach(function(e) { if (!e.paused) e.gain.gain.value = e.level * volume; });
});

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace

WebAudioBackend::WebAudioBackend() { js_audio_init(); }

// The JavaScript sources would play on without this object, so they are stopped here.
WebAudioBackend::~WebAudioBackend() { end(); }

std::string WebAudioBackend::pathFor(const std::string& file) {
    return engine::FileUtils::getInstance()->fullPathForFilename(file);
}

void WebAudioBackend::preloadMusic(const std::string& file) {
    const std::string path = pathFor(file);
    if (!path.empty()) js_preload(path.c_str());
}

// Unlike for effects, an unresolved path is passed on too: startMusic then stops the previous
// track and starts none.
void WebAudioBackend::playMusic(const std::string& file, bool loop) {
    _musicPlaying = true;
    const std::string path = pathFor(file);
    js_music_play(path.c_str(), loop ? 1 : 0);
}

void WebAudioBackend::stopMusic(bool releaseData) {
    _musicPlaying = false;
    js_music_stop(releaseData ? 1 : 0);
}

void WebAudioBackend::pauseMusic() { js_music_pause(1); }

void WebAudioBackend::resumeMusic() { js_music_pause(0); }

void WebAudioBackend::setMusicVolume(float volume) {
    _musicVolume = clamp01(volume);
    js_music_volume(_musicVolume);
}

// Ids count up from 1, because 0 means all effects when pausing. An id is used up and returned
// even if the file is not found or nothing can play yet; stopping or pausing such an id has no
// effect.
unsigned WebAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = _nextEffect++;
    const std::string path = pathFor(file);
    if (!path.empty()) js_effect_play(id, path.c_str(), loop ? 1 : 0, pitch, pan, clamp01(gain));
    return id;
}

void WebAudioBackend::stopEffect(unsigned id) { js_effect_stop(id); }

void WebAudioBackend::stopAllEffects() { js_effects_stop_all(); }

void WebAudioBackend::pauseEffect(unsigned id) {
    // Without this check an id of 0 would pause all the effects.
    if (id != 0) js_effect_pause(id, 1);
}

void WebAudioBackend::resumeEffect(unsigned id) {
    if (id != 0) js_effect_pause(id, 0);
}

void WebAudioBackend::pauseAllEffects() { js_effect_pause(0, 1); }

void WebAudioBackend::resumeAllEffects() { js_effect_pause(0, 0); }

void WebAudioBackend::preloadEffect(const std::string& file) {
    const std::string path = pathFor(file);
    if (!path.empty()) js_preload(path.c_str());
}

void WebAudioBackend::unloadEffect(const std::string& file) {
    const std::string path = pathFor(file);
    if (!path.empty()) js_unload(path.c_str());
}

void WebAudioBackend::setEffectsVolume(float volume) {
    _effectsVolume = clamp01(volume);
    js_effects_volume(_effectsVolume);
}

// Stops the sounds and releases the current track's buffer. The context and the other decoded
// buffers stay, so the backend can play again afterwards.
void WebAudioBackend::end() {
    js_effects_stop_all();
    js_music_stop(1);
    _musicPlaying = false;
}

}  // namespace web
