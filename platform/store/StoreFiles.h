#pragma once

#include "platform/serial/Result.h"
#include "platform/serial/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace rt {

// The file steps a store flush is made of. PosixStoreFiles does them for real; tests put
// a layer in between that fails any one step.
class StoreFiles {
public:
    virtual ~StoreFiles() = default;
    virtual bool exists(const std::string& path) = 0;
    // Files larger than maxBytes are refused rather than read.
    virtual Result<Bytes> read(const std::string& path, std::size_t maxBytes) = 0;
    // Creates or truncates, writes everything, closes; no sync.
    virtual Status write(const std::string& path, std::span<const std::uint8_t> bytes) = 0;
    virtual Status sync(const std::string& path) = 0;
    virtual Status rename(const std::string& from, const std::string& to) = 0; // replaces `to`
    // Gives the file at `from` the second name `to` (which must not exist) without copying
    // it; where the file system has no hard links, says no.
    virtual Status link(const std::string& from, const std::string& to);
    virtual Status syncDir(const std::string& dir) = 0;
    virtual Status remove(const std::string& path) = 0; // absent is fine
    virtual Status makeDirs(const std::string& dir) = 0;
};

class PosixStoreFiles : public StoreFiles {
public:
    bool exists(const std::string& path) override;
    Result<Bytes> read(const std::string& path, std::size_t maxBytes) override;
    Status write(const std::string& path, std::span<const std::uint8_t> bytes) override;
    Status sync(const std::string& path) override;
    Status rename(const std::string& from, const std::string& to) override;
    Status link(const std::string& from, const std::string& to) override;
    Status syncDir(const std::string& dir) override;
    Status remove(const std::string& path) override;
    Status makeDirs(const std::string& dir) override;
};

} // namespace rt
