// Small level maps for board tests: a compact grid turned into TMX text with
// the shared tileset's "Type" strings, installed as an encrypted level file
// that the game finds in front of the shipped content.
//
// Grid rows are written top row first; cells are separated by blanks; a cell
// is "." (a hole) or "+"-joined Type strings, for example "IceBlock_5+SadFish".
// "*" stands for "Random". A Channel_In / Channel_Out cell takes its group
// after a colon: "Channel_In:2".
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Director.h"
#include "services/CommonUtilsPrivate.h"
#include "sim/Headless.h"

namespace board_test {

// Tile ids of the shared tileset, in its order (gid = position + 1).
inline const std::vector<std::string>& tileTypes() {
    static const std::vector<std::string> types = {
        "Random", "FishRed", "FishGreen", "FishBlue", "FishYellow", "FishPurple", "FishWhite", "SadFish",
        "ColorfulFish", "Hedgehog_0", "Hedgehog_1", "Hedgehog_2", "Shark", "IceBlock_5", "IceBlock_4",
        "IceBlock_3", "IceBlock_2", "IceBlock_1", "IceBlock_0", "SnowBlock", "HermitCrab_0", "HermitCrab_1",
        "HermitCrab_2", "ElectricEel", "ElectricEelHouse", "Shell", "CoralSeed", "Coral", "TortoiseEgg_0",
        "TortoiseEgg_1", "Numismatics", "Snail", "SnailWay", "SnailWayBegin", "SnailWayEnd", "SeaGrass",
        "SeaGrassStackUp", "SeaGrassStackRight", "SeaGrassStackDown", "SeaGrassStackLeft", "FireStack", "Dolphin",
        "Butterfly", "BlackPearl", "BlackPearlCollector", "BlackPearlCreator", "Venom", "Octopus", "Conveyor_Up",
        "Conveyor_Right", "Conveyor_Down", "Conveyor_Left", "ConveyorEnd_Up", "ConveyorEnd_Right",
        "ConveyorEnd_Down", "ConveyorEnd_Left", "Channel_In", "Channel_Out", "DoorClose", "DoorOpen", "Jellyfish",
        "JellyfishPink", "JellyfishColor", "Line_Top", "Line_Right", "Line_Bottom", "Line_Left",
        // Not in the shared tileset: a tile whose Type the game does not know.
        "NoSuchThing"};
    return types;
}

inline int gidOf(const std::string& type) {
    const auto& types = tileTypes();
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (types[i] == type) return static_cast<int>(i) + 1;
    }
    std::abort();  // a typo in a test fixture
}

struct LevelMap {
    std::map<std::string, std::string> properties;
    std::vector<std::string> grid;  // top row first
    // Objects placed by raw Tiled coordinates (top-left origin, tile objects).
    struct Object {
        std::string type;
        double x = 0;
        double y = 0;
        int group = -1;
    };
    std::vector<Object> objects;

    int width() const {
        if (grid.empty()) return 0;
        std::istringstream in(grid.front());
        int count = 0;
        std::string cell;
        while (in >> cell) ++count;
        return count;
    }
    int height() const { return static_cast<int>(grid.size()); }

    // An object on cell (row from the bottom, col); row -1 and row height lie outside.
    void place(const std::string& type, int row, int col, int group = -1) {
        objects.push_back({type, col * 120.0, (height() - row) * 120.0, group});
    }

