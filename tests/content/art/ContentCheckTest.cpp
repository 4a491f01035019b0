// The shipped art and string tables, checked through the game's own loaders.
//
// Each entry of the run list builds real nodes in a headless scene and steps frames; afterwards nothing the
// code asked for may be missing from the content (engine::MissingContent: sprite frames, pictures, fonts,
// animation files, particle files, sounds, string keys). New screens and levels join the run list in
// contentRuns(). The other tests hold the content to what the game relies on: every string key with the
// placeholders the code fills in, timelines long enough for the frame ranges the game plays, fonts that
// can draw every text, and a manifest that covers every content name quoted in the sources.
//
// Needs the content built (the pebblix-art-content target of a plain build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "sim/Headless.h"
#include "app/LoadingScene.h"
#include "app/MenuScene.h"
#include "board/ElementType.h"
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/animation/ActionTimeline.h"
#include "engine/animation/AnimationFile.h"
#include "engine/base/MissingContent.h"
#include "engine/network/NetworkActivity.h"
#include "engine/nodes/BMFont.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/tiled/TMXTiledMap.h"
#include "services/LocalLanguage.h"
#include "services/LocalLanguagePrivate.h"
#include "services/audio/VeskoAudioEngine.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::MissingContent;

namespace {

// Used for the single steps that let a scene change take hold; the longer stretches of a run go
// through the director's stepFrames.
constexpr float kFrame = 1.f / 60.f;

// What the content build wrote, from its index: "KIND NAME" lines.
struct ContentIndex {
    // The key is the first word of an index line. Names keep the order of the index file, and a
    // name listed twice stays twice.
    std::map<std::string, std::vector<std::string>> byKind;
    // A kind the index does not hold gives an empty list instead of an error, so a loop over it
    // does nothing and its run would pass without checking a thing.
    // TheContentIndexListsEveryKindOfContent is there to catch that.
    const std::vector<std::string>& operator[](const std::string& kind) const {
        // Static, because the caller gets a reference that has to stay valid after the return.
        static const std::vector<std::string> none;
        auto it = byKind.find(kind);
        return it == byKind.end() ? none : it->second;
    }
};

const ContentIndex& contentIndex() {
    // Read once per process and then shared. Callers may keep references into it, which the
    // lambdas of contentRuns() do.
    static const ContentIndex index = [] {
        ContentIndex result;
        // If the index cannot be opened, the loop below ends at once and the index stays empty.
        // Nothing fails here; the test of the index reports it.
        std::ifstream in(std::string(PEBBLIX_CONTENT_OUT) + "/art/art-index.txt");
        // The kind ends at the first blank, and the name is the rest of the line after the blanks,
        // so a name may hold blanks itself: "file a b.png" gives kind "file" and name "a b.png".
        std::string kind, name;
        while (in >> kind && std::getline(in >> std::ws, name)) result.byKind[kind].push_back(name);
        return result;
    }();
    return index;
}

engine::ValueMap stringTable(const std::string& language) {
    // The path is relative and resolved by the engine's file lookup, so this works only after the
    // fixture's SetUp has pointed the engine at the built content.
    return engine::FileUtils::getInstance()->getValueMapFromFile("localized/" + language + "/string.plist");
}

std::string fileName(const std::string& path) {
    return fs::path(path).filename().string();
}

// One entry of the run list: builds nodes in the plain scene it is given and returns the scene to run (that
// one, or a scene of the game); then `frames` frames are stepped.
struct ContentRun {
    // Shown as the trace of each failure in the run, so it should say what was being built.
    std::string name;
    // A null result fails the run and ends the loop over the runs.
    std::function<engine::Scene*(engine::Scene*)> build;
    // Two frames suit nodes that ask for their content when they are made. Give more where content
    // is asked for while time passes, as with timelines, emitters and start sequences.
    int frames = 2;
};

// Builds nodes in the scene and runs it.
ContentRun inScene(std::string name, std::function<void(engine::Scene*)> build, int frames = 2) {
    // Handing back the scene it was given tells the run loop that this scene is already running
    // and need not be replaced.
    return {std::move(name),
            [build = std::move(build)](engine::Scene* scene) {
                build(scene);
                return scene;
            },
            frames};
}

// Every kind that stands on the board, with the statuses it can have.
std::vector<std::pair<ElementType, int>> everyPieceAndStatus() {
    std::vector<std::pair<ElementType, int>> pieces;
    // Walks the enum by number, so it counts on the kinds from FishRed to ButterflyCatcher being
    // consecutive. A kind added between them joins by itself; one added after ButterflyCatcher
    // needs a new upper bound.
    for (int kind = FishRed; kind <= ButterflyCatcher; ++kind) {
        // These kinds are left out of the run over all pieces, so content that they alone use is
        // not asked for by it. The game runs can still meet them through the level files.
        if (kind == SadFish || kind == ColorfulFish || kind == 9 || kind == 10 || kind == 28) continue;
        // Both bounds are inclusive: a fish gets each status up to Electrified, and every other
        // kind gets the six statuses 0 to 5, whether or not it tells them all apart.
        const int last = isFishType(kind) ? FishStatus::Electrified : 5;
        for (int status = 0; status <= last; ++status) pieces.emplace_back(static_cast<ElementType>(kind), status);
    }
    return pieces;
}

std::vector<ContentRun> contentRuns() {
    // The lambdas below capture this reference and run after this function has returned. That
    // works because contentIndex() hands out a static object; a local copy would be gone by then.
    const ContentIndex& index = contentIndex();
    std::vector<ContentRun> runs = {
        inScene("every sprite frame of the atlas",
                [&index](engine::Scene* scene) {
                    // Nothing is checked here. A frame that cannot be found is noted in
                    // MissingContent, and the run loop reads that record after the frames are
                    // stepped.
                    for (const std::string& frame : index["frame"])
                        scene->addChild(engine::Sprite::createWithSpriteFrameName(frame));
                }),
        inScene("every picture file, found by name through the search paths",
                [&index](engine::Scene* scene) {
                    // The folder is dropped on purpose: "a/b.png" is asked for as "b.png", so the
                    // picture must be reachable through the search paths and not just exist
                    // somewhere in the content.
                    for (const std::string& path : index["file"])
                        scene->addChild(engine::Sprite::create(fileName(path)));
                }),
        inScene(
            "every animation file played from its first frame to its last",
            [&index](engine::Scene* scene) {
                for (const std::string& file : index["anim"]) {
                    engine::AnimationNode* node = engine::AnimationFile::createNode(file);
                    scene->addChild(node);
                    // Started without looping, so the 240 frames of this run carry each timeline
                    // forward once from frame 0.
                    node->getTimeline()->gotoFrameAndPlay(0, false);
                }
            },
            240),
        inScene(
            "every particle file emitting",
            [&index](engine::Scene* scene) {
                for (const std::string& file : index["particle"]) scene->addChild(engine::ParticleSystem::create(file));
            },
            30),
        inScene("every bitmap font with every text of both string tables",
                [&index](engine::Scene* scene) {
                    // Copies local to the build. The texts are handed to the labels while both
                    // tables are still alive.
                    const engine::ValueMap en = stringTable("en"), zh = stringTable("zh");
                    for (const std::string& font : index["font"])
                        for (const engine::ValueMap* table : {&en, &zh})
                            for (const auto& [key, text] : *table)
                                scene->addChild(engine::Label::createWithBMFont(font, text.asString()));
                }),
        inScene("every string key through the localisation service, in English and in Chinese",
                [&index](engine::Scene*) {
                    const char* given = std::getenv("PEBBLIX_LANGUAGE");
                    // Copied before the first setenv, which may invalidate the pointer that getenv
                    // returned. Afterwards `given` is only tested for null and never read through.
                    const std::string before = given ? given : "";
                    for (const char* language : {"en", "zh"}) {
                        setenv("PEBBLIX_LANGUAGE", language, 1);
                        // The service is a single instance, so it is dropped after the variable
                        // changes and the next lookup starts with a new one. Without this the
                        // second pass could go on using the first language's table.
                        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
                        for (const std::string& key : index["key"]) VeskoLibrary::LocalLanguage::localizedString(key);
                    }
                    // A variable that was not set is removed again instead of being set to an
                    // empty text, since the two are different states to whoever reads it next.
                    if (given) setenv("PEBBLIX_LANGUAGE", before.c_str(), 1);
                    else unsetenv("PEBBLIX_LANGUAGE");
                    // Drops the instance made for Chinese, so that later runs and tests in this
                    // process look up their language under the restored environment.
                    VeskoLibrary::LocalLanguagePrivate::destroyInstance();
                }),
        inScene("every sound effect played by name",
                [&index](engine::Scene*) {
                    // The names go in exactly as the index lists them, all within one frame. What
                    // counts is whether each is found, not how it sounds.
                    for (const std::string& name : index["sound"])
                        VeskoAudioEngine::getInstance()->playEffect(name, 1.0f);
                }),
        // The game's own code from here on.
        inScene(
            "every piece and layer in every status, rebuilt with its transitions and idle animations",
            [](engine::Scene* scene) {
                for (auto [kind, status] : everyPieceAndStatus()) {
                    GameElement* element = GameElement::create();
                    scene->addChild(element);
                    // The order matters for a new case here: the element joins the scene and gets
                    // its kind and status first, and the multiple, the animations and the
                    // transitions then act on a piece that already has a kind.
                    element->setElement(kind, status);
                    element->setMultiple(2);
                    element->starAnimation(false);
                    element->starAnimation(true);
                    // Each status is entered from three earlier ones, since a transition may use
                    // other pictures or animations than the status at rest. The calls follow each
                    // other without a frame between them; the 240 frames then run what they left
                    // behind.
                    for (int previous : {0, 5, 7}) element->setElementStatus(status, true, previous);
                }
            },
            240),
    };
    return runs;
}

// Indices of shipped levels that together place every kind the level files name: for each "Type" of the
// tileset, the first level whose objects use it.
std::set<int> levelsCoveringEveryType() {
    // Reads the plain level sources, not the encrypted files of the content build, so no
    // decryption is involved.
    const std::string folder = std::string(PEBBLIX_SOURCE_DIR) + "/content/levels/";
    std::set<int> levels;
    std::set<std::string> seen;
    // Stops at the first number without a file, so the levels must be numbered from 1 without a
    // gap: if level 40 were absent, 41 and later would not be looked at.
    for (int number = 1; fs::exists(folder + "level_" + std::to_string(number) + ".tmx"); ++number) {
        std::ifstream in(folder + "level_" + std::to_string(number) + ".tmx");
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::RefPtr<engine::TMXTiledMap> map(engine::TMXTiledMap::createWithXML(text, folder));
        // A level that does not parse or has no "Elements" group is passed over here, because this
        // function only picks levels. LevelFilesTest is where such a level fails.
        const engine::TMXObjectGroup* group = map ? map->getObjectGroup("Elements") : nullptr;
        if (!group) continue;
        for (const engine::Value& object : group->getObjects()) {
            // Kept in a named local because `properties` below refers into it.
            const engine::Value tile = map->getPropertiesForGID(uint32_t(object.asValueMap().at("gid").asInt()));
            const engine::ValueMap& properties = tile.asValueMap();
            auto type = properties.find("Type");
            // insert() reports true the first time a Type turns up, and only then is the level
            // taken. If level 1 holds FishRed and FishBlue, index 0 goes in; a level 2 with just
            // those two adds nothing; a level 3 that brings Shark adds index 2.
            if (type != properties.end() && seen.insert(type->second.asString()).second) levels.insert(number - 1);
        }
    }
    return levels;
}

// Levels and screens of the game, run as the player meets them.
std::vector<ContentRun> gameRuns() {
    std::vector<ContentRun> runs;
    // Shipped levels, from their set-up through their start sequence: one of each background, and the first
    // level of every kind of piece.
    std::set<int> levels = levelsCoveringEveryType();
    // Adds the indices 0, 100, 200 and so on up to 600. The set drops those already chosen for a
    // kind, so no level runs twice.
    for (int level = 0; level < 616; level += 100) levels.insert(level);
    // The lambda below takes `level` by value, since it runs long after this loop variable is
    // gone. GameScene::create takes the index counted from 0, as the set holds it.
    for (int level : levels)
        runs.push_back({"level index " + std::to_string(level),
                        [level](engine::Scene*) -> engine::Scene* { return GameScene::create(level, false); }, 300});
    // The start: the loading scene (offline here) gives way to the menu.
    runs.push_back({"loading scene", [](engine::Scene*) -> engine::Scene* { return LoadingScene::create(); }, 90});
    // This build, like those of the levels and the loading scene, ignores the plain scene and
    // returns one of the game's own, which the run loop then puts in its place.
    runs.push_back({"menu scene", [](engine::Scene*) -> engine::Scene* { return MenuScene::create(); }, 5});
    return runs;
}

// Gives each test a headless engine on the built content, offline and with a fixed seed, an empty
// record of missing names and a plain scene that is already running. A test builds nodes in that
// scene or runs others, then compares missing() with what it expects. Engine state is shared by
// the whole process, so TearDown puts back what SetUp changed there.
class ContentCheck : public ::testing::Test {
public:
    void SetUp() override {
        Headless::Options options;
        options.contentRoot = PEBBLIX_CONTENT_OUT;
        options.writablePath = writable.path();
        // A fixed seed deals the same boards on every run, so a missing name found in a level can
        // be found again.
        options.seed = 7;
        Headless::setUp(options);
        engine::NetworkActivity::setOffline(true);
        // Cleared after the engine's set-up, so a test starts from an empty record and sees just
        // what it asks for itself.
        MissingContent::getInstance().clear();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        // One frame with the new scene, so that it is the running scene before a test adds nodes
        // to it.
        engine::Director::getInstance()->step(kFrame);
    }
    void TearDown() override {
        // The scenes go first, while the engine still has its writable folder. The folder object
        // is a member of the fixture and is destroyed only after TearDown, so the engine has let
        // go of the path by then.
        engine::Director::getInstance()->reset();
        // The offline switch is global; left on, it would carry over into other tests of the same
        // process.
        engine::NetworkActivity::setOffline(false);
        engine::FileUtils::getInstance()->setWritablePath("");
    }

