// QR encoding of the invite link and of a 2,000-byte text at level L, automatic version and mask,
// side by side with libqrencode when it is installed.
#include "player/QR_Encode.h"

#include <benchmark/benchmark.h>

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
BENCHMARK(Pebblix_InviteLink);
BENCHMARK(Pebblix_Text2000);

#ifdef PEBBLIX_HAVE_QRENCODE
// The library allocates a new result on each call, so the timed loop includes that allocation and
// its release.
void Peer(benchmark::State& state, const std::string& text) {
    int version = 0;
    for (auto _ : state) {
        QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        // A null result has to leave the loop here, before version is read through it.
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
BENCHMARK(Libqrencode_InviteLink);
BENCHMARK(Libqrencode_Text2000);
#endif

}  // namespace

BENCHMARK_MAIN();
