// The level reader from map text: the map reader, the property parsing and the
// whole board set-up of the level scene.
#include "FuzzSupport.h"
#include "board/GameUtils.h"
#include "services/CommonUtilsPrivate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::setUpGame();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The game cuts a level's text at its first zero byte.
    text.resize(std::char_traits<char>::length(text.c_str()));
    std::string fault;
    if (engine::TMXTiledMap* map = GameScene::levelMapFromText(text, fault)) GameUtils::settleFault(map);
    fuzzsupport::playLevelFile(VeskoLibrary::CommonUtilsPrivate::encryptBinFileContents(text));
    return 0;
}