    // One line per missing name, as "label name", and an empty text when nothing is missing.
    // Comparing the text instead of a count makes a failure list the names at once. Static, so
    // that the free function expectRunsFindTheirContent can call it without a fixture object.
    static std::string missing() {
        static const std::map<MissingContent::Kind, const char*> kinds = {
            {MissingContent::Kind::SpriteFrame, "sprite frame"},
            {MissingContent::Kind::TextureFile, "picture"},
            {MissingContent::Kind::Font, "font"},
            {MissingContent::Kind::AnimationFile, "animation file"},
            {MissingContent::Kind::ParticleFile, "particle file"},
            {MissingContent::Kind::Sound, "sound"},
            {MissingContent::Kind::StringKey, "string key"}};
        std::string out;
        // The map orders the lines by the value of the Kind enumerator, not by when a miss
        // happened. The exact text in AnAbsentNameIsReportedAsMissing depends on this order.
        for (const auto& [kind, label] : kinds)
            for (const std::string& name : MissingContent::getInstance().getNames(kind))
                out += std::string(label) + " " + name + "\n";
        return out;
    }

    // Not owned here. The run loop replaces this scene with others, so only tests that do not use
    // that loop should add nodes to it.
    engine::Scene* scene = nullptr;
    // Each test has a fixture object of its own and so a writable folder of its own; nothing saved
    // by one test reaches the next.
    testsupport::TempDir writable{"pebblix-content"};
};

TEST_F(ContentCheck, TheContentIndexListsEveryKindOfContent) {
    // A kind that a new run loops over belongs in this list too, because an empty list would let
    // that run pass with nothing built.
    for (const char* kind : {"frame", "file", "anim", "particle", "font", "sound", "key"})
        EXPECT_FALSE(contentIndex()[kind].empty())
            << "no " << kind << " in " << PEBBLIX_CONTENT_OUT "/art/art-index.txt";
    // One known frame stands for the whole atlas: finding it shows that the sheet was loaded by
    // the set-up, before a test asked for it.
    EXPECT_NE(engine::SpriteFrameCache::getInstance()->findSpriteFrame("target-r.png"), nullptr)
        << "the start-up set-up did not load texturegame.plist";
}

// Plays the runs one after another in the same engine. Each gets a cleared record and a fresh
// running scene, builds into it or swaps in a scene of its own, steps its frames and must end with
// nothing missing.
void expectRunsFindTheirContent(const std::vector<ContentRun>& runs) {
    for (const ContentRun& run : runs) {
        SCOPED_TRACE(run.name);
        // Cleared for each run, so that a miss is reported under the run that caused it and not
        // under all later ones as well.
        MissingContent::getInstance().clear();
        engine::Scene* runScene = engine::Scene::create();
        engine::Director::getInstance()->replaceScene(runScene);
        // Steps once before building, so that the change of scene is through and the nodes are
        // made in a running scene.
        engine::Director::getInstance()->step(kFrame);
        engine::Scene* played = run.build(runScene);
        // ASSERT leaves this function, so the remaining runs are not played. The missing names
        // below use EXPECT instead, which lets the later runs go on and report theirs.
        ASSERT_NE(played, nullptr) << "the run could not make its scene";
        // Scenes from inScene() are already running. Only a scene made by the run itself has to be
        // put in place.
        if (played != runScene) engine::Director::getInstance()->replaceScene(played);
        engine::Director::getInstance()->stepFrames(run.frames);
        EXPECT_EQ(ContentCheck::missing(), "");
    }
}

TEST_F(ContentCheck, EveryContentRunFindsAllTheContentItAsksFor) {
    expectRunsFindTheirContent(contentRuns());
}

TEST_F(ContentCheck, EveryGameRunFindsAllTheContentItAsksFor) {
    expectRunsFindTheirContent(gameRuns());
}

TEST_F(ContentCheck, AnAbsentNameIsReportedAsMissing) {
    // The check above can only pass for the right reason if a miss is seen at all.
    scene->addChild(engine::Sprite::createWithSpriteFrameName("no-such-frame.png"));
    scene->addChild(engine::AnimationFile::createNode("no_such_file.csb"));
    VeskoLibrary::LocalLanguage::localizedString("NoSuchKey");
    // The exact text also shows that these three calls are the only misses, so the fixture's own
    // scene and set-up add none.
    EXPECT_EQ(missing(), "sprite frame no-such-frame.png\nanimation file no_such_file.csb\nstring key NoSuchKey\n");
}

// The keys the game looks up, with the printf conversions the code fills into the format keys.
const std::map<std::string, std::string>& requiredKeys() {
    // Maps each key to the conversion letters its text must hold, in order. An empty value means
    // that the text may hold no placeholder at all, not that it goes unchecked.
    static const std::map<std::string, std::string> keys = [] {
        std::map<std::string, std::string> k;
        for (const char* plain : {"Loading",
                                  "StartGame",
                                  "LoadFailed",
                                  "NoNetworkTitle",
                                  "NoNetworkIntro",
                                  "NoNetworkRetry",
                                  "LevelTarget",
                                  "LevelProps",
                                  "StartGameVideoTips",
                                  "NeedRefresh",
                                  "CannotRefreshOver",
                                  "LevelSelect",
                                  "VideoNotReady",
                                  "Cash",
                                  "MoneyUnit",
                                  "InviteRewards",
                                  "SpinPhone",
                                  "UseProps",
                                  "PropsVideoTips",
                                  "CourseContinue",
                                  "CourseContinueSpace",
                                  "SettingTitle",
                                  "Music",
                                  "Sound",
                                  "GameHongBao",
                                  "InviteHongBao",
                                  "Logout",
                                  "LogoutTitle",
                                  "LogoutConfrim",
                                  "LogoutCancel",
                                  "SpinTitle",
                                  "ExchangePhone",
                                  "ExchangeAddress",
                                  "Spin",
                                  "SpinLaterTips",
                                  "SpinFull",
                                  "SpinLackOf",
                                  "SpinVideoTips",
                                  "SpinError",
                                  "HongBaoVideoTips",
                                  "CanCash",
                                  "GetHongBao",
                                  "PassHongBaoTitle",
                                  "BigHongBao",
                                  "PassHongBaoOpenTitle",
                                  "InviteShareSlogan",
                                  "PassHongBaoOpenBtn",
                                  "HongBaoUpdateTips",
                                  "InGameHongBaoTitle",
                                  "InGameHongBaoCurrent",
                                  "InGameHongBaoGet",
                                  "InGameHongBaoGiveUp",
                                  "HongBaoUpdateTitle",
                                  "HongBaoUpdateBtn",
                                  "Confirm",
                                  "Cancel",
                                  "Record",
                                  "NowMoney",
                                  "CashBtn",
                                  "UpdateHBBtn",
                                  "LackOfMoney",
                                  "NoCashRecord",
                                  "CashIntro",
                                  "InviteCashIptTips",
                                  "InviteCashOK",
                                  "InviteCashDid",
                                  "InviteCashLack",
                                  "InviteCashTitle",
                                  "InviteCashMsg",
                                  "InviteCashConfirm",
                                  "InviteHongBaoTitle",
                                  "UnActive",
                                  "UnActiveTips",
                                  "InviteTitle",
                                  "Invite",
                                  "InviteTotalHongbao",
                                  "InviteCashTips",
                                  "InviteCashStatus",
                                  "InviteRecord",
                                  "WeChat",
                                  "WeChatTimeline",
                                  "ReviveTitle",
                                  "ReviveMsg",
                                  "ReviveConfrim",
                                  "ReviveCancel",
                                  "ReviveVideoTips",
                                  "LoginBtn",
                                  "LoginClose",
                                  "Logining",
                                  "LoginFailed",
                                  "LoginCancel",
                                  "RateTitle",
                                  "RateBtn",
                                  "RateTips"})
            k[plain] = "";
        // Each prop needs two texts: "Anchor" asks for PropsAnchor and PropsAnchorIntro.
        for (const char* prop :
             {"Anchor", "Net", "Magic", "Force", "Shuffle", "AddStep", "Double", "Defibrillator", "Sonar", "Depressant",
              "Torch", "Hammer", "Incubator", "Shovel", "Somnifacient", "Spongia", "Psychedelic", "Sucker", "Weeder"}) {
            k[std::string("Props") + prop] = "";
            k[std::string("Props") + prop + "Intro"] = "";
        }
        // Both ends are included: SpinItem_0 to SpinItem_5. The notification bodies below count
        // from 1 instead of 0.
        for (int n = 0; n <= 5; ++n) k["SpinItem_" + std::to_string(n)] = "";
        for (int n = 0; n <= 2; ++n) k["InviteCashItem_" + std::to_string(n)] = "";
        for (int n = 1; n <= 3; ++n) k["LocalNotificationAlertBody_" + std::to_string(n)] = "";
        // The introduction of new pieces: "Course_Element_%d_%d" with the kind and the status shown.
        for (int kind : {1,  2,  3,  4,  5,  6,  11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                         23, 24, 26, 27, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39, 40, 41, 42})
            k["Course_Element_" + std::to_string(kind) + "_0"] = "";
        // Pieces introduced with a status other than 0; "7_5" becomes Course_Element_7_5.
        for (const char* variant : {"7_5", "8_6", "13_2", "13_5"}) k[std::string("Course_Element_") + variant] = "";
        // Only the letter is compared, so "%.2f" satisfies "f", while "%d" does not satisfy "u".
        // The list type is spelled out because it cannot be deduced from nested braces.
        for (auto [key, conversion] :
             std::initializer_list<std::pair<const char*, const char*>>{{"LevelIdx", "d"},
                                                                        {"Steps", "d"},
                                                                        {"SpinIntro", "d"},
                                                                        {"InviteBtnWithNum", "d"},
                                                                        {"InviteNum", "d"},
                                                                        {"HongBaoUpdateConfirm", "d"},
                                                                        {"LoginTitle", "d"},
                                                                        {"BigHongBaoDist1", "u"},
                                                                        {"BigHongBaoDist2", "u"},
                                                                        {"MoneyWithUnit", "f"},
                                                                        {"CashMoneyWithUnit", "f"},
                                                                        {"PassHongBaoOpenMoney", "f"},
                                                                        {"CashLackOf", "f"}})
            k[key] = conversion;
        return k;
    }();
    return keys;
}

// The conversion letters of a text's printf placeholders, in order ("%.2f %d" gives "fd").
std::string conversionsOf(const std::string& text) {
    std::string out;
    // Flags, width, precision and one "l" are passed over, and group 2 holds the letter. A blank
    // counts as a flag, as it does in printf, so "5% discount" yields "d"; a percent sign meant as
    // text has to be doubled.
    static const std::regex placeholder("%[-+ #0]*[0-9]*(\\.[0-9]+)?l?([a-zA-Z%])");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        if ((*it)[2] != "%") out += (*it)[2].str();
    return out;
}

TEST_F(ContentCheck, BothStringTablesHoldEveryKeyWithThePlaceholdersTheCodeFillsIn) {
    for (const char* language : {"en", "zh"}) {
        const engine::ValueMap table = stringTable(language);
        for (const auto& [key, conversions] : requiredKeys()) {
            SCOPED_TRACE(std::string(language) + " " + key);
            auto it = table.find(key);
            // ASSERT, because the next lines read through the iterator. The first absent key
            // therefore ends the test.
            ASSERT_NE(it, table.end());
            EXPECT_NE(it->second.asString(), "");
            // Letters are compared in order, so a translation that swaps two placeholders of
            // different types fails, as the arguments are passed by position.
            EXPECT_EQ(conversionsOf(it->second.asString()), conversions);
        }
    }
    // Status words of the withdrawal state come from the server; the usual ones have a text.
    EXPECT_EQ(stringTable("en").count("InviteCashStatus_0"), 1u);
}

TEST_F(ContentCheck, TheTwoTablesHaveTheSameKeysAndDifferentTexts) {
    const engine::ValueMap en = stringTable("en"), zh = stringTable("zh");
    // Equal sizes, together with each English key being found in the Chinese table below, mean
    // that the two key sets are the same.
    ASSERT_EQ(en.size(), zh.size());
    int translated = 0;
    for (const auto& [key, text] : en) {
        auto it = zh.find(key);
        ASSERT_NE(it, zh.end()) << key;
        EXPECT_EQ(conversionsOf(text.asString()), conversionsOf(it->second.asString())) << key;
        // Adds 1 for a text that differs. Some may rightly be equal, so the test asks for more
        // than half: with 101 keys, at least 51.
        translated += text.asString() != it->second.asString();
    }
    EXPECT_GT(translated, int(en.size()) / 2) << "the Chinese table mostly repeats the English one";
}

TEST_F(ContentCheck, EveryFontDrawsEveryCharacterOfBothTables) {
    std::set<char32_t> needed;
    for (const char* language : {"en", "zh"})
        for (const auto& [key, text] : stringTable(language)) {
            // The label is used only to turn the text into code points; which font it names does
            // not matter for the set being gathered.
            engine::Label* label = engine::Label::createWithBMFont("word1.fnt", text.asString());
            for (char32_t c : label->getCodePoints())
                if (c != U'\n') needed.insert(c);
        }
    // Characters that are required whatever the tables hold. The literal is wrapped in a string
    // because looping over the bare array would also take in its closing zero, which would then be
    // demanded of every font.
    for (char32_t c : std::u32string(U"0123456789.,:/-+%×")) needed.insert(c);
    // One character from each language as a probe. With an unread table the set would be almost
    // empty, and the fonts would pass without being tested.
    ASSERT_TRUE(needed.count(U'关') && needed.count(U'L')) << "the two tables were not read";
    for (const std::string& font : contentIndex()["font"]) {
        // ASSERT, since the font is read through this pointer right after. Characters are then
        // gathered per font, so one failure lists all that a font lacks.
        std::shared_ptr<const engine::BMFont> bm = engine::BMFont::load(font);
        ASSERT_TRUE(bm) << font;
        std::string lacking;
        for (char32_t c : needed)
            if (!bm->findChar(c)) lacking += " U+" + std::to_string(unsigned(c));
        EXPECT_EQ(lacking, "") << font;
        // Finding a character only shows that the font describes it; the page is the picture it is
        // drawn from and must be there too.
        for (std::size_t page = 0; page < bm->pages.size(); ++page)
            EXPECT_TRUE(bm->pages[page]) << font << " page " << page;
    }
}

TEST_F(ContentCheck, AnimationFilesHaveTheNamedNodesAndFrameRangesTheGamePlays) {
    struct Need {
        const char* file;
        // Frame numbers start at 0, so a range up to frame 60 needs 61 frames, and a play from
        // frame 40 with 42 frames still has 40 and 41 to show.
        int frames;         // the timeline must hold at least this many frames
        const char* child;  // a node the game looks up by name, or ""
    };
    // Loops over 0..60 (electrified fish, venom), 0..20 then 20..60 (butterfly), plays from frame 40 (puffer,
    // coral seed) and from frame 60 (venom removal) to the end; the shark's eating and the jellyfish show a
    // picture in a named node; the armed prop mark is found by its name.
    const Need needs[] = {{"npc_eel3.csb", 61, ""},
                          {"npc_octopus3.csb", 62, ""},
                          {"npc_bf3.csb", 61, ""},
                          {"npc_puffer1.csb", 42, ""},
                          {"npc_coral.csb", 42, ""},
                          {"npc_shark3.csb", 2, "Sprite_6"},
                          {"npc_jellyfish3.csb", 2, "Sprite_3"},
                          {"props_use1.csb", 2, "PropsUseMark"}};
    for (const Need& need : needs) {
        SCOPED_TRACE(need.file);
        engine::AnimationNode* node = engine::AnimationFile::createNode(need.file);
        scene->addChild(node);
        // ASSERT, because the timeline is used next and a file that did not load has nothing to
        // measure.
        ASSERT_TRUE(node->isLoaded());
        EXPECT_GE(node->getTimeline()->getDuration(), need.frames);
        if (need.child[0] != '\0') {
            // Searches the node itself and then its children, depth first, and stops at the first
            // match. It is a std::function because the lambda calls itself by name, which an auto
            // variable would not allow.
            std::function<bool(engine::Node*)> has = [&](engine::Node* n) {
                if (n->getName() == need.child) return true;
                for (engine::Node* c : n->getChildren())
                    if (has(c)) return true;
                return false;
            };
            EXPECT_TRUE(has(node)) << "no node named " << need.child;
        }
    }
    // A named child that shows a picture is a sprite the game can give another frame.
    engine::AnimationNode* shark = engine::AnimationFile::createNode("npc_shark3.csb");
    // The cast gives null both when there is no such child and when it is not a sprite, so this
    // one check covers the two cases.
    EXPECT_NE(dynamic_cast<engine::Sprite*>(shark->getChildByName("Sprite_6")), nullptr);
}

// Quoted names of content files in the game's sources, outside comments.
std::vector<std::string> quotedContentNames() {
    // Group 1 is the whole name without its quotes. A name holding a backslash is not matched, and
    // a bare "` .png`" is, which the caller passes over. Sounds are not covered, as none of these
    // extensions is theirs.
    static const std::regex quoted("\"([^\"\\\\]*\\.(png|jpg|csb|fnt|plist))\"");
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(PEBBLIX_SOURCE_DIR) + "/src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::string line;
        // Kept from line to line, since a block comment may span several, and started anew for
        // each file.
        bool inBlock = false;
        while (std::getline(in, line)) {
            std::string code;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (inBlock) {
                    // The extra step together with the loop's own passes over both characters of
                    // the mark, so the slash that closes a comment is not read as the start of
                    // another.
                    if (line.compare(i, 2, "*/") == 0) inBlock = false, ++i;
                } else if (line.compare(i, 2, "/*") == 0) {
                    inBlock = true, ++i;
                } else if (line.compare(i, 2, "//") == 0) {
                    break;
                } else {
                    code.push_back(line[i]);
                }
            }
            // The iterator refers into `code`, which is why the stripped line is a named string
            // that lives through the loop. A name quoted in several places is returned once for
            // each.
            for (auto it = std::sregex_iterator(code.begin(), code.end(), quoted); it != std::sregex_iterator(); ++it)
                names.push_back((*it)[1].str());
        }
    }
    return names;
}

