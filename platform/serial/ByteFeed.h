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
    // False once the reader wants no more bytes: the writer then goes through the rest of its
    // input without keeping it, to tell whether the input is sound and how long.
    bool wanted() const { return wanted_.load(std::memory_order_acquire); }
    // No more bytes come. `length`: all the writer made, kept or not; a message says why the
    // input they came from is bad.
    void close(std::string error, std::size_t length) noexcept;

    // The reader's side. Gives how many bytes are in once `need` are, or the feed is closed.
    std::size_t waitFor(std::size_t need) const;
    void stopReading() const { wanted_.store(false, std::memory_order_release); }
    // Once closed: why the input was bad, or empty; and how long it was.
    const std::string& error() const { return error_; }
    std::size_t length() const { return length_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t mapped_ = 0;
    // The bytes published, shifted left once; the low bit says the feed is closed.
    std::atomic<std::uint64_t> state_{0};
    mutable std::atomic<bool> wanted_{true}; // set through the reader's const view
    std::string error_;
    std::size_t length_ = 0;
};

} // namespace rt
