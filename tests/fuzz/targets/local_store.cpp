#include "../FuzzTarget.h"

#include "platform/store/LocalStore.h"

#include <map>
#include <memory>

namespace {

// Files in memory: the store is opened from the input and flushed back without touching disk.
class MemoryFiles : public rt::StoreFiles {
public:
    std::map<std::string, rt::Bytes> files;

    bool exists(const std::string& path) override { return files.count(path) != 0; }
    rt::Result<rt::Bytes> read(const std::string& path, std::size_t maxBytes) override {
        const auto it = files.find(path);
        if (it == files.end()) return rt::Result<rt::Bytes>::failure("no such file");
        if (it->second.size() > maxBytes) return rt::Result<rt::Bytes>::failure("too large");
        return rt::Result<rt::Bytes>::success(it->second);
    }
    rt::Status write(const std::string& path, std::span<const std::uint8_t> bytes) override {
        files[path] = rt::Bytes(bytes.begin(), bytes.end());
        return rt::Status::success();
    }
    rt::Status sync(const std::string&) override { return rt::Status::success(); }
    rt::Status rename(const std::string& from, const std::string& to) override {
        const auto it = files.find(from);
        if (it == files.end()) return rt::Status::failure("no such file");
        files[to] = std::move(it->second);
        files.erase(from);
        return rt::Status::success();
    }
    rt::Status syncDir(const std::string&) override { return rt::Status::success(); }
    rt::Status remove(const std::string& path) override {
        files.erase(path);
        return rt::Status::success();
    }
    rt::Status makeDirs(const std::string&) override { return rt::Status::success(); }
};

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putU32(rt::Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(std::uint8_t(v >> shift));
}

// The first byte says how the rest becomes a file: bit 0 wraps it in a store header with
// a correct length and checksum (else the rest is the whole file, header and all), bit 1
// marks the wrapped payload compressed, bit 2 puts the file where the backup goes.
rt::Bytes storeFile(std::uint8_t how, fuzz::Bytes rest) {
    if (!(how & 1)) return rt::Bytes(rest.begin(), rest.end());
    rt::Bytes file = {'Q', '2', 'S', 'T', 1, std::uint8_t(how & 2 ? 1 : 0), 0, 0};
    putU32(file, std::uint32_t(rest.size()));
    putU32(file, crc32(rest.data(), rest.size()));
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

// The input is a store file as the game finds it on disk; opened, changed and flushed once.
void localStore(fuzz::Bytes input) {
    if (input.empty()) return;
    auto files = std::make_shared<MemoryFiles>();
    files->files[input[0] & 4 ? "/mem/fuzz.store.bak" : "/mem/fuzz.store"] = storeFile(input[0], input.subspan(1));
    rt::LocalStore store("fuzz", "/mem", files);
    store.set("touched", rt::Value(1));
    store.flush();
}

} // namespace

Q2_FUZZ_TARGET("local_store", localStore);
