// What zbarimg (zbar-tools), an independent decoder, reads from a picture
// file: the raw bytes of the first symbol found, empty when it finds none.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace testsupport {

inline std::string zbarRead(const std::string& path) {
    const std::string command = "zbarimg --raw -q --oneshot -Sbinary '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "<cannot run zbarimg>";
    std::string out;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

}  // namespace testsupport
