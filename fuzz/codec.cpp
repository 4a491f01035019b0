// Base64 and gzip: decoding anything stays in bounds, and encoding then
// decoding gives the bytes back.
#include <cstdlib>
#include <string>
#include <vector>

#include "services/CommonUtilsPrivate.h"

using VeskoLibrary::CommonUtilsPrivate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string decoded;
    CommonUtilsPrivate::base64Decode(input.c_str(), decoded);
    const std::string encoded = CommonUtilsPrivate::base64Encode(data, size);
    // The empty text is no Base64 here.
    if (size > 0 && (!CommonUtilsPrivate::base64Decode(encoded.c_str(), decoded) || decoded != input)) std::abort();

    // Anything as gzip data, into a buffer of a size the input chooses.
    std::vector<unsigned char> out(size > 0 ? data[0] * 64u + 1 : 1);
    unsigned long outLength = out.size();
    CommonUtilsPrivate::gzUnCompress(data, size, out.data(), &outLength);
    if (outLength > out.size()) std::abort();

    if (size > 0) {
        std::vector<unsigned char> packed(size + size / 10 + 64);
        unsigned long packedLength = packed.size();
        if (CommonUtilsPrivate::gzCompress(data, size, packed.data(), &packedLength) != 0) std::abort();
        std::vector<unsigned char> unpacked(size);
        unsigned long unpackedLength = unpacked.size();
        if (CommonUtilsPrivate::gzUnCompress(packed.data(), packedLength, unpacked.data(), &unpackedLength) != 0 ||
            unpackedLength != size || std::string(unpacked.begin(), unpacked.end()) != input)
            std::abort();
    }
    return 0;
}
