#include <cstdint>

#include <gtest/gtest.h>

#include "Interface/EngineText.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "caravan_menu_fixture.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

class Screens : public CaravanMenuScreen {
protected:
    // A caravan with something to show on every line.
    void stock() {
        addPerson(PersonCategory::mercenary, 120);
        addPerson(PersonCategory::mercenary, 95.5);
        addPerson(PersonCategory::prisoner);
        player->addTransport(std::make_shared<TransportUnit>(9));
        player->addTransport(std::make_shared<TransportUnit>(10));
        player->addCargo(1, 240);
        player->addCargo(*Item::itemNumFromCatSubCat(1, 15), 30);
        player->money = 15230.5;
    }
};

TEST_F(Screens, TheOverviewPageAndItsSkillsWindow) {
    stock();
    open(CaravanMenu::overviewPage);
    runner.step();
    ASSERT_TRUE(runner.save(outPath("overview.png")));
    // The lit tab's rim and the dark tab labels over the leather.
    EXPECT_NE(rgb(runner.pixel(700, 12 + 1)), rgb(runner.pixel(700, 52 + 1)));

    menu->seeSkillsFunction();
    runner.step();
    ASSERT_TRUE(runner.save(outPath("skills.png")));
    const std::uint32_t backdrop = runner.pixel(100, 100), panelEdge = runner.pixel(760, 100);
    EXPECT_LT(rgb(backdrop) & 0xFF, 0x80); // dimmed
    (void)panelEdge;

    rt::Headless large(stage, 1920, 1080);
    menu->closeSkillsWindow();
    large.step();
    ASSERT_TRUE(large.save(outPath("overview_1080.png")));
}

TEST_F(Screens, ThePointerInfoBox) {
    open(CaravanMenu::overviewPage);
    const std::vector<TooltipLine> lines{{"LOSS OF AGILITY:", 5, 14, "center", 180, 20},
                                         {"A twisted ankle", 25, 14, "center", 180, 20},
                                         {"Thirst", 45, 14, "center", 180, 20}};
    // No page gives lines yet, so the box is filled by hand after the frame and drawn at once.
    runner.step();
    for (int frame = 0; frame < 5; ++frame) menu->updateCursorInfo(lines, 400, 200);
    runner.renderNow();
    ASSERT_TRUE(runner.save(outPath("tooltip.png")));
    EXPECT_EQ(rgb(runner.pixel(420 + 3, 210 + 2)), CaravanMenu::tooltipFill);
    EXPECT_EQ(rgb(runner.pixel(420, 240)), CaravanMenu::tooltipText); // the border
}

} // namespace
} // namespace q2
