// The file singleton's content root and search paths as they were when the
// object was made, put back when it goes, so that a test can point them
// wherever it likes.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace testsupport {

class SavedFileSettings {
public:
    SavedFileSettings()
        : _root(engine::FileUtils::getInstance()->getContentRoot()),
          _searchPaths(engine::FileUtils::getInstance()->getSearchPaths()) {}
    ~SavedFileSettings() {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setContentRoot(_root);
        files->setSearchPaths(_searchPaths);
    }
    SavedFileSettings(const SavedFileSettings&) = delete;
    SavedFileSettings& operator=(const SavedFileSettings&) = delete;

private:
    std::string _root;
    std::vector<std::string> _searchPaths;
};

}  // namespace testsupport