TEST_F(ContentCheck, EveryContentNameQuotedInTheSourcesIsShipped) {
    std::set<std::string> shipped;
    // These names are kept as the index lists them. Pictures are listed with a path and are
    // reduced to their file name below, which is how the sources are matched against them.
    for (const char* kind : {"frame", "anim", "particle", "font"})
        for (const std::string& name : contentIndex()[kind]) shipped.insert(name);
    for (const std::string& path : contentIndex()["file"]) shipped.insert(fileName(path));
    // Written by the game or its runner, not read: the share picture, the runner's screenshot,
    // the browser page's software-drawn picture for its test.
    const std::set<std::string> written = {"share.png", "screenshot.png", "software-frame.png"};
    std::vector<std::string> names = quotedContentNames();
    // Guards against a wrong source folder or pattern, with which the loop below would check
    // nothing and pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        // Reading the first character is sound because the pattern asks for at least an extension,
        // so no name is empty.
        if (name[0] == '.' || written.count(fileName(name))) continue;  // a bare extension, or an output
        if (name[0] == '-' || name[0] == '_') {
            // The end of a name put together in code ("game_" + letter + "-l1.png").
            bool ends = false;
            // The shipped name must be longer than the ending: "_a.png" alone does not count as
            // something put together with "_a.png".
            for (const std::string& s : shipped) ends = ends || (s.size() > name.size() && s.ends_with(name));
            EXPECT_TRUE(ends) << "no shipped name ends in " << name;
        } else if (name.find('%') != std::string::npos) {
            // A format: some shipped name must fit it ("%s_%d.png", "game-map-ice%d.png", ...).
            std::string pattern;
            // Turns the format into a regular expression: "%s_%d.png" becomes ".+_[0-9]+\.png". A
            // conversion is read as the percent sign and one character after it, "d" standing for
            // digits and the rest for any text that is not empty.
            for (std::size_t i = 0; i < name.size(); ++i) {
                if (name[i] == '%' && i + 1 < name.size()) {
                    pattern += name[i + 1] == 'd' ? "[0-9]+" : ".+";
                    ++i;
                } else if (std::string(".+*?()[]{}|^$\\").find(name[i]) != std::string::npos) {
                    // Characters with a meaning in a regular expression are escaped, so the dot
                    // before "png" matches only a dot.
                    pattern += std::string("\\") + name[i];
                } else {
                    pattern += name[i];
                }
            }
            const std::regex re(pattern);
            bool fits = false;
            // The whole name has to fit, not a part of it: "game-map-ice%d.png" accepts
            // "game-map-ice3.png" but not "my-game-map-ice3.png".
            for (const std::string& s : shipped) fits = fits || std::regex_match(s, re);
            EXPECT_TRUE(fits) << "nothing shipped fits " << name;
        } else if (!shipped.count(fileName(name))) {
            // A name the index does not list under these kinds still passes if the engine's file
            // lookup finds it, which is why this test needs the fixture's set-up.
            EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(name)) << name << " is not shipped";
        }
    }
}

}  // namespace
