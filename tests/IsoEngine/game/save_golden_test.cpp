#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "save_fixture.h"

namespace q2 {
namespace {

namespace fs = std::filesystem;

const fs::path folder = fs::path(Q2_ROOT_DIR) / "tests" / "fixtures" / "saves";
const fs::path goldenSave = folder / "golden.q2s";
const fs::path goldenCaravans = folder / "golden-caravans.txt";

// What regeneration makes of the generated caravans: any change of a draw's order shows.
std::string caravansOf(const GameData& game) {
    std::ostringstream out;
    out.precision(17);
    for (std::size_t c = 0; c < game.Caravans.size(); ++c) {
        const Caravan& caravan = *game.Caravans[c];
        out << "caravan " << c << " type " << caravan.type << " money " << caravan.money << "\n";
        for (const auto& person : caravan.People)
            out << "  person " << person->name << " age " << person->age << " physical " << person->basePhysical
                << " weapons " << person->weapons[0] << "," << person->weapons[1] << "\n";
        for (const auto& unit : caravan.Transport)
            out << "  unit " << unit->type << " weight " << unit->weight << " age " << unit->age << "\n";
        for (const auto& stack : caravan.Cargo)
            out << "  cargo " << stack->type << " " << stack->_amount << " in use " << stack->inUse << "\n";
    }
    return out.str();
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed save of a fixed-seed world must keep loading, regenerate the same caravans
// and write itself back unchanged, to the byte. Q2_WRITE_GOLDEN=1 writes it anew after a deliberate
// change of the format or of the draws.
TEST(GoldenSave, KeepsLoadingAndRegeneratesTheSameCaravans) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    testing::FakeHost host("save_golden");
    if (std::getenv("Q2_WRITE_GOLDEN")) {
        rt::Random::reseed(2024);
        rt::SeededRandom::setSeed(2024);
        GameData world(nullptr, &host);
        world.seed = 2024;
        testing::playSomeOf(world);
        const auto bytes = world.generateSave();
        std::ofstream(goldenSave, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        GameData loaded(nullptr, &host, 1);
        ASSERT_TRUE(loaded.load(bytes)) << loaded.loadError;
        std::ofstream(goldenCaravans) << caravansOf(loaded);
    }
    const auto bytes = bytesOf(goldenSave);
    ASSERT_FALSE(bytes.empty());
    GameData game(nullptr, &host, 1);
    ASSERT_TRUE(game.load(bytes)) << game.loadError;

    std::ifstream expected(goldenCaravans);
    const std::string caravans{std::istreambuf_iterator<char>(expected), std::istreambuf_iterator<char>()};
    EXPECT_EQ(caravansOf(game), caravans);
    EXPECT_EQ(testing::firstDifference(testing::unpack(bytes), game.saveRecord()), "");
    // Byte for byte, before compression: saving writes its bytes straight from the world.
    EXPECT_TRUE(rt::zlibUncompress(game.generateSave()).value == rt::zlibUncompress(bytes).value);
}

} // namespace
} // namespace q2
