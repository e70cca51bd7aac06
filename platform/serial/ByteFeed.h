#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rt {

// Bytes one thread writes while another reads them. The buffer has a fixed capacity and
// never moves: it is address space only, and its pages are taken as they are written. The
// writer fills it from the front and publishes how far it has got; the reader waits for the
// bytes it needs, and each byte it is given stays as it is.
class ByteFeed {
public:
    explicit ByteFeed(std::size_t capacity); // std::bad_alloc when the space cannot be had
    ~ByteFeed();
    ByteFeed(const ByteFeed&) = delete;
    ByteFeed& operator=(const ByteFeed&) = delete;

    std::size_t capacity() const { return capacity_; }
    const std::uint8_t* data() const { return data_; }

    // The writer's side.
    std::uint8_t* writable() { return data_; }
    void publish(std::size_t filled); // the first `filled` bytes are final
    // No more bytes come; a message says why the input they came from is bad.
    void close(std::string error = {}) noexcept;

    // The reader's side. Gives how many bytes are in once `need` are, or the feed is closed.
    std::size_t waitFor(std::size_t need) const;
    // Once closed: why the input was bad, or empty.
    const std::string& error() const { return error_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t mapped_ = 0;
    // The bytes published, shifted left once; the low bit says the feed is closed.
    std::atomic<std::uint64_t> state_{0};
    std::string error_;
};

} // namespace rt
