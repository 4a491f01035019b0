// gzip compression and decompression of byte buffers through zlib.
#include <limits>

#include <zlib.h>

#include "services/CommonUtilsPrivate.h"

namespace VeskoLibrary {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // 32 KiB window, gzip framing
constexpr int kMemoryLevel = 8;

}  // namespace

int CommonUtilsPrivate::gzCompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                                   unsigned long* outputLength) {
    if (input == nullptr || inputLength == 0) {
        return -1;
    }
    // zlib counts a single pass in 32-bit fields, and the left-over count is an int.
    if (output == nullptr || outputLength == nullptr ||
        inputLength > static_cast<unsigned long>(std::numeric_limits<int>::max()) ||
        *outputLength > std::numeric_limits<uInt>::max()) {
        return -1;
    }

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        return -1;
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputLength);
    stream.next_out = output;
    stream.avail_out = static_cast<uInt>(*outputLength);

    while (stream.avail_in != 0 && stream.total_out < *outputLength) {
        if (deflate(&stream, Z_NO_FLUSH) != Z_OK) {
            deflateEnd(&stream);
            return -1;
        }
    }
    if (stream.avail_in != 0) {
        const int leftOver = static_cast<int>(stream.avail_in);
        deflateEnd(&stream);
        return leftOver;
    }

    int result = Z_OK;
    while ((result = deflate(&stream, Z_FINISH)) == Z_OK) {
    }
    if (result != Z_STREAM_END) {
        deflateEnd(&stream);
        return -1;
    }
    if (deflateEnd(&stream) != Z_OK) {
        return -1;
    }
    *outputLength = stream.total_out;
    return 0;
}

int CommonUtilsPrivate::gzUnCompress(const unsigned char* input, unsigned long inputLength, unsigned char* output,
                                     unsigned long* outputLength) {
    if (input == nullptr || output == nullptr || outputLength == nullptr) {
        return -1;
    }
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        return -1;
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.next_out = output;

    bool ended = false;
    // One byte of input and one byte of room at a time, so the stream never
    // reads or writes past either buffer.
    while (stream.total_out < *outputLength && stream.total_in < inputLength) {
        stream.avail_in = 1;
        stream.avail_out = 1;
        // A data error is final: an inflate stream that has seen damaged data
        // stays in its error state, so nothing fed after it could succeed.
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (result != Z_OK) {
            inflateEnd(&stream);
            return -1;
        }
    }
    const uLong produced = stream.total_out;
    if (inflateEnd(&stream) != Z_OK) {
        return -1;
    }
    // All input used up without reaching the end of the stream: the data is cut
    // short, and what was produced is not the whole content.
    if (!ended && produced < *outputLength) {
        return -1;
    }
    *outputLength = produced;
    return 0;
}

}  // namespace VeskoLibrary
