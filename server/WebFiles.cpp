/*
 * Turns a request path into an open descriptor for a regular file below one folder, together with
 * its content type. The constructor holds the folder open for the object's lifetime, and each
 * lookup starts from that descriptor. A path is first split and checked as text, then walked one
 * directory at a time, so both the names and what they lead to on disk must pass. Refusals and
 * failed opens alike come back as an empty optional.
 */
#include "WebFiles.h"

#include "Form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace gameserver {

namespace {

// The path's segments, percent-decoded; nothing for a path that could name
// something outside the folder or a hidden file.
std::optional<std::vector<std::string>> segmentsOf(const std::string& path) {
    if (path.empty() || path[0] != '/' || path.size() > 1024) return std::nullopt;
    std::vector<std::string> segments;
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end == start) return std::nullopt;  // "//"
        const std::optional<std::string> name = percentDecode(std::string_view(path).substr(start, end - start), false);
        if (!name || (*name)[0] == '.') return std::nullopt;  // ".", "..", hidden names
        for (const char c : *name) {
            // Checked after decoding, so an encoded slash cannot add a path step. Refusing control
            // characters also keeps out a zero byte, which would cut the name short at c_str().
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        }
        segments.push_back(*name);
        start = end + 1;
    }
    // "/" gives {"index.html"} and "/a/" gives {"a", "index.html"}, while "/a" stays {"a"}.
    if (path.back() == '/') segments.push_back("index.html");
    return segments;
}

bool endsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    // The size test must come first: for a shorter text the unsigned subtraction would wrap and
    // compare would throw.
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
        // Closes each intermediate directory whether or not the next open worked, but never
        // _folder, which later calls still need.
        if (dir != _folder) ::close(dir);
        if (next < 0) return std::nullopt;
        dir = next;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; it is cleared again once
    // the file proves regular.
    const int fd = ::openat(dir, segments->back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (dir != _folder) ::close(dir);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Asks the open descriptor, not the name, so the file checked is the file returned.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    ::fcntl(fd, F_SETFL, 0);
    return File{fd, contentTypeOf(segments->back())};
}

// Suffixes match case-sensitively, so "A.PNG" falls through to the last line.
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
