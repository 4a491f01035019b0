#include "engine/actions/Action.h"

#include <cstdlib>

namespace engine {

namespace {

// Sizes are rounded up to a multiple of kGrain; blocks of up to kClasses
// grains are kept, at most kKept of each size. The lists are plain data, so
// a thread that ends leaves them to the process. The address sanitizer sees
// every action come and go.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 24;
constexpr std::size_t kKept = 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    FreeBlock* first[kClasses];
    std::size_t count[kClasses];
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

thread_local FreeLists freeLists{};

std::size_t sizeClass(std::size_t size) { return (size + kGrain - 1) / kGrain; }

void* take(std::size_t size) noexcept {
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses) return std::malloc(size);
    if (FreeBlock* block = freeLists.first[c]) {
        freeLists.first[c] = block->next;
        --freeLists.count[c];
        return block;
    }
    return std::malloc(c * kGrain);
}

}  // namespace

void* Action::takeBlock(std::size_t size) noexcept { return take(size); }

void Action::giveBlock(void* block, std::size_t size) noexcept { operator delete(block, size); }

void* Action::operator new(std::size_t size) {
    if (void* block = take(size)) return block;
    throw std::bad_alloc();
}

void* Action::operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }

void Action::operator delete(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses || freeLists.count[c] >= kKept) {
        std::free(block);
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = freeLists.first[c];
    freeLists.first[c] = freed;
    ++freeLists.count[c];
}

void Action::operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

void Action::startWithTarget(Node* target) { _target = target; }

void Action::stop() { _target = nullptr; }

}  // namespace engine
