// Speed of the resource cipher as the game uses it: reading an encrypted level
// file of 64 KiB, and encrypting / decrypting one stored value.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "services/CommonUtils.h"
#include "services/CommonUtilsPrivate.h"

using VeskoLibrary::CommonUtils;
using VeskoLibrary::CommonUtilsPrivate;

namespace {

// An encrypted file of 64 KiB of map-like text in a scratch folder.
class EncryptedFile {
public:
    // A failed mkdtemp leaves _dir and _path empty and _expectedSize at 0, and the destructor then
    // removes nothing.
    EncryptedFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pebblix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        _dir = pattern;
        std::string text;
        // The size is tested before each append, so the text ends up to one line too long; the
        // resize below cuts it to exactly 65536 bytes. The gid runs from 1 to 43 and starts over.
        for (int i = 0; text.size() < 64 * 1024; ++i) text += "<tile gid=\"" + std::to_string(i % 43 + 1) + "\"/>\n";
        text.resize(64 * 1024);
        _expectedSize = text.size();
        // Encrypts in place, so the buffer written below holds the ciphertext and has the length
        // noted above.
        CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(text.data()), static_cast<int>(text.size()));
        _path = _dir + "/level_1.tmx.bin";
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // a benchmark opens the file.
        std::ofstream(_path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~EncryptedFile() {
        std::error_code ignored;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ignored);
    }
    const std::string& path() const { return _path; }
    std::size_t expectedSize() const { return _expectedSize; }

private:
    std::string _dir;
    std::string _path;
    std::size_t _expectedSize = 0;
};

void BM_GetBinFileContents64KiB(benchmark::State& state) {
    // Built before the loop, so making and encrypting the file is not timed.
    EncryptedFile file;
    for (auto _ : state) {
        std::string text = CommonUtils::getBinFileContents(file.path());
        // Keeps a failed or short read from being reported as a fast one.
        if (text.size() != file.expectedSize()) {
            state.SkipWithError("decrypted size differs");
            break;
        }
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64 * 1024);
}
BENCHMARK(BM_GetBinFileContents64KiB)->Unit(benchmark::kMicrosecond);

void BM_EncryptShortValue(benchmark::State& state) {
    const std::string value = "1234.567890";
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommonUtils::encrypt(value));
    }
}
BENCHMARK(BM_EncryptShortValue);

void BM_DecryptShortValue(benchmark::State& state) {
    // Encrypted once outside the loop, so the timing covers decrypt alone.
    const std::string stored = CommonUtils::encrypt("1234.567890");
    for (auto _ : state) {
        benchmark::DoNotOptimize(CommonUtils::decrypt(stored));
    }
}
BENCHMARK(BM_DecryptShortValue);

}  // namespace

BENCHMARK_MAIN();
