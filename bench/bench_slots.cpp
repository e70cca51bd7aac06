// Writing one save slot while twenty big ones sit beside it: the slot's bytes and the
// flush of the slot list, both made durable, as the save dialogue does it.
#include "BenchTiming.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/store/LocalStore.h"
#include "shell/LoadSaveDialogue.h"

namespace {

constexpr int otherSlots = 20;
constexpr std::size_t slotBytes = std::size_t(2) << 20;

// Save bytes are compressed, so they look like noise to the disk.
rt::Bytes noise(std::size_t n, std::uint64_t salt) {
    rt::Bytes out(n);
    std::uint64_t x = salt * 0x9E3779B97F4A7C15ull + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        b = std::uint8_t(x >> 56);
    }
    return out;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "q2_bench_slots";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    {
        rt::LocalStore store("savedData", dir.string());
        store.set("saves", rt::Value::array());
        for (int i = 1; i <= otherSlots; ++i)
            q2::saveslots::write(store, i, "slot " + std::to_string(i), double(i), noise(slotBytes, i));
        const rt::Bytes one = noise(slotBytes, 99);
        double t = 100;
        const double ms = bench::medianMs(9, [&] {
            if (!q2::saveslots::write(store, otherSlots + 1, "the new one", t++, one).ok) std::puts("write failed");
        });
        std::printf("slot_write: %.1f ms\n", ms);
    }
    fs::remove_all(dir, ec);
    return 0;
}
