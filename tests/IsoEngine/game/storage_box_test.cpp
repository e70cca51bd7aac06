/*
 * Checks the box shown when saving to local storage fails, along with the size text it contains.
 * The tests call the static GameData::netStatusError, which finds the running game by itself and
 * adds a box to the host's top layer; the weak pointer localStorageError then refers to the newest
 * one. A headless screen draws the box and clicks its button.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/KitSettings.h"
#include "IsoEngine/game/GameData.h"
#include "fake_host.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextField.h"

namespace q2 {
namespace {

// Sizes round up at both scales: 1025 bytes give 2 KB, and one byte over a megabyte gives 1.1 MB.
// The switch comes at exactly 1048576 bytes, so one byte less still reads 1024 KB.
TEST(StorageSize, KilobytesRoundUpBelowAMegabyteThenTenthsOfMegabytes) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 KB"},       {1, "1 KB"},         {1024, "1 KB"},      {1025, "2 KB"},      {1048575, "1024 KB"},
        {1048576, "1 MB"}, {1048577, "1.1 MB"}, {1100000, "1.1 MB"}, {10485760, "10 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameData::formatStorageSize(c.bytes), c.text) << c.bytes;
}

// Collects the objects of type T depth first, with the root itself before its children, so
// texts[0] below is the first text met in the box. The pointers are not owning and hold only while
// the tree lives.
template <class T>
std::vector<T*> allOf(rt::DisplayObject& root) {
    std::vector<T*> found;
    if (auto* hit = dynamic_cast<T*>(&root)) found.push_back(hit);
    if (auto* holder = dynamic_cast<rt::Container*>(&root))
        for (const auto& child : holder->children()) {
            auto more = allOf<T>(*child);
            found.insert(found.end(), more.begin(), more.end());
        }
    return found;
}

std::string outPath(const std::string& name) {
    const auto dir = std::filesystem::path(Q2_TEST_OUT);
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

class StorageFullBox : public ::testing::Test {
protected:
    testing::FakeHost host{"storage_box"};
    rt::Stage stage;
    rt::Headless screen{stage};
    const rt::StoreStatus failed{false, "disk full"};

    StorageFullBox() {
        // The sound switch is static and outlives the fixture, so the destructor turns it on again
        // for later tests.
        KitSettings::soundFXOn = false;
        stage.addChild(host.top);
        // About 2 MB of saved games.
        host.savedData().set("saves", rt::Value::byteArray(rt::Bytes(2000000, 7)));
    }
    ~StorageFullBox() override { KitSettings::soundFXOn = true; }
};

TEST_F(StorageFullBox, NeedsAFailureAndARunningGameInAHost) {
    GameData::netStatusError(failed); // no game
    {
        // This game lives only inside the block, so the call after it runs with a single game
        // present.
        GameData hostless(std::make_shared<rt::Container>(), nullptr, 1);
        GameData::netStatusError(failed);
    }
    GameData game(std::make_shared<rt::Container>(), &host, 1);
    // A default status reports no failure, so even a game with a host shows no box.
    GameData::netStatusError(rt::StoreStatus{});
    EXPECT_EQ(host.top->numChildren(), 0);
    EXPECT_TRUE(GameData::localStorageError.expired());
}

TEST_F(StorageFullBox, ShowsTheSizeOfTheSavedGamesAboveEverythingUntilClosed) {
    GameData game(std::make_shared<rt::Container>(), &host, 1);
    GameData::netStatusError(failed);
    ASSERT_EQ(host.top->numChildren(), 1);
    const auto first = GameData::localStorageError.lock();
    ASSERT_TRUE(first);
    EXPECT_EQ(host.top->getChildAt(0), first);

    auto texts = allOf<rt::TextField>(*first);
    ASSERT_FALSE(texts.empty());
    // The 2,000,000 stored bytes are about 1.91 MB, which rounds up to 2.0 and is written without
    // the decimal.
    EXPECT_NE(texts[0]->text().find("take 2 MB."), std::string::npos) << texts[0]->text();
    auto panels = allOf<Dialogue>(*first);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->dialogueWidth, 400);
    EXPECT_EQ(panels[0]->x, 240);
    screen.renderNow();
    ASSERT_TRUE(screen.save(outPath("storage_full_box.png")));

    GameData::netStatusError(failed); // every failure adds a box
    ASSERT_EQ(host.top->numChildren(), 2);
    auto second = GameData::localStorageError.lock();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);

    auto buttons = allOf<Button>(*second);
    ASSERT_EQ(buttons.size(), 1u);
    const rt::Rect area = buttons[0]->getBounds(&stage);
    // The panel starts at 240 and is 400 wide, so its middle is 240 + 200 = 440.
    EXPECT_NEAR(area.x + area.width / 2, 440, 1); // centred under the text
    screen.click(area.x + area.width / 2, area.y + area.height / 2);
    EXPECT_EQ(host.top->numChildren(), 1);
    EXPECT_EQ(host.top->getChildAt(0), first);
    // The test's own shared pointer would keep the closed box alive, so it is dropped before the
    // check. The first box is still shown, but the weak pointer no longer refers to it.
    second.reset();
    EXPECT_TRUE(GameData::localStorageError.expired()); // the closed box is gone
}

} // namespace
} // namespace q2
