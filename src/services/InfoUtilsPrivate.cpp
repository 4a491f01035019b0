#include "services/InfoUtilsPrivate.h"

#include "engine/platform/FileUtils.h"
#include "services/CommonUtilsPrivate.h"

namespace VeskoLibrary {

namespace {

InfoUtilsPrivate* gInstance = nullptr;

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

InfoUtilsPrivate::InfoUtilsPrivate() { _files.max_load_factor(1.0f); }

InfoUtilsPrivate* InfoUtilsPrivate::getInstance() {
    if (gInstance == nullptr) {
        gInstance = new InfoUtilsPrivate();
    }
    return gInstance;
}

void InfoUtilsPrivate::destroyInstance() {
    delete gInstance;
    gInstance = nullptr;
}

InfoUtilsPrivate::Info& InfoUtilsPrivate::getInfo(const char* file) {
    const std::string fileName = orEmpty(file);
    auto found = _files.find(fileName);
    if (found != _files.end()) {
        return found->second;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string folder = files->getWritablePath();
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
    Info info;
    info.name = "VeskoGame" + fileName;
    info.fullPath = folder + info.name + ".plist";
    // A missing or unparsable file gives an empty dictionary.
    info.dictionary = files->getValueMapFromFile(info.fullPath);
    return _files.emplace(fileName, std::move(info)).first->second;
}

bool InfoUtilsPrivate::write(const Info& info) {
    return engine::FileUtils::getInstance()->writeValueMapToFile(info.dictionary, info.fullPath);
}

engine::Value InfoUtilsPrivate::valueForKey(const char* file, const char* key) {
    const Info& info = getInfo(file);
    auto found = info.dictionary.find(orEmpty(key));
    return found != info.dictionary.end() ? found->second : engine::Value::Null;
}

bool InfoUtilsPrivate::setValueForKey(const char* file, const char* key, const engine::Value& value) {
    Info& info = getInfo(file);
    info.dictionary[orEmpty(key)] = value;
    return write(info);
}

std::string InfoUtilsPrivate::stringForKey(const char* file, const char* key) {
    const engine::Value value = valueForKey(file, key);
    if (value.isNull()) {
        return {};
    }
    const std::string text = value.asString();
    if (text.empty()) {
        return {};
    }
    return CommonUtilsPrivate::decrypt(text.c_str());
}

bool InfoUtilsPrivate::setStringForKey(const char* file, const char* key, const char* text) {
    return setValueForKey(file, key, engine::Value(CommonUtilsPrivate::encrypt(text)));
}

bool InfoUtilsPrivate::clearFile(const char* file) {
    Info& info = getInfo(file);
    info.dictionary.clear();
    return write(info);
}

}  // namespace VeskoLibrary
