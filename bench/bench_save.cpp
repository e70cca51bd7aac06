// Saving and loading a late-game world: every town with a long history, 40 caravans, a few
// hundred people on the road, and the size of its save.
#include "BenchTiming.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Data/CatalogueLoader.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"

using namespace q2;

namespace {

// A town keeps thirty days of cycles: older points are dropped as new ones come.
constexpr int historyPoints = 60;
constexpr int caravans = 40;

void ageTheWorld(GameData& game) {
    for (const auto& town : game.Towns) {
        if (!town) continue;
        for (int h = 0; h < historyPoints; ++h) {
            game.newHistoricalPoint(*town, game.Time + h * 43200.0);
            HistoryPoint& point = town->historicalData.front();
            for (int item = 1; item <= 20; ++item) {
                point.production.push_back({item, item * 1.5});
                point.consumption.push_back({item, item * 1.25});
            }
            point.population = town->population;
            point.GDP = 10;
        }
    }
    int type = 0;
    const auto& types = Presets::CaravanTypes();
    for (int c = 0; game.Caravans.size() < std::size_t(caravans) + 1; ++c) {
        auto it = types.upper_bound(type);
        if (it == types.end()) it = types.upper_bound(0);
        type = it->first;
        auto caravan = std::make_shared<Caravan>(type, nullptr, &game);
        caravan->category = CaravanCategory::randomGroup;
        game.Caravans.push_back(caravan);
        game.equipRandomCaravan(*caravan);
        // Half of them have been met in battle and are saved in full.
        if (c % 2 && !caravan->People.empty()) caravan->People[0]->_HP = 1;
    }
}

} // namespace

int main() {
    CatalogueLoader::reload();
    Presets::tables();
    Texts::fetch(1);
    // Both sources: building the towns draws from the unseeded one, and how many draws that
    // takes moves the seeded stream the caravans are outfitted from.
    rt::Random::reseed(1);
    rt::SeededRandom::setSeed(1);
    GameData game;
    {
        GameData built(nullptr, nullptr);
        ageTheWorld(built);
        const auto bytes = built.generateSave();
        if (!game.load(bytes)) return 1;
    }
    std::size_t people = 0;
    for (const auto& caravan : game.Caravans) people += caravan->People.size();

    std::vector<std::uint8_t> bytes;
    const double saveMs = bench::medianMs(5, [&] { bytes = game.generateSave(); });
    bool ok = true;
    const double loadMs = bench::medianMs(5, [&] {
        GameData loaded;
        ok = ok && loaded.load(bytes);
    });
    // The same load one stage at a time, as the title screen runs it frame by frame.
    constexpr int stages = 7;
    std::array<std::vector<double>, stages> stageMs;
    for (int run = 0; run < 5; ++run) {
        GameData loaded;
        for (int stage = 0; stage < stages; ++stage) {
            const bench::Clock::time_point start = bench::Clock::now();
            ok = ok && loaded.load(bytes, stage);
            stageMs[std::size_t(stage)].push_back(bench::msSince(start));
        }
    }
    if (!ok || bytes.empty()) return 1;
    std::printf("save_game: %.1f ms (%zu caravans, %zu people in them)\n", saveMs, game.Caravans.size(), people);
    std::printf("load_game: %.1f ms\n", loadMs);
    std::printf("load_stages:");
    for (const auto& samples : stageMs) std::printf(" %.1f", bench::median(samples));
    std::printf(" ms\n");
    std::printf("save_bytes: %zu\n", bytes.size());

    // Where the time goes: the codec alone on the same bytes.
    const rt::Bytes amf = rt::zlibUncompress(bytes).value;
    const double compressMs = bench::medianMs(5, [&] { ok = ok && rt::zlibCompress(amf).ok; });
    const double uncompressMs = bench::medianMs(5, [&] { ok = ok && rt::zlibUncompress(bytes).ok; });
    const double decodeMs = bench::medianMs(5, [&] { ok = ok && rt::decodeAmf3(amf).ok; });
    const double packedMs =
        bench::medianMs(5, [&] { ok = ok && rt::decodePackedAmf3(bytes, rt::amf3PackedBudget(bytes.size())).ok; });
    if (!ok) return 1;
    std::printf("amf_decode (and free): %.1f ms, amf_bytes: %zu\n", decodeMs, amf.size());
    std::printf("packed_decode (inflating alongside, and free): %.1f ms\n", packedMs);
    std::printf("zlib_compress: %.1f ms, zlib_uncompress: %.1f ms\n", compressMs, uncompressMs);
    return 0;
}
