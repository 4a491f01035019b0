// The level reader from the bytes of an encrypted level file.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzsupport::setUpGame();
    fuzzsupport::playLevelFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
