/*
 * Checks what a battle field reports to its interface: message lines, the loudness and side of
 * sounds, and the record that describes the acting person. The field is built directly, with one
 * named person on each side, and messages are gathered through its callback. The record tests
 * choose an actor by index, change that person's state, call updateInterface() and read the shared
 * record. Nothing refreshes it in between, so each change needs its own call.
 */
#include "IsoEngine/battle/battle_fixture.h"

#include "Data/Texts.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::BattleScreen;

class BattleLog : public BattleScreen {
protected:
    std::shared_ptr<BattleField> field;
    std::shared_ptr<Caravan> ours, theirs;
    std::vector<std::pair<int, std::string>> delivered;
    // The base set-up has to run first, because the caravans below take the game object from it.
    void SetUp() override {
        BattleScreen::SetUp();
        field = std::make_shared<BattleField>(640, 445, 30, 30, std::make_shared<std::vector<ObstaclePlacement>>());
        ours = std::make_shared<Caravan>(0, nullptr, game.get());
        ours->name = "Dune Wardens";
        addPersonTo(*ours)->name = "Ysra";
        theirs = std::make_shared<Caravan>(1, nullptr, game.get());
        theirs->name = "Salt Jackals";
        addPersonTo(*theirs)->name = "Korv";
        field->addGroup(ours, 1, {5, 15});
        field->addGroup(theirs, 2, {25, 15});
        // Hooked up after the groups are added, so the list holds only what the tests themselves
        // trigger.
        field->onMessage = [this](int kind, const std::string& text) { delivered.emplace_back(kind, text); };
    }
    Character& own() { return *ours->People[0]; }
    Character& foe() { return *theirs->People[0]; }
    // Builds the expected line from the same text templates the game uses, so a change of wording
    // does not break the tests. With no number given, a number placeholder would stay in the text.
    static std::string line(int id, const std::string& name, const std::string& number = "") {
        std::string text = Texts::replace(Texts::fetch(id, 1), "@name@", name);
        return number.empty() ? text : Texts::replace(text, "@number@", number);
    }
};

TEST_F(BattleLog, LinesTakeTheirKindFromTheSubjectsSide) {
    // line() fetches its texts with form 1, so both people get that gender and the field picks the
    // same wording.
    own().gender = foe().gender = 1;
    struct Case {
        bool ours;
        const char* event;
        // Kept optional because a missing number is a case of its own: a hit without one is
        // reported as a hit that did nothing, just like zero or a negative number.
        std::optional<double> number;
        int kind;
        std::string text;
    };
    const std::string me = "Ysra (Dune Wardens)", them = "Korv (Salt Jackals)";
    // Kind 3 is bad news for the player, 1 good news and 2 neither. Harm gives 3 for our side and
    // 1 for theirs, and healing turns that round. Wounds to a leg, arm or eye and hits without
    // damage use the bare name; the other lines add the caravan in brackets.
    const Case cases[] = {
        {true, "got hit", 12, 3, line(65, me, "12")},
        {false, "got hit", 12, 1, line(65, them, "12")},
        {true, "got hit", std::nullopt, 2, line(3654, me)},
        {false, "got hit", 0, 2, line(3654, them)},
        {false, "got hit", -3, 2, line(3654, them)},
        {true, "bleeding", 2.5, 3, line(879, me, "2.5")},
        {false, "burning", 4, 1, line(880, them, "4")},
        {true, "die", std::nullopt, 3, line(881, me)},
        {false, "panic", std::nullopt, 1, line(882, them)},
        {false, "heal", 3, 3, line(883, them, "3")},
        {true, "heal", 3, 1, line(883, me, "3")},
        {true, "leg damage", std::nullopt, 3, line(1098, "Ysra")},
        {false, "arm damage", std::nullopt, 1, line(1097, "Korv")},
        {true, "eye damage", std::nullopt, 3, line(1099, "Ysra")},
        {false, "no damage hit", std::nullopt, 2, line(4183, "Korv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.ours ? " ours" : " theirs"));
        // Emptied each round so that exactly one delivery can be demanded, while the field's own
        // log keeps growing and is measured against its size before the call.
        delivered.clear();
        const std::size_t before = field->interfaceData.Messages.size();
        field->generateMessage(c.ours ? own() : foe(), c.event, c.number);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].first, c.kind);
        EXPECT_EQ(delivered[0].second, c.text);
        // A leftover @ would mean a placeholder that was never filled in.
        EXPECT_EQ(delivered[0].second.find('@'), std::string::npos);
        ASSERT_EQ(field->interfaceData.Messages.size(), before + 1);
        EXPECT_EQ(field->interfaceData.Messages.back().kind, c.kind);
        EXPECT_EQ(field->interfaceData.Messages.back().text, c.text);
    }
    // The log keeps the whole battle in order.
    EXPECT_EQ(field->interfaceData.Messages.front().text, cases[0].text);
    EXPECT_EQ(field->interfaceData.Messages.size(), std::size(cases));
}