    std::string toTmx() const {
        std::ostringstream out;
        const int w = width();
        const int h = height();
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            << "<map version=\"1.10\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" << w
            << "\" height=\"" << h << "\" tilewidth=\"120\" tileheight=\"120\" infinite=\"0\">\n <properties>\n";
        for (const auto& [name, value] : properties) {
            out << "  <property name=\"" << name << "\" value=\"" << value << "\"/>\n";
        }
        out << " </properties>\n <tileset firstgid=\"1\" name=\"test\" tilewidth=\"120\" tileheight=\"120\" tilecount=\""
            << tileTypes().size() << "\" columns=\"10\">\n";
        for (std::size_t i = 0; i < tileTypes().size(); ++i) {
            out << "  <tile id=\"" << i << "\"><properties><property name=\"Type\" value=\"" << tileTypes()[i]
                << "\"/></properties></tile>\n";
        }
        out << " </tileset>\n <objectgroup id=\"1\" name=\"Elements\">\n";
        int id = 1;
        const auto writeObject = [&](const std::string& type, double x, double y, int group) {
            out << "  <object id=\"" << id++ << "\" gid=\"" << gidOf(type) << "\" x=\"" << x << "\" y=\"" << y
                << "\" width=\"120\" height=\"120\"";
            if (group >= 0) {
                out << "><properties><property name=\"Group\" type=\"int\" value=\"" << group
                    << "\"/></properties></object>\n";
            } else {
                out << "/>\n";
            }
        };
        for (int line = 0; line < h; ++line) {
            std::istringstream in(grid[line]);
            std::string cell;
            for (int col = 0; in >> cell; ++col) {
                if (cell == ".") continue;
                std::istringstream parts(cell);
                std::string part;
                while (std::getline(parts, part, '+')) {
                    int group = -1;
                    if (auto colon = part.find(':'); colon != std::string::npos) {
                        group = std::atoi(part.c_str() + colon + 1);
                        part.resize(colon);
                    }
                    if (part == "*") part = "Random";
                    writeObject(part, col * 120.0, (line + 1) * 120.0, group);
                }
            }
        }
        for (const Object& object : objects) writeObject(object.type, object.x, object.y, object.group);
        out << " </objectgroup>\n</map>\n";
        return out.str();
    }
};

// The bytes of an encrypted level file holding this text.
inline std::string encryptLevel(const std::string& text) {
    std::string data = text;
    data.resize((data.size() + 15) / 16 * 16, '\0');
    VeskoLibrary::CommonUtilsPrivate::aesEncrypt(reinterpret_cast<unsigned char*>(data.data()),
                                                 static_cast<int>(data.size()));
    return data;
}

// A headless engine with a fresh writable folder and a folder of test levels in
// front of the search paths.
class Sandbox {
public:
    explicit Sandbox(uint32_t seed = 12345) {
        char pattern[] = "/tmp/pebblix-board-XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/levels");
        std::filesystem::create_directories(root_ + "/writable");
        Headless::Options options;
        options.writablePath = root_ + "/writable/";
        options.seed = seed;
        Headless::setUp(options);
        engine::FileUtils::getInstance()->addSearchPath(root_ + "/levels/", true);
    }
    ~Sandbox() {
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance().clear();
        engine::FileUtils::getInstance()->setWritablePath("");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Installs the text as level number `number` (index number - 1).
    void installText(int number, const std::string& text) const {
        const std::string bytes = encryptLevel(text);
        engine::FileUtils::getInstance()->writeStringToFile(
            bytes, root_ + "/levels/level_" + std::to_string(number) + ".tmx.bin");
    }
    void install(int number, const LevelMap& map) const { installText(number, map.toTmx()); }
    void installRaw(int number, const std::string& bytes) const {
        engine::FileUtils::getInstance()->writeStringToFile(
            bytes, root_ + "/levels/level_" + std::to_string(number) + ".tmx.bin");
    }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Runs a scene that was just started until its target panel and the level's
// special prop are done: the introduction of new kinds, if any, shows next.
inline void runUntilIntroduction(GameScene* scene) {
    engine::Director* director = engine::Director::getInstance();
    director->step(1.f / 60.f);
    for (int frame = 0; frame < 600 && (scene->hud.targetPanel != nullptr || scene->props.specialPropsLayer != nullptr);
         ++frame)
        director->step(1.f / 60.f);
}

// The whole start sequence: as above, then a touch in the screen's corner
// dismisses the introduction. Returns when the board takes touches.
inline void passStartSequence(GameScene* scene) {
    runUntilIntroduction(scene);
    if (scene->introductionLayer != nullptr) {
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->handleTouchBegin(5.f, 5.f);
        events->handleTouchEnd(5.f, 5.f);
    }
}

}  // namespace board_test
