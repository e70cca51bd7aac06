#include "platform/store/LocalStore.h"

#include "platform/core/Paths.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "platform/store/FileFolders.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace rt {

namespace {

constexpr std::uint8_t kMagic[4] = {'Q', '2', 'S', 'T'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFlagCompressed = 1;
constexpr std::size_t kHeaderSize = 16;

void putU32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}

std::uint32_t getU32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::uint32_t crcOf(const std::uint8_t* p, std::size_t n) {
    return std::uint32_t(crc32_z(crc32_z(0, nullptr, 0), p, n));
}

// The most a packed payload may inflate to: no more than its values may take once read.
std::size_t packedLimit(std::size_t packedBytes) {
    return std::min(LocalStore::maxFileBytes, amf3PackedBudget(packedBytes));
}

bool validName(const std::string& n, std::size_t longest = 64) {
    if (n.empty() || n.size() > longest) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

} // namespace

LocalStore::LocalStore(std::string name) : LocalStore(std::move(name), dataDir()) {}

LocalStore::LocalStore(std::string name, std::string directory, std::shared_ptr<StoreFiles> files)
    : name_(std::move(name)), dir_(directory.empty() ? std::string(".") : std::move(directory)),
      files_(std::move(files)) {
    // Store names come from code, never from players; anything else is a slip.
    if (!validName(name_)) throw std::invalid_argument("rt::LocalStore: bad store name \"" + name_ + "\"");
    if (!files_) files_ = std::make_shared<PosixStoreFiles>();
    path_ = dir_ + "/" + name_ + ".store";
    open();
}

Result<Value> LocalStore::readFile(const std::string& path) {
    Result<Bytes> raw = files_->read(path, maxFileBytes + kHeaderSize);
    if (!raw) return Result<Value>::failure(raw.error);
    const Bytes& b = raw.value;
    if (b.size() < kHeaderSize || !std::equal(kMagic, kMagic + 4, b.begin()))
        return Result<Value>::failure("not a store file");
    if (b[4] != kVersion) return Result<Value>::failure("store format " + std::to_string(b[4]) + " is not known");
    const std::uint32_t length = getU32(b, 8);
    if (length != b.size() - kHeaderSize) return Result<Value>::failure("store file is cut short or overlong");
    const std::uint8_t* payload = b.data() + kHeaderSize;
    if (crcOf(payload, length) != getU32(b, 12)) return Result<Value>::failure("store file fails its checksum");
    Result<Value> decoded;
    if (b[5] & kFlagCompressed) {
        // Judged by the file's size while it inflates: a small file must not unpack into
        // gigabytes, of bytes or of values, before it is refused.
        decoded = decodePackedAmf3({payload, length}, amf3PackedBudget(length), packedLimit(length));
    } else {
        decoded = decodeAmf3({payload, length});
    }
    if (!decoded) return decoded;
    if (!decoded.value.isObject()) return Result<Value>::failure("store root is not an object");
    // Taken as good, it would fail every flush after.
    Result<Bytes> again = encodeAmf3(decoded.value);
    if (!again) return Result<Value>::failure("it cannot be written back (" + again.error + ")");
    if (again.value.size() > maxFileBytes) return Result<Value>::failure("it is too large to be written back");
    return decoded;
}

void LocalStore::open() {
    // Read first and ask whether a file is there only when that fails: a file taken for
    // missing would be overwritten by the next flush.
    Result<Value> main = readFile(path_);
    if (main) {
        data_ = std::move(main.value);
        origin_ = StoreOrigin::Main;
        mainIsGood_ = true;
        return;
    }
    const bool hasMain = files_->exists(path_);
    const std::string mainProblem = hasMain ? main.error : "missing";
    const std::string bak = backupPath();
    Result<Value> backup = readFile(bak);
    const bool hasBak = backup || files_->exists(bak);
    if (!hasMain && !hasBak) {
        origin_ = StoreOrigin::Fresh;
        return;
    }
    if (backup) {
        data_ = std::move(backup.value);
        origin_ = StoreOrigin::Backup;
        // A missing main file with a good backup is a flush cut off between its two renames.
        openStatus_ = {false, "The stored data \"" + name_ + "\" could not be read (" + mainProblem +
                                  "); the copy from the save before it was used."};
        return;
    }
    origin_ = StoreOrigin::Reset;
    openStatus_ = {false, "The stored data \"" + name_ + "\" and its backup could not be read (" + mainProblem +
                              "; backup: " + (hasBak ? backup.error : "missing") + "); it starts empty."};
}

StoreStatus LocalStore::flush() {
    StoreStatus status;
    try {
        status = attemptFlush();
    } catch (const std::exception& e) {
        status = {false, std::string("Saving \"") + name_ + "\" failed: " + e.what()};
    }
    if (onStatus) onStatus(status);
    return status;
}

StoreStatus LocalStore::attemptFlush() {
    auto failed = [&](const std::string& why) { return StoreStatus{false, "Saving \"" + name_ + "\" failed: " + why}; };
    if (!data_.isObject()) return failed("the stored data is not an object");
    std::size_t readCost = 0;
    Result<Bytes> encoded = encodeAmf3(data_, readCost);
    if (!encoded) return failed(encoded.error);
    Bytes payload;
    bool packed = false;
    if (compress) {
        Result<Bytes> z = zlibCompress(encoded.value);
        if (!z) return failed(z.error);
        // Data that packs far smaller than it unpacks would be refused when read: keep it plain.
        if (readCost <= amf3PackedBudget(z.value.size()) && encoded.value.size() <= packedLimit(z.value.size())) {
            payload = std::move(z.value);
            packed = true;
        }
    }
    if (!packed) payload = std::move(encoded.value);
    if (payload.size() > maxFileBytes) return failed("the data is too large to store");

    Bytes file(kMagic, kMagic + 4);
    file.push_back(kVersion);
    file.push_back(packed ? kFlagCompressed : 0);
    file.push_back(0);
    file.push_back(0);
    putU32(file, std::uint32_t(payload.size()));
    putU32(file, crcOf(payload.data(), payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());

    const std::string tmp = path_ + ".tmp";
    if (Status s = files_->makeDirs(dir_); !s) return failed(s.error);
    if (Status s = files_->write(tmp, file); !s) {
        files_->remove(tmp);
        return failed(s.error);
    }
    if (Status s = files_->sync(tmp); !s) {
        files_->remove(tmp);
        return failed(s.error);
    }
    // A damaged file is simply replaced; it must not push out a good backup.
    if (mainIsGood_) {
        if (Status s = keepBackup(); !s) {
            files_->remove(tmp);
            return failed(s.error);
        }
    }
    if (Status s = files_->rename(tmp, path_); !s) {
        files_->remove(tmp);
        return failed(s.error);
    }
    mainIsGood_ = true;
    if (Status s = files_->syncDir(dir_); !s) return failed(s.error);
    return {};
}

// The current file becomes the backup while it stays in place, so no step of a flush leaves
// fewer than the two copies there were: a second name for it where the file system has hard
// links, a copy where it has not.
Status LocalStore::keepBackup() {
    const std::string next = backupPath() + ".tmp";
    files_->remove(next);
    Status kept = files_->link(path_, next);
    if (!kept) kept = copyFile(path_, next);
    if (!kept) {
        files_->remove(next);
        // Gone since it was read: there is nothing to keep.
        return files_->exists(path_) ? kept : Status::success();
    }
    Status moved = files_->rename(next, backupPath());
    // A rename between two names of one file (the backup already is the current file, after
    // a flush that failed at its last step) does nothing and leaves the temp name behind.
    files_->remove(next);
    return moved;
}

Status LocalStore::copyFile(const std::string& from, const std::string& to) {
    Result<Bytes> bytes = files_->read(from, maxFileBytes + kHeaderSize);
    if (!bytes) return Status::failure(bytes.error);
    if (Status s = files_->write(to, bytes.value); !s) return s;
    return files_->sync(to);
}

bool LocalStore::validBlockKey(const std::string& key) { return validName(key, 128); }

std::string LocalStore::blockPath(const std::string& key) const {
    if (!validBlockKey(key)) throw std::invalid_argument("rt::LocalStore: bad block key \"" + key + "\"");
    return blockDir() + "/" + key;
}

StoreStatus LocalStore::writeBlock(const std::string& key, std::span<const std::uint8_t> bytes) {
    StoreStatus status;
    try {
        const std::string path = blockPath(key);
        Status s = files_->makeDirs(std::filesystem::path(path).parent_path().string());
        if (s) s = writeFileAtomically(*files_, path, bytes);
        if (!s) status = {false, "Saving \"" + name_ + "\" failed: " + s.error};
    } catch (const std::exception& e) {
        status = {false, std::string("Saving \"") + name_ + "\" failed: " + e.what()};
    }
    if (!status.ok && onStatus) onStatus(status);
    return status;
}

Result<Bytes> LocalStore::readBlock(const std::string& key) {
    if (!validBlockKey(key)) return Result<Bytes>::failure("bad block key \"" + key + "\"");
    return files_->read(blockPath(key), maxFileBytes);
}

Status LocalStore::removeBlock(const std::string& key) {
    if (!validBlockKey(key)) return Status::failure("bad block key \"" + key + "\"");
    return files_->remove(blockPath(key));
}

std::uint64_t LocalStore::blockBytes() const {
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(blockDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        const auto size = it->file_size(sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

Status LocalStore::removeBlocksExcept(const std::set<std::string>& keep) {
    std::vector<std::string> unnamed;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(blockDir(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        const std::string file = it->path().filename().string();
        if (it->is_regular_file(kind) && !keep.count(file)) unnamed.push_back(it->path().string());
    }
    Status first = Status::success();
    for (const std::string& path : unnamed) {
        Status s = files_->remove(path);
        if (!s && first) first = s;
    }
    return first;
}

} // namespace rt
