/*
 * Turns a shape name, a pitch and a duration into two sound files. writeSound reads the options,
 * has synthesise compute the samples, packs them into a 16-bit WAV through the little-endian put
 * helpers, and builds a silent MP3 of matching length from a fixed frame. Nothing is kept between
 * calls, so equal options give equal bytes.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Outputs.h"

namespace art {

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;

std::string option(const Options& o, const std::string& key, const std::string& fallback) {
    auto it = o.find(key);
    return it == o.end() ? fallback : it->second;
}

void put16(std::string& out, unsigned v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Samples in -1..1 for one of the shapes: blip (a plucked tone), up / down
// (a sweep to twice or half the pitch), noise (a crackle), chord (three notes
// one after another) and tune (a looping arpeggio).
std::vector<float> synthesise(const std::string& shape, double freq, double seconds) {
    const std::size_t n = std::size_t(seconds * kRate);
    std::vector<float> s(n, 0.f);
    uint32_t noise = 22222;
    // The phase is summed sample by sample instead of computed as f * t, so the wave stays
    // continuous while a sweep changes f or a new note begins.
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate, u = t / seconds;
        const double attack = std::min(1.0, t / 0.005);
        double f = freq, env = attack * std::exp(-4.0 * u), v = 0;
        if (shape == "up") f = freq * (1 + u);
        if (shape == "down") f = freq * (1 - 0.5 * u);
        if (shape == "chord") f = freq * (u < 1.0 / 3 ? 1.0 : u < 2.0 / 3 ? 1.25 : 1.5), env = attack * (1 - u);
        if (shape == "tune") {
            static const double steps[8] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25, 1.125, 1.333};
            const double beat = 0.25;
            const int note = int(t / beat) % 8;
            // local runs from 0 to 1 within each quarter-second beat and restarts the envelope
            // below; the eight notes repeat after 2 seconds.
            const double local = std::fmod(t, beat) / beat;
            f = freq * steps[note];
            env = std::min(1.0, local / 0.05) * std::exp(-3.0 * local) * 0.6;
        }
        phase += kTau * f / kRate;
        if (shape == "noise") {
            noise = noise * 1664525u + 1013904223u;
            v = (double(noise >> 8) / double(1 << 24)) * 2 - 1;
            v = 0.6 * v + 0.4 * std::sin(phase);
        } else {
            v = std::sin(phase) + 0.3 * std::sin(2 * phase);
        }
        // v stays within 1.3 and env within 1, so a sample stays within 0.585 and the conversion
        // to 16 bits cannot overflow.
        s[i] = float(0.45 * env * v);
    }
    return s;
}

}  // namespace

bool writeSound(const std::string& directory, const std::string& name, const Options& options, std::string& error) {
    const std::string shape = option(options, "shape", "blip");
    const double freq = std::atof(option(options, "freq", "660").c_str());
    const double seconds = std::atof(option(options, "dur", "0.2").c_str());
    // atof gives 0 for text that is not a number, so such options are refused here too.
    if (freq <= 0 || seconds <= 0 || seconds > 10) {
        error = "sound " + name + ": bad freq or dur";
        return false;
    }
    std::vector<float> samples = synthesise(shape, freq, seconds);

    std::string wav = "RIFF";
    const unsigned dataBytes = unsigned(samples.size() * 2);
    // The RIFF size counts what follows its own field, 36 header bytes plus the data: 4410 samples
    // give 8820 and 8856.
    put32(wav, 36 + dataBytes);
    wav += "WAVEfmt ";
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, 1);  // mono
    put32(wav, kRate);
    put32(wav, kRate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav += "data";
    put32(wav, dataBytes);
    for (float v : samples) put16(wav, unsigned(int16_t(std::lround(v * 32767))) & 0xFFFF);

    // MPEG-1 layer III frames of 1152 samples at 44.1 kHz, 32 kbit/s, mono,
    // with all-zero side information: every frame decodes to silence.
    std::string mp3;
    const int frames = int(std::ceil(seconds * 44100.0 / 1152.0));
    for (int f = 0; f < frames; ++f) {
        // An unpadded frame is 144 * 32000 / 44100 = 104 whole bytes: this 4-byte header and 100
        // zeros.
        mp3 += std::string("\xFF\xFB\x10\xC0", 4);
        mp3 += std::string(100, '\0');
    }
    if (!writeText(directory + "/" + name + ".wav", wav) || !writeText(directory + "/" + name + ".mp3", mp3)) {
        error = "cannot write sound " + name;
        return false;
    }
    return true;
}

}  // namespace art