TEST_F(BattleLog, NeutralsAnimalsAndUnknownEventsStayNeutralOrSilent) {
    // Band 3 makes the person neutral, so even a death, otherwise kind 1 or 3, is reported as kind
    // 2.
    foe().band = 3;
    field->generateMessage(foe(), "die");
    ours->addTransport(1);
    const TransportUnit& animal = *ours->Transport.back();
    field->generateMessage(animal, "die");
    field->generateMessage(animal, "got hit", 7);
    field->generateMessage(own(), "sneezed");
    field->generateMessage(own(), "");
    // Five events were sent, but the unknown one and the empty one must leave no line at all.
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].first, 2) << "a neutral's death";
    EXPECT_EQ(delivered[1], std::make_pair(2, line(881, animal.name()))) << "no caravan after an animal";
    EXPECT_EQ(delivered[2], std::make_pair(2, line(65, animal.name(), "7")));
}

TEST_F(BattleLog, ASoundFollowsItsPlaceOnTheView) {
    // A field point for a point of the view, the view offset by (-100, 40).
    field->MobilePart = std::make_shared<rt::Container>();
    field->MobilePart->x = -100;
    field->MobilePart->y = 40;
    // Works backwards from an offset to the view's middle at 320, 222.5: the view's own shift is
    // taken off before the point is turned into map coordinates. The cases can then be written as
    // distances the listener would notice.
    auto at = [&](double dx, double dy) {
        return field->screen2Map(320 + dx - field->MobilePart->x, 222.5 + dy - field->MobilePart->y);
    };
    struct Case {
        double dx, dy, factor, volume, pan;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0},         {0, 0, 0.5, 0.5, 0},    {0, 2000, 1, 0.0625, 0}, {0, -4000, 1, 0, 0},
        {0, 5000, 1, 0, 0},      {300, 0, 1, 0.9, 0.5},  {-300, 0, 1, 0.9, -0.5}, {600, 0, 1, 0.6, 1},
        {2000, 0, 1, 0.0625, 1}, {-900, 0, 1, 0.36, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        const PointRecord p = at(c.dx, c.dy);
        const auto placed = field->soundPlacementAt(p.x, p.y, c.factor);
        const double d = std::hypot(c.dx, c.dy);
        // Volume falls with the fourth power of the remaining share of 4000: at 2000 it is 0.5 to
        // the fourth, 0.0625. The cut at zero matters, because an even power hides the sign, and
        // at 5000 the sound would come back as 0.0039.
        EXPECT_NEAR(placed.volume, std::pow(std::max(4000 - d, 0.0) / 4000, 4) * c.factor, 1e-9);
        if (c.dx == 0) {
            EXPECT_NEAR(placed.volume, c.volume, 1e-9);
        }
        // Pan depends on the sideways distance alone and is full at 600: 300 gives 0.5, and 900 to
        // the left is held at -1.
        EXPECT_NEAR(placed.pan, c.pan, 1e-9);
    }
    // Only registered sounds play; whatever a name spells, it is never looked up as a file.
    EXPECT_FALSE(field->playSoundAt("../sounds/SFXClick", 0, 0).playing());
}

