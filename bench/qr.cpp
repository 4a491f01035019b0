// QR encoding of the invite link, of a 2,000-byte text and of a text that fills version 40, at
// level L, automatic version and mask, side by side with libqrencode when it is installed; the Ratio
// benchmarks time both encoders in turn in one loop and print our time as a share of theirs.
#include "player/QR_Encode.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <memory>
#include <string>

#ifdef PEBBLIX_HAVE_QRENCODE
#include <qrencode.h>
#endif

namespace {

const std::string& InviteLink() {
    static const std::string link = "https://pebblix.example.com/pebblix/invite.do?c=8F3KQ2";
    return link;
}

// Built once, on the first call. The unit is 85 bytes long, so the loop stops after 24 copies
// (2,040 bytes) and the resize cuts off the last 40, in the middle of a sentence.
const std::string& LongText() {
    static const std::string text = [] {
        const std::string unit =
            "Pebblix level 123 cleared with 45 moves left! Invite code QX7-2026, reward 0.35 CNY. ";
        std::string s;
        while (s.size() < 2000) s += unit;
        s.resize(2000);
        return s;
    }();
    return text;
}

// The most that version 40-L holds in 8-bit mode.
const std::string& Version40Text() {
    static const std::string text = [] {
        std::string s;
        for (int i = 0; s.size() < 2953; ++i) s += "pebblix-" + std::to_string(i * 7919 % 100003) + "/";
        s.resize(2953);
        return s;
    }();
    return text;
}

// One encoder object serves all iterations, so its allocation is not timed. It lives on the heap
// and keeps its result in its own members, which are read after each run.
void Encoder(benchmark::State& state, const std::string& text) {
    auto qr = std::make_unique<tessel::CQR_Encode>();
    for (auto _ : state) {
        const bool ok = qr->EncodeData(0, 0, true, -1, text.c_str(), static_cast<int>(text.size()));
        benchmark::DoNotOptimize(ok);
        // Reading a module of the finished symbol ties the timed work to its output, not just to
        // the success flag.
        benchmark::DoNotOptimize(qr->m_byModuleData[0][0]);
        if (!ok) state.SkipWithError("encoding failed");
    }
    // Both encoders report the version they chose, so the times can be compared knowing whether
    // the symbols have the same size.
    state.counters["version"] = qr->m_nVersion;
}

void Pebblix_InviteLink(benchmark::State& state) { Encoder(state, InviteLink()); }
void Pebblix_Text2000(benchmark::State& state) { Encoder(state, LongText()); }
void Pebblix_Version40(benchmark::State& state) { Encoder(state, Version40Text()); }
BENCHMARK(Pebblix_InviteLink);
BENCHMARK(Pebblix_Text2000);
BENCHMARK(Pebblix_Version40);

#ifdef PEBBLIX_HAVE_QRENCODE
void Peer(benchmark::State& state, const std::string& text) {
    int version = 0;
    for (auto _ : state) {
        QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        if (code == nullptr) {
            state.SkipWithError("encoding failed");
            break;
        }
        version = code->version;
        QRcode_free(code);
    }
    state.counters["version"] = version;
}

void Libqrencode_InviteLink(benchmark::State& state) { Peer(state, InviteLink()); }
void Libqrencode_Text2000(benchmark::State& state) { Peer(state, LongText()); }
void Libqrencode_Version40(benchmark::State& state) { Peer(state, Version40Text()); }
BENCHMARK(Libqrencode_InviteLink);
BENCHMARK(Libqrencode_Text2000);
BENCHMARK(Libqrencode_Version40);

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Both encoders in turn, a batch each per iteration, so that both see the same load; the counter
// `ratio` is our time over theirs (the target is 0.2 at most).
void Ratio(benchmark::State& state, const std::string& text) {
    auto qr = std::make_unique<tessel::CQR_Encode>();
    const int batch = text.size() > 100 ? 4 : 200;
    double ours = 0.0;
    double theirs = 0.0;
    for (auto _ : state) {
        double began = threadSeconds();
        for (int i = 0; i < batch; ++i) {
            benchmark::DoNotOptimize(qr->EncodeData(0, 0, true, -1, text.c_str(), static_cast<int>(text.size())));
            benchmark::DoNotOptimize(qr->m_byModuleData[0][0]);
        }
        ours += threadSeconds() - began;
        began = threadSeconds();
        for (int i = 0; i < batch; ++i) {
            QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
            benchmark::DoNotOptimize(code);
            QRcode_free(code);
        }
        theirs += threadSeconds() - began;
    }
    state.counters["ratio"] = theirs > 0.0 ? ours / theirs : 0.0;
    state.counters["ours_us"] = ours * 1e6 / (static_cast<double>(state.iterations()) * batch);
    state.counters["theirs_us"] = theirs * 1e6 / (static_cast<double>(state.iterations()) * batch);
    state.counters["version"] = qr->m_nVersion;
}

void Ratio_InviteLink(benchmark::State& state) { Ratio(state, InviteLink()); }
void Ratio_Version40(benchmark::State& state) { Ratio(state, Version40Text()); }
BENCHMARK(Ratio_InviteLink);
BENCHMARK(Ratio_Version40);
#endif

}  // namespace

BENCHMARK_MAIN();
