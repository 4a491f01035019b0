#include "WebFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace gameserver {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path's segments, percent-decoded; nothing for a path that could name
// something outside the folder or a hidden file.
std::optional<std::vector<std::string>> segmentsOf(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > 1024) return std::nullopt;
    std::vector<std::string> segments;
    std::string current;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (current.empty() && i < path.size()) return std::nullopt;  // "//"
            if (!current.empty()) {
                if (current[0] == '.') return std::nullopt;  // ".", "..", hidden names
                segments.push_back(current);
            }
            current.clear();
            continue;
        }
        char c = path[i];
        if (c == '%') {
            if (i + 2 >= path.size()) return std::nullopt;
            const int hi = hexDigit(path[i + 1]);
            const int lo = hexDigit(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
            if (c == '/') return std::nullopt;
        }
        if (c == '\0' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        current += c;
    }
    if (path.back() == '/') segments.push_back("index.html");
    return segments;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

}  // namespace

WebFiles::WebFiles(const std::string& folder) {
    _folder = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_folder < 0) throw std::runtime_error("cannot open the web folder " + folder);
}

WebFiles::~WebFiles() {
    if (_folder >= 0) ::close(_folder);
}

std::optional<WebFiles::File> WebFiles::open(const std::string& path) const {
    const auto segments = segmentsOf(path);
    if (!segments || segments->empty()) return std::nullopt;
    // Each step opens one name inside the last folder, never through a link.
    int dir = _folder;
    for (size_t i = 0; i + 1 < segments->size(); ++i) {
        const int next = ::openat(dir, (*segments)[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir != _folder) ::close(dir);
        if (next < 0) return std::nullopt;
        dir = next;
    }
    const int fd = ::openat(dir, segments->back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (dir != _folder) ::close(dir);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, 0);
    return File{fd, contentTypeOf(segments->back())};
}

std::string WebFiles::contentTypeOf(const std::string& name) {
    if (endsWith(name, ".html") || endsWith(name, ".htm")) return "text/html; charset=utf-8";
    if (endsWith(name, ".js") || endsWith(name, ".mjs")) return "application/javascript";
    if (endsWith(name, ".wasm")) return "application/wasm";
    if (endsWith(name, ".css")) return "text/css";
    if (endsWith(name, ".json")) return "application/json";
    if (endsWith(name, ".png")) return "image/png";
    if (endsWith(name, ".jpg") || endsWith(name, ".jpeg")) return "image/jpeg";
    if (endsWith(name, ".svg")) return "image/svg+xml";
    if (endsWith(name, ".ico")) return "image/x-icon";
    if (endsWith(name, ".txt")) return "text/plain; charset=utf-8";
    return "application/octet-stream";  // .data and anything else
}

}  // namespace gameserver
