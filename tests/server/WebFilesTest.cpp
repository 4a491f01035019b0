// A browser build served by the game server with --web DIR: its files at "/"
// and below with their content types, beside the game's endpoints, and
// nothing outside the folder, behind a link or in a listing.
#include <fstream>

#include "ServerTestSupport.h"

using namespace gameserver;

namespace {

// Parent folders come first, since an ofstream does not create them. The stream is a temporary, so
// the file is flushed and closed when the statement ends, before the server can read it.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(WebFilesTest, ServesTheFolderAndNothingElse) {
    testsupport::TempDir dir("pebblix-server-test");
    const std::string web = dir.path("web");
    std::string data(3 * 1024 * 1024, '\0');
    // The pattern shifts by one with each 4096-byte block: byte 0 is 0, byte 4096 is 28673, which
    // is 1 modulo 256. Neighbouring blocks therefore differ, and one sent twice or left out shows
    // up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    writeFile(web + "/index.html", "<!DOCTYPE html><title>game</title>");
    writeFile(web + "/game.js", "var Module = {};");
    // The explicit length keeps the zero bytes; without it the string would end at the leading one
    // and be empty.
    writeFile(web + "/game.wasm", std::string("\0asm\1\0\0\0", 8));
    writeFile(web + "/game.data", data);
    writeFile(web + "/sub/more.js", "more();");
    writeFile(web + "/.hidden", "secret");
    writeFile(dir.path("outside.txt"), "outside");
    std::filesystem::create_symlink(dir.path("outside.txt"), web + "/link-out.txt");
    std::filesystem::create_symlink(dir.root(), web + "/linked-folder");
    // This link stays inside the folder and is still expected to give 404: links are refused
    // wherever they lead.
    std::filesystem::create_symlink(web + "/game.js", web + "/link-in.js");

    auto store = openStore("sqlite:" + dir.path("db/pebblix.db"));
    const CertificateFiles cert = ensureSelfSignedCertificate(dir.path("cert"), "127.0.0.1");
    ServerConfig config;
    config.certFile = cert.cert;
    config.keyFile = cert.key;
    config.webDir = web;
    GameServer server(*store, config);
    server.start();
    servertest::HttpsClient client(server.baseUrl(), cert.cert);

    struct Served {
        std::string path;
        std::string type;
        std::string body;
    };
    // The last two rows ask for one file: the query is not part of its name, and %6D is decoded to
    // "m" before the lookup.
    for (const Served& s : std::vector<Served>{
             {"/", "text/html; charset=utf-8", "<!DOCTYPE html><title>game</title>"},
             {"/index.html", "text/html; charset=utf-8", "<!DOCTYPE html><title>game</title>"},
             {"/game.js", "application/javascript", "var Module = {};"},
             {"/game.wasm", "application/wasm", std::string("\0asm\1\0\0\0", 8)},
             {"/game.data", "application/octet-stream", data},
             {"/sub/more.js?v=2", "application/javascript", "more();"},
             {"/sub/%6Dore.js", "application/javascript", "more();"},
         }) {
        const servertest::Reply r = client.get(s.path);
        EXPECT_EQ(r.status, 200) << s.path << " " << r.error;
        EXPECT_EQ(r.contentType, s.type) << s.path;
        // Compared as a bool so that a mismatch prints the size, not 3 MiB of bytes.
        EXPECT_TRUE(r.body == s.body) << s.path << ": " << r.body.size() << " bytes";
    }
    const servertest::Reply head = client.request("HEAD", "/game.data", std::nullopt, {});
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());

    // The client sets CURLOPT_PATH_AS_IS, so dot segments reach the server as written instead of
    // being folded by curl.
    for (const char* path :
         {"/../outside.txt", "/%2e%2e/outside.txt", "/sub/..%2F..%2Foutside.txt", "/sub/%2E%2E/%2E%2E/outside.txt",
          "/link-out.txt", "/linked-folder/outside.txt", "/link-in.js", "/.hidden", "/sub", "/sub/", "//game.js",
          "/missing.js", "/game.js%00.html", "/sub\\more.js"}) {
        const servertest::Reply r = client.get(path);
        EXPECT_EQ(r.status, 404) << path;
        // Several of these paths contain the word too, so the 404 body must not repeat the path.
        EXPECT_EQ(r.body.find("outside"), std::string::npos) << path;
    }
    EXPECT_EQ(client.request("POST", "/game.js", std::string("x=1"), {}).status, 405);
    // The game's own paths are the server's, on the same origin.
    EXPECT_EQ(client.post("status", "").status, 200);
    EXPECT_EQ(client.get("/pebblix/nothing.js").status, 404);
}
