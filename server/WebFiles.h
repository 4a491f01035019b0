// The files of a folder served on GET at "/" and below (a browser build of
// the game: its page, scripts, WebAssembly and data files). A path names a
// regular file inside the folder: "." and ".." segments, hidden names,
// symbolic links and anything that is not a regular file are not served, and
// a folder is never listed ("/" and paths ending in "/" mean its index.html).
#pragma once

#include <optional>
#include <string>

namespace gameserver {

class WebFiles {
public:
    // Throws std::runtime_error when `folder` is not a readable folder.
    explicit WebFiles(const std::string& folder);
    ~WebFiles();
    WebFiles(const WebFiles&) = delete;
    WebFiles& operator=(const WebFiles&) = delete;

    struct File {
        int fd = -1;  // open for reading; the caller closes it
        std::string contentType;
    };
    // The file for a request path (without its query); nothing when there is none to serve.
    std::optional<File> open(const std::string& path) const;

    // The content type for a file name, by its extension.
    static std::string contentTypeOf(const std::string& name);

private:
    int _folder = -1;
};

}  // namespace gameserver
