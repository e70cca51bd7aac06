/*
 * Checks the fourth town page, where works are bought, founded, expanded, downsized and sold.
 * bare() puts a town without works into the game, add() gives it some, and tab() opens one of
 * three pages of cards. A deal then runs from a card's button, through the number pad if it needs
 * an amount, to the yes/no box whose approval moves money, workers and storage. Cards and buttons
 * are built by updateIndustries(), so a change to the town or the player's money has to be
 * followed by that call before it shows.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/town/TownMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "IsoEngine/town/town_fixture.h"
#include "platform/serial/SavedFields.h"

namespace q2::testing {
namespace {

constexpr int home = 3; // an ordinary town: open to new works, storage may grow

class Industries : public TownScreen {
protected:
    // The town with only the works a test gives it.
    Town& bare(int number = home, double population = 100, bool stable = false) {
        // Replaces the game's town under this number, so a reference from an earlier call for the
        // same number must not be used again. The works made from the preset are cleared, and a
        // test that wants other idle hands or another treasury sets them afterwards.
        TownPreset preset = Presets::tables().Towns().at(number);
        preset.noPeopleToHire = true;
        preset.obligatoryPeople.clear();
        preset.population = population;
        preset.stableEmployment = stable;
        auto t = std::make_shared<Town>(number, game.get(), preset);
        game->Towns[std::size_t(number)] = t;
        t->industries.clear();
        t->playersIndustries.clear();
        t->unemployed = 10;
        t->money = 1e6;
        return *t;
    }
    std::shared_ptr<Industry> add(Town& t, int type, double workers, bool players = false) {
        auto works = std::make_shared<Industry>(type, workers, &t);
        (players ? t.playersIndustries : t.industries).push_back(works);
        return works;
    }
    std::shared_ptr<TownMode> tab(int number, int page) {
        // Town page 4 has three pages of its own: 0 for the town's works, 1 for the player's, 2
        // for new ones. Entering may have built another of them, hence the update after the
        // choice.
        auto s = enter(number, 4);
        s->industriesPage = page;
        s->updateIndustries();
        return s;
    }
    // A press and release on the middle of a button, through the stage.
    void press(const rt::ContainerPtr& button) {
        ASSERT_TRUE(button);
        const rt::Rect r = button->getBounds(nullptr);
        click(button->localToGlobal({r.x + r.width / 2, r.y + r.height / 2}));
    }
    static void approve(TownMode& s) {
        ASSERT_TRUE(s.confirmDialogue->visible);
        s.confirmDialogue->onApprove();
        s.confirmDialogue->visible = false;
    }
    static void padOk(TownMode& s, double value) {
        ASSERT_TRUE(s.calculator->visible);
        s.calculator->setValue(value);
        // The callback is copied before the pad closes, so it can be run afterwards whatever
        // close() does with the pad's state.
        auto done = s.calculator->onDone;
        s.calculator->close();
        done(value);
    }
};

TEST_F(Industries, EssentialWhenTheTownWouldRunShortOfAnOutputOrItsCategory) {
    struct Case {
        const char* name;
        std::vector<int> others; // the town's other works
        int type; // the works tested
        double population;
        bool essential;
    };
    // Population and other works are the two sources of demand here. With nobody living in the
    // town, the forage of type 3 is needed as long as the herd works of type 1 uses it, and
    // without the herd the same works is not essential.
    const std::vector<Case> cases = {
        {"its forage feeds the herds", {1}, 3, 0, true},
        {"its mutton feeds the people", {}, 1, 500, true},
        {"nobody uses its forage", {}, 3, 0, false},
    };
    for (const Case& c : cases) {
        Town& t = bare(home, c.population);
        for (int other : c.others) add(t, other, 5);
        auto works = add(t, c.type, 1);
        EXPECT_EQ(TownMode::isEssential(t, *works), c.essential) << c.name;
    }
}

TEST_F(Industries, TownTabOffersWhatIsForSaleAndNotEssential) {
    // Nobody lives here, so the herd is the one reason to hold on to the forage. The three cards
    // cover essential, not for sale and free to buy, the last with money for exactly its price.
    Town& t = bare(home, 0);
    auto forage = add(t, 3, 1); // essential: the herd below eats it
    add(t, 1, 5)->forSale = false;
    auto spare = add(t, 7, 1);
    player->money = spare->price();
    auto s = tab(home, 0);
    ASSERT_EQ(s->townIndustryItems.size(), 3u);
    EXPECT_TRUE(forage->essential);
    EXPECT_FALSE(s->townIndustryItems[0].buyButton);
    EXPECT_FALSE(s->townIndustryItems[1].buyButton);
    EXPECT_TRUE(s->townIndustryItems[2].buyButton);

    // Once the story is over and the player may break the economy, everything is offered, at
    // three times the price for what is essential.
    game->Story->finishedTheGame = true;
    game->canBreakEconomy = true;
    player->money = 1e9;
    s->updateIndustries();
    EXPECT_TRUE(s->townIndustryItems[0].buyButton);
    EXPECT_EQ(forage->price(), 3 * forage->pricePerUnit());
}

TEST_F(Industries, PlayersTabButtonsFollowTheirRules) {
    Town& t = bare();
    t.unemployed = -2;
    auto well = add(t, 9, 2, true); // cannot be downsized, needs nothing
    auto mill = add(t, 7, 1, true); // needs wool, which the town lacks
    player->money = 1e9;
    auto s = tab(home, 1);
    ASSERT_EQ(s->playersIndustryItems.size(), 2u);
    const std::string idle = s->playersIndustriesUnemployedText->text();
    // The count of -2 is shown as 0, and with no idle hands neither card offers to expand.
    EXPECT_EQ(idle.substr(idle.size() - 3), ": 0");
    EXPECT_FALSE(s->playersIndustryItems[0].downsizeButton);
    EXPECT_TRUE(s->playersIndustryItems[0].sellButton);
    EXPECT_FALSE(s->playersIndustryItems[1].sellButton);
    EXPECT_TRUE(s->playersIndustryItems[1].downsizeButton);
    for (const auto& card : s->playersIndustryItems) EXPECT_FALSE(card.expandButton);
    EXPECT_FALSE(s->playersIndustriesButtons[0]->visible); // no storage yet
    EXPECT_TRUE(s->playersIndustriesButtons[2]->visible);
    EXPECT_FALSE(s->playersIndustriesButtons[3]->visible);

    // With idle hands a natural resource grows only back to the largest size seen.
    t.unemployed = 5;
    s->updateIndustries();
    EXPECT_FALSE(s->playersIndustryItems[0].expandButton);
    EXPECT_TRUE(s->playersIndustryItems[1].expandButton);
    // The well has 2 workers and its largest size is no higher, so idle hands alone do not let it
    // expand. A largest size of 4 leaves room for two more.
    well->maxSize = 4;
    s->updateIndustries();
    EXPECT_TRUE(s->playersIndustryItems[0].expandButton);
    EXPECT_EQ(mill->maxSize, 1);
}

TEST_F(Industries, CandidatesWalkBothListsAndRespectTheTown) {
    Town& t = bare();
    add(t, 3, 1);
    std::vector<int> expected;
    // The types the town could have come first, and the preset's own works after them. A type
    // already present is left out of both walks, while one named in both lists is expected twice.
    for (int type : t.possibleIndustries())
        if (type != 3) expected.push_back(type);
    for (const auto& p : t.preset().industries)
        if (p.type != 3) expected.push_back(p.type);
    EXPECT_EQ(TownMode::industryCandidates(t), expected);

    Town& stable = bare(home, 100, true);
    EXPECT_TRUE(TownMode::industryCandidates(stable).empty());
    auto s = tab(home, 2);
    EXPECT_TRUE(s->newIndustryItems.empty());
    EXPECT_TRUE(s->noNewIndustriesText->visible);

    Town& leafless = bare(23);
    leafless.setBannedGoods({104});
    const auto types = TownMode::industryCandidates(leafless);
    // Runs after types is filled, as this call replaces the town that leafless refers to. Banning
    // good 104 must have taken away exactly one entry of type 21.
    const auto all = TownMode::industryCandidates(bare(23));
    EXPECT_EQ(std::count(all.begin(), all.end(), 21) - 1, std::count(types.begin(), types.end(), 21));
}

TEST_F(Industries, LongOutputNamesAreInitialledFromFourOutputs) {
    Town& t = bare();
    // The last line of a card lists the outputs. With four of them the names are shortened to
    // initials, and with three they stay whole.
    const auto four = TownMode::industryLines(Industry(19, 1, &t), false).back();
    const auto three = TownMode::industryLines(Industry(14, 1, &t), false).back();
    EXPECT_NE(four.find(". "), std::string::npos) << four;
    EXPECT_EQ(three.find(". "), std::string::npos) << three;
    // A type without a row still makes a card.
    EXPECT_EQ(TownMode::industryLines(Industry(999, 1, &t), false).size(), 5u);
}

TEST_F(Industries, DealsMoveMoneyWorkersAndStorageAsTheTableSays) {
    struct Row {
        const char* deal;
        double caravan, townMoney, unemployed, storage;
    };
    // One works of type 7 (15 kg a worker) at 2 workers, or a candidate of it for "start".
    Town& probe = bare();
    const Industry sample(7, 1, &probe);
    const double unit = sample.pricePerUnit();
    // Buying two workers costs two units, none of which reaches the treasury. Founding costs three
    // units for one worker, while expanding by three costs one unit each. Downsizing returns 35
    // percent of a unit, and selling 55 percent of the price. Storage follows the workers at 15 kg
    // each, so three more give 45.
    const std::vector<Row> rows = {
        {"buy", -2 * unit, 0, 0, 30},
        {"start", -3 * unit, 3 * unit, -1, 15},
        {"expand", -3 * unit, 3 * unit, -3, 45},
        {"downsize", unit * 0.35, -unit * 0.35, 1, -15},
        {"sell", 2 * unit * 0.55, -2 * unit * 0.55, 0, -30},
    };
    for (const Row& row : rows) {
        reset();
        game->setMode(GameData::travelMode);
        Town& t = bare(home, 0); // nobody to go short of the works' cloth
        t.playersStorageSpace = 100;
        const std::string deal = row.deal;
        if (deal == "buy") add(t, 7, 2);
        else if (deal != "start") add(t, 7, 2, true);
        if (deal == "sell") add(t, 6, 5); // the town can feed the works its wool
        // Fetched again because reset() may have replaced the game this pointer came from.
        player = game->Caravans[0];
        player->money = 1e9;
        auto s = tab(home, deal == "buy" ? 0 : deal == "start" ? 2 : 1);
        t.unemployed = 10; // entering reckons the idle anew
        s->updateIndustries();
        const double money = player->money, townMoney = t.money, idle = t.unemployed;
        if (deal == "buy") press(s->townIndustryItems[0].buyButton);
        if (deal == "start") {
            const auto& types = TownMode::industryCandidates(t);
            // Cards stand in the order of the candidates, so the position of type 7 in this list
            // is also the index of its card.
            const auto at = std::find(types.begin(), types.end(), 7) - types.begin();
            ASSERT_TRUE(s->newIndustryItems[std::size_t(at)].buyButton);
            s->startIndustry(int(at)); // its card lies below the fold
        }
        if (deal == "expand") {
            press(s->playersIndustryItems[0].expandButton);
            padOk(*s, 3);
        }
        if (deal == "downsize") {
            press(s->playersIndustryItems[0].downsizeButton);
            padOk(*s, 1);
        }
        if (deal == "sell") press(s->playersIndustryItems[0].sellButton);
        approve(*s);
        EXPECT_NEAR(player->money - money, row.caravan, 1e-6) << row.deal;
        EXPECT_NEAR(t.money - townMoney, row.townMoney, 1e-6) << row.deal;
        EXPECT_EQ(t.unemployed - idle, row.unemployed) << row.deal;
        EXPECT_EQ(t.playersStorageSpace - 100, row.storage) << row.deal;
        // A bought works leaves the town's list for the player's. A sold one goes the other way
        // and joins the wool works of type 6, which makes two.
        const std::size_t players = deal == "sell" ? 0 : 1, towns = deal == "sell" ? 2 : 0;
        EXPECT_EQ(t.playersIndustries.size(), players) << row.deal;
        EXPECT_EQ(t.industries.size(), towns) << row.deal;
    }
}

TEST_F(Industries, DownsizeRefusedForStorageNamesTheShortfall) {
    Town& t = bare();
    t.playersStorageSpace = 100;
    t.addToStock(1, 90, t.playersStorage);
    ASSERT_NEAR(t.occupiedPlayersStorageSpace(), 90, 1e-9);
    auto works = add(t, 6, 2, true); // 20 kg a worker
    auto s = tab(home, 1);
    press(s->playersIndustryItems[0].downsizeButton);
    // One worker fewer would cut the storage from 100 to 80 kg, 10 short of the 90 in use. The 10
    // kg still free do not cover the 20 of a single worker, so the message gives 0 as the number
    // that can go.
    padOk(*s, 1);
    EXPECT_FALSE(s->confirmDialogue->visible);
    EXPECT_TRUE(s->messageDialogue->visible);
    EXPECT_EQ(works->employees, 2);
    EXPECT_EQ(s->messageDialogue->text->text(),
              TownMode::industryText(
                  3398, {{"@number@", "1"}, {"@weight@", "10 kg"}, {"@expand@", "10"}, {"@downsize@", "0"}}));
}

TEST_F(Industries, DownsizingToNothingDropsTheWorksAndItsTypeComesBack) {
    Town& t = bare();
    t.playersStorageSpace = 100;
    t.money = 1; // the refund empties the treasury and is paid in full
    add(t, 7, 2, true);
    const double money = player->money;
    auto s = tab(home, 1);
    press(s->playersIndustryItems[0].downsizeButton);
    EXPECT_EQ(s->calculator->max, 2);
    padOk(*s, 2);
    approve(*s);
    EXPECT_TRUE(t.playersIndustries.empty());
    // Unlike after a sale, nothing passes to the town: the works is gone from both lists, and its
    // type can be founded again.
    EXPECT_TRUE(t.industries.empty());
    EXPECT_EQ(t.money, 0);
    EXPECT_NEAR(player->money - money, 2 * Industry(7, 1, &t).pricePerUnit() * 0.35, 1e-6);
    const auto types = TownMode::industryCandidates(t);
    EXPECT_NE(std::find(types.begin(), types.end(), 7), types.end());
}

TEST_F(Industries, StartingInTwoTownsOpensAPlaceOnTheirMap) {
    for (const auto& [number, place] : std::vector<std::pair<int, std::size_t>>{{20, 0}, {17, 1}}) {
        Town& t = bare(number);
        // Hidden first, so that a visible place must come from founding the works.
        for (auto& l : t.locations) l.visible = false;
        player->money = 1e9;
        auto s = tab(number, 2);
        ASSERT_FALSE(s->newIndustryItems.empty()) << number;
        press(s->newIndustryItems[0].buyButton);
        approve(*s);
        ASSERT_LT(place, t.locations.size());
        EXPECT_TRUE(t.locations[place].visible) << number;
        ASSERT_EQ(t.playersIndustries.size(), 1u);
        EXPECT_EQ(t.playersIndustries.front()->maxSize, 1);
        game->setMode(GameData::travelMode);
    }
}

TEST_F(Industries, ExpansionPadTakesWholeWorkersAndPayingInAFractionByMax) {
    Town& t = bare();
    // Workers are whole, so 3.7 idle hands allow 3. Money is not rounded: paying in the pad's
    // maximum moves the full 1234.56 and leaves exactly 0.
    t.unemployed = 3.7;
    auto works = add(t, 7, 1, true);
    player->money = 1e9;
    auto s = tab(home, 1);
    press(s->playersIndustryItems[0].expandButton);
    EXPECT_EQ(s->calculator->max, 3);
    s->calculator->close();

    player->money = 1234.56;
    s->updateIndustries();
    press(s->playersIndustriesButtons[2]);
    EXPECT_EQ(s->calculator->max, 1234.56);
    padOk(*s, s->calculator->max);
    EXPECT_EQ(player->money, 0);
    EXPECT_EQ(t.playersMoney, 1234.56);
    EXPECT_EQ(works->employees, 1);
}

TEST_F(Industries, StorageButtonOpensTheBarterWindowOverTheStorage) {
    Town& t = bare();
    // The storage button is hidden without storage space, so the town gets some before the page is
    // built.
    t.playersStorageSpace = 50;
    auto s = tab(home, 1);
    press(s->playersIndustriesButtons[0]);
    EXPECT_TRUE(s->tradeWindow->visible);
    s->tradeWindow->onExit();
    EXPECT_FALSE(s->tradeWindow->visible);
}

TEST_F(Industries, SavesKeepTheLargestSizeButNeverEssential) {
    Town& t = bare();
    Industry works(3, 4, &t);
    works.maxSize = 6;
    works.essential = true;
    const rt::Value record = rt::writeSaved(works, Industry::variablesToSave);
    // Starts with other values than the saved works, so the 6 must come from the record. essential
    // was true when written and is still false here, as it does not travel with the save.
    Industry copy(1, 1, &t);
    ASSERT_TRUE(rt::readSaved(copy, record, Industry::variablesToSave).ok());
    EXPECT_EQ(copy.maxSize, 6);
    EXPECT_FALSE(copy.essential);
}

TEST_F(Industries, PagesLookRight) {
    Town& t = bare(23);
    for (const auto& p : t.preset().industries) add(t, p.type, 3);
    for (int type : {1, 9, 19, 22}) add(t, type, 2, true);
    t.playersStorageSpace = 400;
    t.playersMoney = 1500;
    player->money = 3e6;
    const std::vector<std::pair<int, std::string>> pages = {
        {0, "industries_town.png"}, {1, "industries_player.png"}, {2, "industries_new.png"}};
    auto s = tab(23, 0);
    t.unemployed = 20;
    for (const auto& [page, file] : pages) {
        s->industriesPage = page;
        s->updateIndustries();
        runner.step(1);
        // The pictures are written out for viewing. The test fails when one cannot be saved, not
        // on how it looks.
        ASSERT_TRUE(runner.save(outPath(file)));
    }
    s->industriesPage = 1;
    s->updateIndustries();
    press(s->playersIndustryItems[0].expandButton);
    runner.step(1);
    ASSERT_TRUE(runner.save(outPath("industries_pad.png")));
    EXPECT_TRUE(s->calculator->visible);
}

} // namespace
} // namespace q2::testing
