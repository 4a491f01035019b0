// Requests through AssistantUtils::connect in headless mode: a writable
// sandbox, the certificates the test servers present, and the outcome of one
// request as its callback saw it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "support/TlsTestServer.h"
#include "sim/Headless.h"
#include "engine/network/CurlTransfer.h"
#include "engine/network/NetTestSupport.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "support/TempDir.h"

namespace servertest {

struct Outcome {
    int calls = 0;
    bool onMainThread = false;
    bool ok = false;
    std::string body;
};

class ServerTest : public ::testing::Test {
protected:
    // "trusted" is the certificate the module is told to trust, "stranger" one it is not.
    static void SetUpTestSuite() {
        certificates = std::make_unique<testsupport::TempDir>("pebblix-certs");
        haveCertificates =
            makeCertificate(certificates->root(), "trusted") && makeCertificate(certificates->root(), "stranger");
    }
    static void TearDownTestSuite() { certificates.reset(); }

    void SetUp() override {
        ASSERT_TRUE(haveCertificates) << "the openssl command could not make certificates";
        Headless::Options options;
        options.writablePath = sandbox.root();
        Headless::setUp(options);
        savedServerUrl = AssistantUtils::getServerUrl();
        engine::setExtraTrustedCertificates(certificate("trusted"));
        AssistantUtils::resetFeatureSwitches();
    }
    void TearDown() override {
        engine::setExtraTrustedCertificates("");
        AssistantUtils::setServerUrl(savedServerUrl);
        AssistantUtils::resetFeatureSwitches();
        engine::Director::getInstance()->reset();
    }

    static std::string certificate(const std::string& name) { return certificates->path(name + ".pem"); }
    static std::string key(const std::string& name) { return certificates->path(name + ".key"); }

    // Sends one request and runs frames until its callback has run (and a few more).
    static Outcome request(const std::string& endpoint, const AssistantUtils::ServerParams& params, int timeout = 5) {
        auto outcome = std::make_shared<Outcome>();
        const std::thread::id mainThread = std::this_thread::get_id();
        AssistantUtils::connect(
            endpoint, params,
            [outcome, mainThread](bool ok, const std::string& body) {
                ++outcome->calls;
                outcome->onMainThread = std::this_thread::get_id() == mainThread;
                outcome->ok = ok;
                outcome->body = body;
            },
            timeout);
        EXPECT_TRUE(nettest::stepUntil([&] { return outcome->calls > 0; })) << "no callback for " << endpoint;
        nettest::stepAFewMore();
        return *outcome;
    }

    static inline std::unique_ptr<testsupport::TempDir> certificates;
    static inline bool haveCertificates = false;
    testsupport::TempDir sandbox{"pebblix-server-test"};
    std::string savedServerUrl;
};

}  // namespace servertest
