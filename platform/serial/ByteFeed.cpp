/*
 * Passes bytes from a writing thread to a reading one through a single atomic word that carries
 * both the published count and the closed bit, so the reader sees the two together.
 */
#include "platform/serial/ByteFeed.h"

#include <algorithm>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace rt {

// mmap refuses a length of zero, so an empty feed still maps one byte while capacity_ stays 0.
ByteFeed::ByteFeed(std::size_t capacity) : capacity_(capacity), mapped_(std::max<std::size_t>(capacity, 1)) {
    void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (at == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(at);
}

ByteFeed::~ByteFeed() { munmap(data_, mapped_); }

void ByteFeed::publish(std::size_t filled) {
    state_.store(std::uint64_t(filled) << 1, std::memory_order_release);
    state_.notify_one();
}

// The plain fields are set before the release store, so a reader that sees the low bit also sees
// them.
void ByteFeed::close(std::string error, std::size_t length) noexcept {
    error_ = std::move(error);
    length_ = length;
    state_.store(state_.load(std::memory_order_relaxed) | 1, std::memory_order_release);
    state_.notify_one();
}

std::size_t ByteFeed::waitFor(std::size_t need) const {
    for (;;) {
        const std::uint64_t seen = state_.load(std::memory_order_acquire);
        if ((seen >> 1) >= need || (seen & 1)) return std::size_t(seen >> 1);
        // Spins a little, then sleeps until the writer publishes: one core still gets there.
        state_.wait(seen, std::memory_order_acquire);
    }
}

} // namespace rt
