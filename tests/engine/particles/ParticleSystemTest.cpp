/*
 * Checks that particle emitters, read from list files or set up by hand, create, move and drop
 * their particles on exact frames. The fixture writes two lists and a picture to a temporary
 * folder, puts that folder on the search path and runs an empty scene. The tests then add systems
 * to the scene and step the director by a fixed frame time. Expected numbers follow from the
 * values in the lists, so a list and its tests must change together. The director, the file
 * singleton and the caches outlive a test, so the fixture resets them around each one.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/MissingContent.h"
#include "engine/nodes/TextureCache.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using engine::Color4F;
using engine::Director;
using engine::MissingContent;
using engine::ParticleSystem;
using engine::RefPtr;
using engine::Vec2;

namespace {

// Step counts in the tests, such as 30 for half a second or 15 for a spark's life, hold only for
// this frame length.
constexpr float kFrame = 1.f / 60.f;

// Sparks leaving straight up at 100 units per second for 0.5 s, 20 at most,
// each living 0.25 s while it shrinks and fades out.
const char* const kSparks = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>maxParticles</key><real>20</real>
  <key>duration</key><real>0.5</real>
  <key>emitterType</key><real>0</real>
  <key>particleLifespan</key><real>0.25</real>
  <key>particleLifespanVariance</key><real>0</real>
  <key>angle</key><real>90</real>
  <key>angleVariance</key><real>0</real>
  <key>speed</key><real>100</real>
  <key>speedVariance</key><real>0</real>
  <key>gravityx</key><real>0</real>
  <key>gravityy</key><real>0</real>
  <key>startParticleSize</key><real>10</real>
  <key>startParticleSizeVariance</key><real>0</real>
  <key>finishParticleSize</key><real>0</real>
  <key>startColorRed</key><real>1</real>
  <key>startColorGreen</key><real>0.5</real>
  <key>startColorBlue</key><real>0</real>
  <key>startColorAlpha</key><real>1</real>
  <key>finishColorRed</key><real>1</real>
  <key>finishColorGreen</key><real>0.5</real>
  <key>finishColorBlue</key><real>0</real>
  <key>finishColorAlpha</key><real>0</real>
  <key>sourcePositionx</key><real>0</real>
  <key>sourcePositiony</key><real>0</real>
  <key>blendFuncSource</key><integer>770</integer>
  <key>blendFuncDestination</key><integer>1</integer>
  <key>positionType</key><integer>2</integer>
  <key>textureFileName</key><string>spark.png</string>
</dict></plist>
)";

// Scattered sparks: random directions, speeds and lives.
const char* const kScatter = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>maxParticles</key><integer>30</integer>
  <key>duration</key><real>-1</real>
  <key>particleLifespan</key><real>0.5</real>
  <key>particleLifespanVariance</key><real>0.2</real>
  <key>angleVariance</key><real>180</real>
  <key>speed</key><real>80</real>
  <key>speedVariance</key><real>40</real>
  <key>gravityy</key><real>-50</real>
  <key>startParticleSize</key><real>8</real>
  <key>startParticleSizeVariance</key><real>4</real>
  <key>finishParticleSize</key><real>-1</real>
  <key>sourcePositionVariancex</key><real>10</real>
</dict></plist>
)";

class ParticleSystemTest : public ::testing::Test {
protected:
    // The files must be in place before a test creates a system, because the lists and the picture
    // are looked up by bare name along the search path.
    void SetUp() override {
        // The process id and the test name keep test runs that go on at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("pebblix-particles-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "particle");
        // Taken before the test folder is added, so that TearDown can put back the list as it was.
        savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath((dir / "particle").string(), true);
        // Names recorded by an earlier test would otherwise satisfy, or spoil, the checks for
        // missing files.
        MissingContent::getInstance().clear();
        write("particle/sparks_p.plist", kSparks);
        write("particle/scatter_p.plist", kScatter);
        writePng("particle/spark.png");

        Director::getInstance()->reset();
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        // This frame passes before any system exists, so a test counts its steps from the first
        // one its own system sees.
        Director::getInstance()->step(kFrame);
    }
    // Every test uses the same bare file names, so lists and textures left in the caches would
    // reach the next test in this process, even after its files were written anew.
    void TearDown() override {
        Director::getInstance()->reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        ParticleSystem::purgeCachedLists();
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the whole text is in the
        // file when the next line reads it. Binary mode keeps line ends as given.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Writes an opaque white picture of 4 by 4 pixels. A failed assertion leaves only this helper,
    // but since it is fatal and happens during SetUp, GoogleTest then skips the test body.
    void writePng(const std::string& name) const {
        std::vector<uint8_t> rgba(4 * 4 * 4, 255);
        png_image image;
        // libpng wants the control structure zeroed before the version and the size are filled in.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 4;
        image.height = 4;
        image.format = PNG_FORMAT_RGBA;
        // The first 0 keeps the samples as they are, and the second, the row stride, lets libpng
        // work out tightly packed rows from the width.
        ASSERT_TRUE(png_image_write_to_file(&image, (dir / name).c_str(), 0, rgba.data(), 0, nullptr));
    }

    std::filesystem::path dir;
    std::vector<std::string> savedPaths;
    engine::Scene* scene = nullptr;
};

// The first half checks values that the list spells out; the second half checks what a system
// falls back on when its list leaves keys out.
TEST_F(ParticleSystemTest, ReadsTheEmitterFromAParticleList) {
    ParticleSystem* sparks = ParticleSystem::create("sparks_p.plist");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getFile(), "sparks_p.plist");
    EXPECT_EQ(sparks->getTotalParticles(), 20);
    EXPECT_FLOAT_EQ(sparks->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(sparks->getLife(), 0.25f);
    // 20 particles over 0.25 s make 80 a second. The list has no key for the rate, so it has to be
    // derived.
    EXPECT_FLOAT_EQ(sparks->getEmissionRate(), 80.f) << "max particles over their life span";
    EXPECT_EQ(sparks->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(sparks->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EXPECT_FLOAT_EQ(sparks->getAngle(), 90.f);
    EXPECT_FLOAT_EQ(sparks->getSpeed(), 100.f);
    EXPECT_FLOAT_EQ(sparks->getStartSize(), 10.f);
    EXPECT_FLOAT_EQ(sparks->getEndSize(), 0.f);
    EXPECT_EQ(sparks->getStartColor(), Color4F(1, 0.5f, 0, 1));
    EXPECT_EQ(sparks->getEndColor(), Color4F(1, 0.5f, 0, 0));
    EXPECT_EQ(sparks->getBlendFunc(), engine::BlendFunc::ADDITIVE);
    ASSERT_NE(sparks->getTexture(), nullptr) << "the picture beside the list";
    // The width that writePng gave the picture, which shows that the texture came from that file.
    EXPECT_EQ(sparks->getTexture()->getPixelsWide(), 4);
    EXPECT_TRUE(sparks->isActive());

    ParticleSystem* scatter = ParticleSystem::create("scatter_p.plist");
    // The list says -1, which has to be read as endless emission and not as a length of time.
    EXPECT_FLOAT_EQ(scatter->getDuration(), ParticleSystem::DURATION_INFINITY);
    // The scatter list names no position type, blend function or texture, so these three checks
    // pin the defaults.
    EXPECT_EQ(scatter->getPositionType(), ParticleSystem::PositionType::FREE);
    EXPECT_EQ(scatter->getBlendFunc(), engine::BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_EQ(scatter->getTexture(), nullptr);
}

TEST_F(ParticleSystemTest, EmitsForItsDurationThenStopsAndRemovesItselfWhenTheLastParticleDies) {
    // The system takes itself out of the scene during the loop, and this reference keeps it alive
    // for the checks that follow the removal.
    RefPtr<ParticleSystem> sparks = ParticleSystem::create("sparks_p.plist");
    sparks->setAutoRemoveOnFinish(true);
    scene->addChild(sparks);

    int stoppedAt = -1;
    int removedAt = -1;
    // Ends at the removal. The limit of 60 steps stops a system that never goes away, which then
    // fails the check of removedAt with -1.
    for (int step = 1; step <= 60 && removedAt < 0; ++step) {
        Director::getInstance()->step(kFrame);
        ASSERT_LE(sparks->getParticleCount(), 20);
        for (const ParticleSystem::Particle& p : sparks->getParticles()) {
            // The sparks fly at exactly 90 degrees without variance, so x stays at zero but for
            // the rounding of the cosine.
            EXPECT_NEAR(p.pos.x, 0.f, 1e-3f);
            EXPECT_GE(p.pos.y, 0.f);
            EXPECT_LE(p.size, 10.f);
            EXPECT_LE(p.color.a, 1.f);
        }
        // Keeps only the first step at which the system is found inactive, as it stays inactive in
        // the steps after.
        if (stoppedAt < 0 && !sparks->isActive()) stoppedAt = step;
        if (sparks->getParent() == nullptr) removedAt = step;
        // The last step that still shows the first spark: at step 16 it would be 15 frames old,
        // which is its whole life of 0.25 s. By now 15 steps at 80 / 60 sparks each have produced
        // about 20.
        if (step == 15) {
            // The oldest particle was born in the first step and has flown 14 steps.
            ASSERT_GT(sparks->getParticleCount(), 10);
            // Relies on the list of particles being kept in order of birth, oldest first.
            const ParticleSystem::Particle& oldest = sparks->getParticles().front();
            // 14 frames at 100 units per second make 23.33 units.
            EXPECT_NEAR(oldest.pos.y, 100.f * 14 / 60, 1e-2f);
            // 14 / 60 of a second is 93.3 percent of the life, so 0.667 of the starting size of 10
            // is left, and an alpha of 0.067.
            EXPECT_NEAR(oldest.size, 10.f * (1 - 14.f / 60 / 0.25f), 1e-3f);
            EXPECT_NEAR(oldest.color.a, 1.f - 14.f / 60 / 0.25f, 1e-4f);
        }
    }
    EXPECT_EQ(stoppedAt, 30) << "0.5 s of emission";
    EXPECT_EQ(removedAt, 45) << "the particles born last, in step 30, live 0.25 s";
    EXPECT_EQ(sparks->getParticleCount(), 0);
}

// Endless emission makes stopSystem the only thing that can end the births here.
TEST_F(ParticleSystemTest, StoppingLetsParticlesLiveOutAndResettingStartsAfresh) {
    ParticleSystem* sparks = ParticleSystem::create("sparks_p.plist");
    sparks->setDuration(ParticleSystem::DURATION_INFINITY);
    scene->addChild(sparks);
    // Ten frames are shorter than a spark's life of 15, so about 13 sparks are born and none has
    // died yet.
    Director::getInstance()->stepFrames(10);
    const int living = sparks->getParticleCount();
    ASSERT_GT(living, 0);

    sparks->stopSystem();
    EXPECT_FALSE(sparks->isActive());
    Director::getInstance()->step(kFrame);
    EXPECT_LE(sparks->getParticleCount(), living) << "no particle is born after the stop";
    EXPECT_GT(sparks->getParticleCount(), 0);
    // The last sparks were born in frame 10 at the latest and this runs to frame 26, past the end
    // of their 15 frames.
    Director::getInstance()->stepFrames(15);
    EXPECT_EQ(sparks->getParticleCount(), 0);
    EXPECT_EQ(sparks->getParent(), scene) << "stays without auto-remove";

    sparks->resetSystem();
    EXPECT_TRUE(sparks->isActive());
    Director::getInstance()->stepFrames(3);
    EXPECT_GT(sparks->getParticleCount(), 0);
    // This reset meets living sparks, unlike the one above, and the count must drop to zero at
    // once, without a step in between.
    sparks->resetSystem();
    EXPECT_EQ(sparks->getParticleCount(), 0) << "living particles are dropped";
}

// Both systems have the same list and the same number of steps, so random values have to come out
// in the same order for each. A generator shared between the systems would make them differ.
TEST_F(ParticleSystemTest, SystemsStartedAlikeBehaveAlike) {
    ParticleSystem* one = ParticleSystem::create("scatter_p.plist");
    ParticleSystem* two = ParticleSystem::create("scatter_p.plist");
    scene->addChild(one);
    scene->addChild(two);
    Director::getInstance()->stepFrames(40);
    ASSERT_EQ(one->getParticleCount(), two->getParticleCount());
    ASSERT_GT(one->getParticleCount(), 2);
    // Guards against an empty success: if the variances did nothing, all particles would match
    // while sitting in one place. One particle more than a unit away from the first is enough.
    bool spread = false;
    for (int i = 0; i < one->getParticleCount(); ++i) {
        const ParticleSystem::Particle& a = one->getParticles()[i];
        EXPECT_EQ(a.pos, two->getParticles()[i].pos);
        EXPECT_EQ(a.size, two->getParticles()[i].size);
        spread = spread || a.pos.distance(one->getParticles()[0].pos) > 1.f;
    }
    EXPECT_TRUE(spread) << "the variances scatter the particles";
}

TEST_F(ParticleSystemTest, ASystemLookedAtRarelyEndsWhereOneLookedAtEveryFrameDoes) {
    // Particles take their steps when they are looked at; a system read every
    // frame and one read only now and then must agree to the bit, also across
    // a change of gravity and a run longer than the steps a system keeps waiting.
    ParticleSystem* watched = ParticleSystem::create("scatter_p.plist");
    // Its particles are not read until the loop is over, so the steps pile up, whereas the other
    // system is read after each frame.
    ParticleSystem* unwatched = ParticleSystem::create("scatter_p.plist");
    scene->addChild(watched);
    scene->addChild(unwatched);
    for (int frame = 1; frame <= 130; ++frame) {
        Director::getInstance()->step(kFrame);
        // Asking for the particles is what makes this system catch up, so the call matters as much
        // as the check. 30 particles over 0.5 s make one birth a frame, so there is one from the
        // first frame on.
        ASSERT_FALSE(watched->getParticles().empty());
        // Steps 1 to 50 belong to the old gravity and the rest to the new one. The unread system
        // must not apply the new value to steps that were already waiting.
        if (frame == 50) {
            watched->setGravity(Vec2(30.f, -80.f));
            unwatched->setGravity(Vec2(30.f, -80.f));
        }
    }
    const auto& a = watched->getParticles();
    const auto& b = unwatched->getParticles();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared without a tolerance, because taking the same steps late must not change even
        // the rounding.
        EXPECT_EQ(a[i].pos, b[i].pos);
        EXPECT_EQ(a[i].dir, b[i].dir);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].color.a, b[i].color.a);
    }
}

TEST_F(ParticleSystemTest, RadiusModeParticlesCircleInFromTheStartRadius) {
    // A ring that shrinks to the centre while it turns half a circle per second.
    ParticleSystem* ring = ParticleSystem::createWithTotalParticles(90);
    ring->setEmitterMode(ParticleSystem::Mode::RADIUS);
    ring->setStartRadius(140);
    ring->setEndRadius(0);
    ring->setRotatePerSecond(-180);
    ring->setAngle(0);
    ring->setLife(1);
    // 90 a second is 1.5 for each frame, so the first step gives one whole particle.
    ring->setEmissionRate(90);
    ring->setStartSize(15);
    ring->setEndSize(0);
    ring->setPositionType(ParticleSystem::PositionType::GROUPED);
    scene->addChild(ring);

    Director::getInstance()->step(kFrame);
    ASSERT_EQ(ring->getParticleCount(), 1);
    const Vec2 born = ring->getParticles().front().pos;
    // A particle is born at the start radius, and angle 0 puts it to the right of the centre.
    EXPECT_NEAR(born.x, 140.f, 1e-3f);
    EXPECT_NEAR(born.y, 0.f, 1e-3f);

    // 30 more frames are half of the life of 1 s. The radius falls from 140 to 70, the size from
    // 15 to 7.5, and the turn of -90 degrees brings the particle from the right to straight below
    // the centre.
    Director::getInstance()->stepFrames(30);
    const ParticleSystem::Particle& first = ring->getParticles().front();
    EXPECT_NEAR(first.radius, 70.f, 1e-2f);
    EXPECT_NEAR(first.pos.x, 0.f, 1e-2f);
    EXPECT_NEAR(first.pos.y, -70.f, 1e-2f);
    EXPECT_NEAR(first.size, 7.5f, 1e-3f);
}

TEST_F(ParticleSystemTest, FreeParticlesStayInTheWorldWhenTheEmitterMovesGroupedOnesMoveWithIt) {
    struct Case {
        ParticleSystem::PositionType type;
        // How far the particle's x, as getParticlePosition reports it, changes when the emitter
        // moves 100 to the right. A particle that stays behind in the world shifts by -100, one
        // that goes along by 0. The scene itself does not move, so FREE and RELATIVE give the same
        // result here.
        float expectedShift;
    };
    for (const Case& c : {Case{ParticleSystem::PositionType::FREE, -100.f},
                          Case{ParticleSystem::PositionType::RELATIVE, -100.f},
                          Case{ParticleSystem::PositionType::GROUPED, 0.f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(10);
        // A life of 10 s and 60 births a second leave exactly one living particle after one frame.
        system->setLife(10);
        system->setEmissionRate(60);
        system->setPositionType(c.type);
        system->setPosition(50, 50);
        scene->addChild(system);
        Director::getInstance()->step(kFrame);
        ASSERT_EQ(system->getParticleCount(), 1);
        const Vec2 before = system->getParticlePosition(system->getParticles().front());
        // No step is taken between the two readings, so the particle's own flight cannot add to
        // the difference.
        system->setPosition(150, 50);
        const Vec2 after = system->getParticlePosition(system->getParticles().front());
        EXPECT_NEAR(after.x - before.x, c.expectedShift, 1e-3f);
        EXPECT_NEAR(after.y, before.y, 1e-3f);
        system->removeFromParent();
    }
}

// Covers a file that does not exist and one that is cut off in the middle. Both must give a usable
// object rather than null.
TEST_F(ParticleSystemTest, AMissingListGivesAnEmptySystemThatNeverEmits) {
    write("particle/broken_p.plist", "<plist><dict><key>maxParticles");
    for (const std::string name : {"absent_p.plist", "broken_p.plist"}) {
        SCOPED_TRACE(name);
        ParticleSystem* system = ParticleSystem::create(name);
        ASSERT_NE(system, nullptr);
        // The record is kept under the name that was asked for, not under a full path.
        EXPECT_TRUE(MissingContent::getInstance().contains(MissingContent::Kind::ParticleFile, name));
        scene->addChild(system);
        // A reset makes a healthy system emit again, but must not start one that has no list.
        system->resetSystem();
        Director::getInstance()->stepFrames(10);
        EXPECT_EQ(system->getParticleCount(), 0);
        system->removeFromParent();
    }
    // The sparks file exists and was not asked for in this test, so the record must not name it.
    EXPECT_FALSE(MissingContent::getInstance().contains(MissingContent::Kind::ParticleFile, "sparks_p.plist"));
}

TEST_F(ParticleSystemTest, AListIsReadOnceUntilThePurge) {
    // Systems read from one list share its decoded contents; a change of the file
    // shows in the first system made after the cache is purged.
    const auto withMaximum = [](const char* count) {
        // The searched text has to match kSparks character for character. If the list is reworded,
        // find returns npos and replace throws std::out_of_range.
        std::string text = kSparks;
        const std::string from = "<key>maxParticles</key><real>20</real>";
        text.replace(text.find(from), from.size(), std::string("<key>maxParticles</key><real>") + count + "</real>");
        return text;
    };
    EXPECT_EQ(ParticleSystem::create("sparks_p.plist")->getTotalParticles(), 20);
    EXPECT_EQ(ParticleSystem::create("sparks_p.plist")->getTotalParticles(), 20);

    write("particle/sparks_p.plist", withMaximum("30"));
    EXPECT_EQ(ParticleSystem::create("sparks_p.plist")->getTotalParticles(), 20) << "served from memory";
    ParticleSystem::purgeCachedLists();
    ParticleSystem* rewritten = ParticleSystem::create("sparks_p.plist");
    EXPECT_EQ(rewritten->getTotalParticles(), 30);
    // 30 particles over 0.25 s: the rate is worked out again from the new maximum.
    EXPECT_FLOAT_EQ(rewritten->getEmissionRate(), 120.f);
    ASSERT_NE(rewritten->getTexture(), nullptr);

    write("particle/sparks_p.plist", "<plist><dict><key>maxParticles");
    ParticleSystem::purgeCachedLists();
    EXPECT_FALSE(ParticleSystem::create("sparks_p.plist")->isActive());
    EXPECT_TRUE(MissingContent::getInstance().contains(MissingContent::Kind::ParticleFile, "sparks_p.plist"));

    // There is no purge between the damaged file and this one, so the repaired list is read only
    // if a failed read is not remembered.
    write("particle/sparks_p.plist", withMaximum("40"));
    ParticleSystem* repaired = ParticleSystem::create("sparks_p.plist");
    EXPECT_TRUE(repaired->isActive());
    EXPECT_EQ(repaired->getTotalParticles(), 40);

    std::filesystem::remove(dir / "particle/sparks_p.plist");
    // The repaired list is cached by now and would still be served after its file was deleted.
    ParticleSystem::purgeCachedLists();
    EXPECT_FALSE(ParticleSystem::create("sparks_p.plist")->isActive()) << "a list that is gone is not found once purged";
}

}  // namespace