TEST_F(BattleLog, NobodyActingLeavesTheRecordAlone) {
    int updates = 0;
    field->onInterfaceUpdate = [&](InterfaceData&) { ++updates; };
    field->updateInterface();
    // An index past the people on the field must be treated like nobody acting, before the list is
    // read.
    field->nowActing = 7;
    field->updateInterface();
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(field->interfaceData.name.empty());
    field->nowActing = 0;
    field->updateInterface();
    EXPECT_EQ(updates, 1);
    // The record points at the listed person itself, not at a copy.
    EXPECT_EQ(field->interfaceData.characterPointer, field->ActList[0].get());
}

TEST_F(BattleLog, TheRecordShowsTheActorsFiguresRoundedAndHeld) {
    field->nowActing = 0;
    Character& p = *field->ActList[0];
    struct Case {
        double hp, morale, shownHP, shownMorale;
    };
    // Halves round up, so 14.5 shows 15 and 14.4 shows 14. Morale also ends up within 0 to 100: -3
    // shows as 0 and 112.6 as 100.
    for (const Case c : {Case{14.5, -3, 15, 0}, Case{14.4, 112.6, 14, 100}, Case{10, 49.5, 10, 50}}) {
        p.setHP(c.hp);
        p.setBattleMorale(c.morale);
        field->updateInterface();
        EXPECT_EQ(field->interfaceData.HP, c.shownHP) << c.hp;
        EXPECT_EQ(field->interfaceData.morale, c.shownMorale) << c.morale;
    }
    p.hasFirstAid = false;
    // The type and amount are left filled on purpose: with hasFirstAid false the record must blank
    // all three figures, whatever the person still holds.
    p.selectedFirstAidType = 5;
    p.selectedFirstAidAmount = 3;
    field->updateInterface();
    EXPECT_EQ(field->interfaceData.firstAidType, 0);
    EXPECT_EQ(field->interfaceData.firstAidName, "");
    EXPECT_EQ(field->interfaceData.firstAidAmount, 0);
    EXPECT_EQ(field->interfaceData.yourPeople, field->yourPeople);
    EXPECT_EQ(field->interfaceData.enemies, field->enemies);
}

