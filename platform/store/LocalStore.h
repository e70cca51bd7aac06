#pragma once

#include "platform/serial/Value.h"
#include "platform/store/StoreFiles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace rt {

// How a store came up when it was opened.
enum class StoreOrigin {
    Fresh, // no file yet: a new, empty store
    Main, // read from its file
    Backup, // the file was missing or damaged; the copy from the flush before was used
    Reset, // file and backup both unreadable: empty
};

struct StoreStatus {
    bool ok = true;
    std::string message; // what went wrong, for the player; empty when all is well
};

// A named persistent store ("savedData", "config"): a root object of named fields kept as
// <name>.store in a folder, AMF 3 behind a small header (magic, version, length, CRC-32),
// zlib-compressed when asked. Plain by default: "savedData" is mostly save bytes that are
// compressed already, and packing them again on every autosave buys nothing.
//
// flush() never leaves the store with fewer whole copies on disk than it had: it writes a
// temp file and syncs it, makes the current file <name>.store.bak while it stays in place
// (a hard link, or a copy), moves the temp file in and syncs the folder. A step that fails
// is reported; the previous file and its backup stay whole.
//
// Opening refuses a file that is damaged, unpacks into more than its size justifies, or
// holds data that could not be written back; the backup is used then.
class LocalStore {
public:
    // In the game's data folder (rt::dataDir()).
    explicit LocalStore(std::string name);
    // In `directory`, through `files` (POSIX when null). Names are letters, digits, '_' and '-'.
    LocalStore(std::string name, std::string directory, std::shared_ptr<StoreFiles> files = nullptr);

    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    std::string backupPath() const { return path_ + ".bak"; }

    // The root object; a handle, so changes through a copy land in the store.
    Value& data() { return data_; }
    const Value& data() const { return data_; }
    Value get(std::string_view key) const { return data_.get(key); }
    void set(std::string_view key, Value v) { data_.set(key, std::move(v)); }
    bool has(std::string_view key) const { return data_.has(key); }
    bool erase(std::string_view key) { return data_.erase(key); }
    void clear() { data_ = Value::object(); }

    StoreOrigin origin() const { return origin_; }
    // Not ok when a damaged file was met on opening; the message says what was kept.
    const StoreStatus& openStatus() const { return openStatus_; }

    StoreStatus flush();

    // Byte blocks kept beside the store, each in a file of its own (<name>.blocks/<key>),
    // so writing one big block costs its own size rather than the whole store's. Keys are
    // letters, digits, '_' and '-'. A block is written whole or not at all; a failure is
    // reported to onStatus like a failed flush.
    StoreStatus writeBlock(const std::string& key, std::span<const std::uint8_t> bytes);
    Result<Bytes> readBlock(const std::string& key);
    Status removeBlock(const std::string& key);
    // Bytes held in blocks, for telling the player how much the store takes.
    std::uint64_t blockBytes() const;
    // Takes away every file beside the blocks named in `keep`: blocks nothing names any more
    // and the temp files of block writes cut off. Gives the first failure.
    Status removeBlocksExcept(const std::set<std::string>& keep);
    static bool validBlockKey(const std::string& key);

    bool compress = false;
    // Called after every flush with its outcome (the storage-full box listens here).
    std::function<void(const StoreStatus&)> onStatus;

    // A larger store is refused when flushed (the storage-full case) and when read.
    static constexpr std::size_t maxFileBytes = std::size_t(256) << 20;

private:
    void open();
    Result<Value> readFile(const std::string& path);
    StoreStatus attemptFlush();
    Status keepBackup();
    Status copyFile(const std::string& from, const std::string& to);
    std::string blockPath(const std::string& key) const;
    std::string blockDir() const { return dir_ + "/" + name_ + ".blocks"; }

    std::string name_, dir_, path_;
    std::shared_ptr<StoreFiles> files_;
    Value data_ = Value::object();
    StoreOrigin origin_ = StoreOrigin::Fresh;
    StoreStatus openStatus_;
    bool mainIsGood_ = false; // false: the file on disk is damaged and must not replace the backup
};

} // namespace rt
