#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/town/FacilityPanel.h"
#include "barter_fixture.h"

namespace q2::testing {

// The barter fixture's game, caravan and town with a facility panel on the stage.
class FacilityTest : public BarterTest {
protected:
    void SetUp() override {
        BarterTest::SetUp();
        leader->setHP(leader->maxHP());
    }
    void TearDown() override {
        for (auto& remove : removers) remove();
        removers.clear();
        BarterTest::TearDown();
    }

    template <class Panel>
    std::shared_ptr<Panel> build() {
        auto panel = std::make_shared<Panel>(&game);
        node->addChild(panel);
        removers.push_back([panel] { panel->remove(); });
        return panel;
    }

    // A person of the player's caravan with that many hit points of physical x 20.
    std::shared_ptr<Character> person(double hp, int category = PersonCategory::volunteer, double physical = 5) {
        CharacterSettings s = plainSettings();
        s.category = category;
        s.physical = physical;
        auto p = std::make_shared<Character>(s);
        p->name = "P" + std::to_string(++people);
        p->setHP(hp);
        you->addPerson(p);
        return p;
    }

    // Presses and releases a button through the stage, at its centre.
    void press(const Button& b) {
        const rt::Rect r = b.getBounds(&stage);
        runner.click(r.x + r.width / 2, r.y + r.height / 2);
    }
    void approve(const FacilityPanel& panel) {
        ASSERT_TRUE(panel.ConfirmDialogue->visible);
        press(*panel.ConfirmDialogue->approveButton);
    }
    static std::string up(int id) { return rt::toUpper(Texts::fetch(id)); }
    static std::string message(const YesNoDialogue& box) { return box.text->text(); }

    std::vector<std::function<void()>> removers;
};

} // namespace q2::testing
