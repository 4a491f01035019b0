// Helpers shared by the service-library tests: scratch folders, files, running
// the external reference tools, and the cipher key of this build.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace servicestest {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Runs a shell command; true when it exits with status 0.
inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

inline bool haveTool(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1"); }

// The cipher key of this build as 64 hexadecimal digits: the key text from the
// generated build settings, then zero bytes up to 32. Read at run time so the
// tests follow the configured setting.
inline std::string cipherKeyHex() {
    const std::string header = readFile(std::string(PEBBLIX_BINARY_DIR) + "/generated/BuildSettings.h");
    const std::string open = "kCipherKeyText[] = R\"KEY(";
    const auto begin = header.find(open);
    if (begin == std::string::npos) return {};
    const auto textStart = begin + open.size();
    const auto end = header.find(")KEY\"", textStart);
    if (end == std::string::npos) return {};
    std::string key = header.substr(textStart, end - textStart);
    key.resize(32, '\0');
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : key) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0x0f]);
    }
    return hex;
}

// openssl enc with the game's cipher parameters over whole files.
inline bool opensslCipher(bool encrypt, const std::string& in, const std::string& out) {
    const std::string command = std::string("openssl enc -aes-256-cbc -nopad ") + (encrypt ? "-e" : "-d") +
                                " -K " + cipherKeyHex() + " -iv 00000000000000000000000000000000 -in '" + in +
                                "' -out '" + out + "' 2>/dev/null";
    return run(command);
}

// A deterministic text of the given length with every printable character.
inline std::string sampleText(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(' ' + (i * 7 + i / 95) % 95));
    return text;
}

}  // namespace servicestest
