// libcurl loaded at the first request that goes to the network: not before
// (a run that sends nothing keeps its libraries out of memory), and refused
// with a reason when the file is missing or is not libcurl.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "LoopbackServer.h"
#include "NetTestSupport.h"
#include "engine/network/CurlLibrary.h"
#include "engine/network/HttpClient.h"
#include "engine/network/NetworkActivity.h"
#include "engine/scene/Director.h"

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

bool curlIsMapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/libcurl") != std::string::npos) return true;
    return false;
}

struct Outcome {
    int calls = 0;
    bool succeed = false;
    std::string error;
};

void get(const std::string& url, Outcome& outcome) {
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(url);
    request->setResponseCallback([&outcome](HttpClient*, HttpResponse* response) {
        ++outcome.calls;
        outcome.succeed = response->isSucceed();
        outcome.error = response->getErrorBuffer();
    });
    HttpClient::getInstance()->send(request);
    request->release();
    nettest::stepUntil([&] { return outcome.calls > 0; });
}

// In a fresh process; exits with the number of the first step that went wrong.
[[noreturn]] void requestOfflineThenOnline() {
    engine::Director::getInstance()->reset();
    nettest::LoopbackServer server([](const nettest::ServedRequest&) { return nettest::Reply{200, "hello"}; });
    if (!server.ok() || curlIsMapped()) std::_Exit(1);

    engine::NetworkActivity::setOffline(true);
    Outcome offline;
    get(server.url("/a"), offline);
    engine::NetworkActivity::setOffline(false);
    if (offline.calls != 1 || offline.succeed || offline.error != "no network") std::_Exit(2);
    if (curlIsMapped()) std::_Exit(3);

    Outcome online;
    get(server.url("/b"), online);
    if (online.calls != 1 || !online.succeed) {
        std::fprintf(stderr, "the request failed: %s\n", online.error.c_str());
        std::_Exit(4);
    }
    if (!curlIsMapped()) std::_Exit(5);
    std::fflush(nullptr);
    std::_Exit(0);
}

TEST(CurlLibraryTest, LoadedAtTheFirstRequestThatGoesToTheNetwork) {
    // "threadsafe" runs the statement in a new process of this program, in
    // which no earlier test has sent anything.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(requestOfflineThenOnline(), ::testing::ExitedWithCode(0), "");
}

TEST(CurlLibraryTest, AFileThatIsNotLibcurlIsRefusedWithTheReason) {
    struct Case {
        const char* file;
        bool loads;
        const char* reason;
    } cases[] = {
        {engine::kCurlLibraryFile, true, ""},
        {"libpebblix-no-such-library.so.4", false, "libpebblix-no-such-library.so.4"},
        {"libz.so.1", false, "libz.so.1 has no curl_global_init"},
    };
    for (const Case& c : cases) {
        engine::CurlLibrary library;
        std::string error;
        EXPECT_EQ(engine::loadCurlLibrary(c.file, library, error), c.loads) << c.file;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
        EXPECT_EQ(library.multi_wakeup != nullptr, c.loads) << c.file;
    }
}

}  // namespace
