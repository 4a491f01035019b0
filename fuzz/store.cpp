// The store reader: a store file as found on disk is loaded, written back with
// one more value, and loaded again, which must give what was written.
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "services/InfoUtilsPrivate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::setUpGame();
    using VeskoLibrary::InfoUtilsPrivate;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string folder = files->getWritablePath();
    // Each run starts from this file alone: no backup, nothing set aside.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    files->createDirectory(folder);
    files->writeStringToFile(std::string_view(reinterpret_cast<const char*>(data), size), folder + "VeskoGameBase.plist");

    InfoUtilsPrivate::destroyInstance();
    InfoUtilsPrivate* store = InfoUtilsPrivate::getInstance();
    for (const auto& [key, value] : store->getInfo("Base").dictionary) store->stringForKey("Base", key.c_str());
    if (!store->setStringForKey("Base", "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C", "615")) std::abort();
    const engine::ValueMap written = store->getInfo("Base").dictionary;

    InfoUtilsPrivate::destroyInstance();
    if (InfoUtilsPrivate::getInstance()->getInfo("Base").dictionary != written) std::abort();
    if (InfoUtilsPrivate::getInstance()->stringForKey("Base", "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C") != "615")
        std::abort();
    InfoUtilsPrivate::destroyInstance();
    return 0;
}