TEST_F(BattleLog, AmmunitionFiguresFollowWhatIsLoadedAndCarried) {
    field->nowActing = 0;
    Character& p = *field->ActList[0];
    // Exactly one magazine's worth, so loading it leaves none to choose.
    const double magazine = WeaponsData::Weapons[rifle]->ammoCapacity;
    ASSERT_GT(magazine, 0);
    hand(p, rifle, 0, rifleRounds(), magazine);
    p.currSlot = 0;
    p.updateSelectedAmmo(0);
    field->updateInterface();
    // A reference to the field's own record, so the checks below see each later update without
    // fetching it again.
    const InterfaceData& d = field->interfaceData;
    EXPECT_FALSE(d.hasLoadedAmmo) << "nothing loaded yet";
    EXPECT_EQ(d.loadedAmmoName, "");
    EXPECT_EQ(d.loadedAmmoCaliber, 0);
    EXPECT_EQ(d.selectedAmmoAmount, magazine);
    // Copied, because the record's field is emptied once the rounds are loaded, and the name is
    // needed to compare with what was loaded.
    const std::string chosen = d.selectedAmmoName;
    EXPECT_NE(chosen, "");
    EXPECT_EQ(chosen, rt::toUpper(chosen));
    EXPECT_NE(d.selectedAmmoCaliber, 0);
    EXPECT_EQ(d.weaponInd, rifle);
    EXPECT_EQ(d.weaponCategory, 2);

    // Loading moves the whole stock from chosen to loaded, so the two amounts trade places: one
    // magazine and 0.
    ASSERT_TRUE(p.reload(0));
    field->updateInterface();
    EXPECT_TRUE(d.hasLoadedAmmo);
    EXPECT_EQ(d.loadedAmmoAmount, magazine);
    EXPECT_EQ(d.loadedAmmoName, chosen);
    EXPECT_NE(d.loadedAmmoCaliber, 0);
    EXPECT_EQ(d.selectedAmmoAmount, 0) << "every round carried is loaded";
    EXPECT_EQ(d.selectedAmmoName, "");
    EXPECT_EQ(d.selectedAmmoCaliber, 0);

    // Grenades count the slot's grenades.
    hand(p, grenade, 1);
    // A grenade needs no loading: the count of the selected slot is shown as loaded ammunition,
    // and at 0 the weapon counts as unloaded.
    p.grenadeAmounts[1] = 3;
    p.currSlot = 1;
    field->updateInterface();
    EXPECT_EQ(d.weaponCategory, 5);
    EXPECT_EQ(d.loadedAmmoAmount, 3);
    EXPECT_TRUE(d.hasLoadedAmmo);
    p.grenadeAmounts[1] = 0;
    field->updateInterface();
    EXPECT_FALSE(d.hasLoadedAmmo);
}

TEST_F(BattleLog, SightsCountOnlyWhenPoweredAndPickUpCountsBack) {
    field->nowActing = 0;
    Character& p = *field->ActList[0];
    hand(p, rifle, 0);
    p.currSlot = 0;
    p.attachments[0] = {6, 5}; // a scope and a laser, both on batteries
    field->updateInterface();
    EXPECT_FALSE(field->interfaceData.hasScope) << "no batteries";
    EXPECT_FALSE(field->interfaceData.hasLaser);
    // The 0 leaves the second place empty, so the laser stays off for want of one and not for want
    // of power.
    p.attachments[0] = {1, 0}; // a scope that needs none
    field->updateInterface();
    EXPECT_TRUE(field->interfaceData.hasScope);
    EXPECT_FALSE(field->interfaceData.hasLaser);

    // The person's square is cut to whole numbers to find the pile under their feet, the only one
    // the record looks at here.
    const int x = int(p.squareX), y = int(p.squareY);
    auto dropped = std::make_shared<std::vector<DroppedWeaponEntry>>(3);
    (*dropped)[0].type = 1;
    (*dropped)[1].type = 3;
    (*dropped)[2].type = 21;
    field->DroppedWeapons[std::size_t(x)][std::size_t(y)] = dropped;
    struct Case {
        double pos;
        int type;
    };
    // The position counts back from the end of the pile, so the entry is size - 1 - position: with
    // three entries, 0 gives the last, type 21, and 2 gives the first, type 1.
    for (const Case c : {Case{0, 21}, Case{1, 3}, Case{2, 1}}) {
        p.pickUpPos = c.pos;
        field->updateInterface();
        EXPECT_TRUE(field->interfaceData.anyWeaponsToPickUp);
        EXPECT_EQ(field->interfaceData.pickUpWeaponType, c.type) << c.pos;
        EXPECT_EQ(field->interfaceData.pickUpWeaponName, Texts::fetch(WeaponsData::Weapons[c.type]->name));
    }
    // The pile is emptied but stays in its square, so an existing list with no entries must read
    // the same as no weapons at all.
    field->DroppedWeapons[std::size_t(x)][std::size_t(y)]->clear();
    field->updateInterface();
    EXPECT_FALSE(field->interfaceData.anyWeaponsToPickUp);
    EXPECT_EQ(field->interfaceData.pickUpWeaponType, 0);
    EXPECT_EQ(field->interfaceData.pickUpWeaponName, "");
}

} // namespace
} // namespace q2
