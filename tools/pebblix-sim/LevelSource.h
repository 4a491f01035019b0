// Turning a LEVEL argument into a level index the game can load: a level
// number of the shipped content, or a map file that is put in front of the
// shipped content as level_1.tmx.bin (index 0).
#pragma once

#include <string>

class LevelSource {
public:
    LevelSource() = default;
    ~LevelSource();
    LevelSource(const LevelSource&) = delete;
    LevelSource& operator=(const LevelSource&) = delete;

    // Call after the headless set-up (it adds a search path). False with a
    // message when the argument names no readable level.
    bool prepare(const std::string& argument, std::string& error);
    // After prepare: false with the reason when the map cannot be read as a
    // board, or when its random pieces could never let the board settle.
    bool checkPlayable(std::string& error) const;
    // A fault of the game's level reading (GameScene::setUpFault) as the user
    // should read it: on the level as given, not on the file made of it.
    std::string describeFault(std::string fault) const;
    int index() const { return _index; }
    const std::string& description() const { return _description; }

private:
    int _index = -1;
    std::string _description;
    std::string _tempDir;
};

// Reads a whole file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string& out);
// Writes beside the target and renames over it.
bool writeFileAtomically(const std::string& path, const std::string& data);
// The bytes of an encrypted level file for a map text (zero-padded blocks).
std::string encryptLevelText(const std::string& text);
// The map text of an encrypted level file; empty when it is not whole blocks.
std::string decryptLevelBytes(const std::string& bytes);
// The text is an XML document whose root element is a <map>.
bool looksLikeMap(const std::string& text);
bool endsWith(const std::string& text, const std::string& suffix);
