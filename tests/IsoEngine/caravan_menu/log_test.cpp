/*
 * Tests the log page of the caravan menu: its bookmarks, the known prices browser, the economy
 * chart, and the sheets of missions and relations. A test fills the game's story, towns and prices
 * or the player's history, then opens the page or uses a bookmark so that the menu rebuilds its
 * lists, and reads the texts back out of the scrollable areas. Free play has two sheets and story
 * mode three, so a bookmark's position is not its category. The text and name tables outlive a
 * single test, so changes to them go through helpers that keep the originals for TearDown.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/List.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/economy/ConsProdGraph.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Item.h"
#include "caravan_menu_fixture.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"

namespace q2 {
namespace {

using testing::CaravanMenuScreen;

// Game time and the times of prices and history points count in seconds, so ages are given as
// multiples of this.
constexpr double day = 86400;
// Item type numbers. The enum is unscoped so that they pass as plain ints to price, Item and the
// history maps.
enum : int { water = 1, meal = 72, flour = 70, rifle = 2 };

class Log : public CaravanMenuScreen {
protected:
    // Puts the shared tables back before the base class takes the screen down, or later tests
    // would read the altered texts. A saved name without a value means the character had no entry,
    // so the entry is erased and not left blank.
    void TearDown() override {
        for (const auto& [id, row] : savedTexts) Texts::setRow(id, row);
        for (const auto& [k, name] : savedNames) {
            if (name) Dialogues::characterNames()[k] = *name;
            else Dialogues::characterNames().erase(k);
        }
        CaravanMenuScreen::TearDown();
    }
    void write(int id, const std::string& text) {
        // Only the first change of a row saves it, so a second write to the same id cannot replace
        // the original with test text.
        if (!savedTexts.count(id)) savedTexts[id] = Texts::row(id);
        Texts::Row row = savedTexts[id];
        row[Texts::english].text = text;
        // The female wording is emptied so that the row holds no English wording but the test's
        // own.
        row[Texts::english].female.clear();
        Texts::setRow(id, row);
    }
    // An empty id removes the character from the names table. As with the texts, the first call
    // alone records what was there, including that there was nothing.
    void nameCharacter(int k, std::optional<std::string> id) {
        auto& names = Dialogues::characterNames();
        if (!savedNames.count(k))
            savedNames[k] = names.contains(k) ? std::optional<std::string>(names[k]) : std::nullopt;
        if (id) names[k] = *id;
        else names.erase(k);
    }
    static void story(GameData& g) { g.storyMode = true; }

    void towns(int last) {
        // A town's number is its index, hence one slot more than the last number, with slot 0 not
        // filled here. Resizing also drops towns above the last, which the tests of vanished towns
        // rely on.
        game->Towns.resize(std::size_t(last) + 1);
        for (int n = 1; n <= last; ++n) game->Towns[std::size_t(n)] = std::make_shared<Town>(n, game.get());
    }
    void price(int item, int town, int location, double buy, double sell, double buyTime, double sellTime) {
        // KnownPrice takes the two times before the two prices, the other way round from this
        // helper's arguments. The tests pass NAN for a side on which no price was seen.
        game->knownPrices.push_back(KnownPrice{item, town, location, buyTime, sellTime, buy, sell});
    }
    // The log open on a bookmark, chosen as the player does.
    void openLog(int position = 0) {
        open(CaravanMenu::logPage);
        // The current bookmark is hidden and cannot be clicked, so it is skipped. Position counts
        // the bookmarks from the left, which in free play makes 1 the relations sheet and in story
        // mode the missions.
        if (menu->currLogCategory != position) clickOn(*menu->logBookmarks[std::size_t(position)].disp);
        // A failed assertion here leaves just this helper, and the calling test goes on.
        ASSERT_EQ(menu->currLogCategory, position);
    }
    static std::vector<std::string> texts(const ScrollableArea& area) {
        std::vector<std::string> out;
        // Entries that are not text are passed over, so the result's indices match contentList
        // only where an area holds nothing but text.
        for (const AreaContentEntry& e : area.contentList)
            if (const auto* t = dynamic_cast<const EngineText*>(e.item.get())) out.push_back(t->text());
        return out;
    }
    // The rows of the known-prices list, six cells each.
    std::vector<std::vector<std::string>> rows() const {
        const auto cells = texts(*menu->knownPricesArea.listArea);
        std::vector<std::vector<std::string>> out;
        // A row is town and place, buying price, selling price, a slash and the two ages in days.
        // Cells left over after the last full six are ignored.
        for (std::size_t i = 0; i + 6 <= cells.size(); i += 6)
            out.emplace_back(cells.begin() + long(i), cells.begin() + long(i) + 6);
        return out;
    }
    std::string shownItem() const { return menu->knownPricesArea.itemName->text(); }
    static std::string itemName(int type) { return rt::toUpper(Item(type, 1).name()); }
    std::string place(int town, int location) const {
        // The town must exist and have that location, as neither is checked here. Tests with
        // vanished towns or places therefore never ask for their names.
        const Town& t = *game->Towns[std::size_t(town)];
        return rt::toUpper(t.name()) + " : " + rt::toUpper(Texts::fetch(t.locations[std::size_t(location)].name));
    }
    void clickBookmarkHandler(int position) {
        rt::Event e(rt::events::CLICK);
        // The handler tells which bookmark was meant by the event's currentTarget. Calling it
        // directly is the way to reach the current bookmark, which is hidden on the stage.
        e.currentTarget = menu->logBookmarks[std::size_t(position)].disp.get();
        menu->clickOnLogBookmark(&e);
    }

    std::map<int, Texts::Row> savedTexts;
    std::map<int, std::optional<std::string>> savedNames;
};

TEST_F(Log, BookmarksShareTheSheetsWidthAndCutTheirTitles) {
    // At 50 characters the title is longer than both limits, 34 and 22, so it is cut in either
    // mode.
    write(2176, "An account of the caravan's trade and its earnings");
    struct Case {
        bool story;
        std::vector<int> categories;
        double width;
        std::size_t cut;
    };
    // The bookmarks and the gaps of 5 between them fill 640 in both modes: 2 x 317.5 + 5 and 3 x
    // 210 + 2 x 5.
    const Case cases[] = {{false, {1, 3}, 317.5, 34}, {true, {1, 2, 3}, 210, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // The plus turns the lambda into a plain function pointer, which gives both branches of
        // the choice the same type.
        rebuild(c.story ? story : +[](GameData&) {});
        EXPECT_EQ(menu->logCategories, c.categories);
        EXPECT_DOUBLE_EQ(menu->logBookmarkWidth, c.width);
        ASSERT_EQ(menu->logBookmarks.size(), c.categories.size());
        ASSERT_EQ(menu->logPages.size(), c.categories.size());
        for (std::size_t i = 0; i < c.categories.size(); ++i) {
            const auto& mark = menu->logBookmarks[i];
            EXPECT_EQ(mark.category, c.categories[i]);
            EXPECT_EQ(menu->logPages[i].category, c.categories[i]);
            // With three bookmarks the left edges fall at 10, 225 and 440.
            EXPECT_DOUBLE_EQ(mark.disp->x, 10 + double(i) * (c.width + 5));
            EXPECT_DOUBLE_EQ(mark.disp->y, 12);
        }
        const std::string title = menu->logBookmarks[0].text->text();
        EXPECT_EQ(title, rt::toUpper(Texts::fetch(2176, 0, int(c.cut))));
        EXPECT_LE(title.size(), c.cut);
        EXPECT_EQ(title.substr(0, 6), "AN ACC");
        // No missions sheet in free play.
        EXPECT_EQ(menu->logPages[1].acceptedArea != nullptr, c.story);
    }
}

TEST_F(Log, ABookmarkClickedThroughTheStageRaisesTheSheetAroundIt) {
    rebuild(story);
    openLog();
    EXPECT_FALSE(menu->logBookmarks[0].disp->visible);
    EXPECT_TRUE(menu->economyGraph->visible);
    runner.step();
    const double w = menu->logBookmarkWidth;
    // Samples the middle of a bookmark one pixel above its top edge at 12. With a width of 210,
    // position 0 is read at x 115 and position 2 at x 545.
    auto tabTop = [&](int position) { return runner.pixel(int(10 + position * (w + 5) + w / 2), 11); };
    // Paper above a bookmark's top edge where the sheet rises, the frame's leather elsewhere.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        // Compares the three low colour bytes one by one and allows each a difference of 24, so
        // shading in the artwork does not matter. The top byte is ignored.
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
        return true;
    };
    // Taken while sheet 0 is raised, this colour is the reference for a raised sheet once bookmark
    // 2 has been clicked.
    const std::uint32_t raisedBefore = tabTop(0);
    EXPECT_FALSE(near(raisedBefore, tabTop(2)));

    sounds.clear();
    clickOn(*menu->logBookmarks[2].disp);
    EXPECT_EQ(menu->currLogCategory, 2);
    EXPECT_EQ(sounds, std::vector<std::string>{"SFXPage"});
    EXPECT_FALSE(menu->economyGraph->visible);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->logBookmarks[i].disp->visible, i != 2);
        EXPECT_EQ(menu->logPages[i].disp->visible, i == 2);
    }
    // The heading takes the hidden bookmark's place, 5 in from its left edge: 2 x 215 + 15 = 445.
    EXPECT_DOUBLE_EQ(menu->logCurrName->x, 2 * (w + 5) + 15);
    EXPECT_EQ(menu->logCurrName->text(), menu->logBookmarks[2].text->text());
    runner.step();
    EXPECT_TRUE(near(tabTop(2), raisedBefore));
    EXPECT_FALSE(near(tabTop(0), raisedBefore));

    // The current one cannot be reached on screen; its handler refreshes in silence.
    game->Story->specificReputations[4] = 7;
    sounds.clear();
    clickBookmarkHandler(2);
    EXPECT_TRUE(sounds.empty());
    bool shown = false;
    for (const auto& t : texts(*menu->logPages[2].mainArea))
        if (t == rt::toUpper(Texts::fetch(2183)) + ": +7") shown = true;
    EXPECT_TRUE(shown);
}

TEST_F(Log, TheLogKeepsItsBookmarkBetweenVisitsAndAsksForItsTutorial) {
    rebuild([](GameData& g) { g.showTutorial = true; });
    open(CaravanMenu::overviewPage);
    // An open tutorial is stepped past before the test goes on clicking, here and after the log
    // has put up its own.
    if (game->tutorialOn) game->tutorialProceed();
    clickTab(CaravanMenu::logPage);
    EXPECT_TRUE(game->displayedTutorials[CaravanMenu::logTutorial]);
    if (game->tutorialOn) game->tutorialProceed();
    clickOn(*menu->logBookmarks[1].disp);
    // Leaving for another page and coming back must not return the log to its first sheet.
    clickTab(CaravanMenu::crewPage);
    clickTab(CaravanMenu::logPage);
    EXPECT_EQ(menu->currLogCategory, 1);
    EXPECT_TRUE(menu->logPages[1].disp->visible);
}

TEST_F(Log, RelationValuesRoundHalvesUpAndSignOnlyPositiveOnes) {
    // Halves go up towards the larger number, not away from zero: -2.5 becomes -2 and 2.5 becomes
    // 3. Zero gets no sign, and a negative number brings its own.
    const std::pair<double, std::string> cases[] = {{0, "0"},    {3.6, "+4"},  {-2.4, "-2"}, {-2.5, "-2"},
                                                    {2.5, "+3"}, {-2.6, "-3"}, {12, "+12"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(CaravanMenu::relationValue(value), text) << value;
}

TEST_F(Log, FreePlayListsOnlyRenownAndSmugglingAndNoCharacters) {
    auto& reps = game->Story->specificReputations;
    // All eight reputations get a value so that the six not meant for free play would show up if
    // they were listed. The character relation below is set for the same reason.
    for (int k = 1; k <= 8; ++k) reps[k] = k;
    reps[6] = -2.5;
    game->Story->characterRelations[3] = 10;
    openLog(1);
    const auto lines = texts(*menu->logPages[1].mainArea);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], rt::toUpper(Texts::fetch(2185)) + ": -2");
    EXPECT_EQ(lines[1], rt::toUpper(Texts::fetch(4289)) + ": +8");
}

TEST_F(Log, TheStoryListsNamedPeopleAndMetFactionsUnderTheirHeads) {
    rebuild(story);
    auto& s = *game->Story;
    s.specificReputations.clear();
    s.specificReputations[1] = 3.6;
    s.specificReputations[2] = NAN; // no value: no line
    s.specificReputations[9] = 5; // no name: no line
    // These three characters never appear on the sheet, however strong their relation. The search
    // below skips them too, so that it finds one who does.
    for (const int hidden : {34, 35, 37}) s.characterRelations[hidden] = 50;
    int named = 0; // a character the names table knows
    // The table holds text ids as strings, and one that is not a number gives NAN and names
    // nobody. The first usable character is taken, so the test does not depend on a particular
    // entry.
    for (const auto& [k, id] : Dialogues::characterNames())
        if (k != 34 && k != 35 && k != 37 && !std::isnan(rt::stringToNumber(id))) {
            named = k;
            break;
        }
    ASSERT_GT(named, 0);
    s.characterRelations[named] = -2.4;
    s.characterRelations[900] = 4; // no entry in the names table
    // Makes sure that 900 really has no name. TearDown gives the entry back if there was one.
    nameCharacter(900, std::nullopt);
    const auto& factions = Presets::tables().factionNames;
    ASSERT_TRUE(factions.contains(2) && factions.contains(7));
    // Faction 7 is revealed before 2, yet the lines are expected in the order of their numbers.
    // Faction 3 has an entry set to false, which must count as not met.
    game->revealedFactions[7] = true;
    game->revealedFactions[2] = true;
    game->revealedFactions[3] = false;
    game->setFactionRelations(2, 0, 12.5);
    openLog(2);
    std::vector<std::string> expected{
        rt::toUpper(Texts::fetch(2180)) + ": +4",
        rt::toUpper(Texts::fetch(2187)) + ":",
        rt::toUpper(Texts::fetch(int(rt::stringToNumber(Dialogues::characterName(named))))) + ": -2",
        rt::toUpper(Texts::fetch(2188)) + ":",
        rt::toUpper(Texts::fetch(factions.at(2))) + ": +13",
        rt::toUpper(Texts::fetch(factions.at(7))) + ": " + CaravanMenu::relationValue(game->getFactionRelations(7)),
    };
    EXPECT_EQ(texts(*menu->logPages[2].mainArea), expected);
    // Heads stand 20 above their first line and leave 30 to it.
    std::vector<double> ys;
    for (const auto& e : menu->logPages[2].mainArea->contentList) ys.push_back(e.y);
    // Lines are 20 apart. After the line at 10 the next would stand at 30, so the head goes to 50
    // and its first line to 80; the second head follows at 100 + 20 = 120.
    EXPECT_EQ(ys, (std::vector<double>{10, 50, 80, 120, 150, 170}));

    // Nobody's attitude and no faction met: neither head.
    s.characterRelations.clear();
    // Only the hidden characters keep a relation, so the head for people must be left out even
    // though the relations are not empty.
    for (const int hidden : {34, 35, 37}) s.characterRelations[hidden] = 50;
    game->revealedFactions.clear();
    clickBookmarkHandler(2);
    EXPECT_EQ(texts(*menu->logPages[2].mainArea), std::vector<std::string>{expected[0]});
}

TEST_F(Log, MissionTextsFillTheirPlaceholdersOnceAndStackByHeight) {
    rebuild(story);
    towns(3);
    auto& s = *game->Story;
    s.qgMissionTown1 = 1;
    s.qgMissionTown2 = 3;
    s.qgMissionAmount = 250;
    // Turns a quest number into the id of its text. A quest without a description throws here and
    // fails the test at once.
    const auto id = [](int quest) { return GameData::missionDescriptions.at(quest); };
    // The placeholder stands twice on purpose: the first is filled and the second must stay as
    // written.
    write(id(44), "Carry @grams@ to @townname@, not to @townname@.");
    write(id(45), "Bring @kilograms@ of salt to @townname@.");
    // Here and in the next text the two towns come in opposite order, which shows that they are
    // matched by name and not by position.
    write(id(40), "From @town1@ to @town2@.");
    write(id(43), "Between @town2@ and @town1@, a long way that will need more than one line of this sheet to tell "
                  "in full, as the longer orders always do.");
    write(id(1), "Plain words.");
    // The numbers are out of order so that the sheet is seen to keep the order of the list and not
    // to sort it.
    s.acceptedQuests = {44, 43, 1};
    s.completedQuests = {40};
    s.failedQuests = {45};
    openLog(1);
    const std::string one = game->Towns[1]->name(), three = game->Towns[3]->name();
    const auto& page = menu->logPages[1];
    const auto accepted = texts(*page.acceptedArea);
    ASSERT_EQ(accepted.size(), 3u);
    EXPECT_EQ(accepted[0], "Carry 250" + Texts::fetch(13) + " to " + one + ", not to @townname@.");
    // The 8 and the 5 are the lengths of "Between " and " and ", so the comparison stops right
    // after the second town's name.
    EXPECT_EQ(accepted[1].substr(0, 8 + three.size() + 5 + one.size()), "Between " + three + " and " + one);
    EXPECT_EQ(accepted[2], "Plain words.");
    EXPECT_EQ(texts(*page.completedArea), std::vector<std::string>{"From " + one + " to " + three + "."});
    EXPECT_EQ(texts(*page.failedArea),
              std::vector<std::string>{"Bring 250" + Texts::fetch(12) + " of salt to " + one + "."});

    // Each text starts 20 below the end of the one before, so a text that wraps pushes down all
    // that follow. Fixed steps would make long orders overlap.
    double y = 10;
    for (const AreaContentEntry& e : page.acceptedArea->contentList) {
        const auto& t = dynamic_cast<const EngineText&>(*e.item);
        EXPECT_DOUBLE_EQ(e.y, y);
        EXPECT_DOUBLE_EQ(t.width(), 610 - 20);
        y += t.textHeight() + 20;
    }
    const auto& second = dynamic_cast<const EngineText&>(*page.acceptedArea->contentList[1].item);
    const auto& first = dynamic_cast<const EngineText&>(*page.acceptedArea->contentList[0].item);
    EXPECT_GT(second.textHeight(), first.textHeight()); // wrapped
}

TEST_F(Log, KnownPricesGroupByItemInOrderOfFirstSightAndTheArrowsWrap) {
    towns(3);
    game->Time = 2509568400 + 30 * day;
    const double now = game->Time;
    // Ages are rounded to whole days, halves upwards: 2.6 gives 3, 0.4 gives 0 and 3.5 in the
    // third entry gives 4.
    price(meal, 1, 0, 12.5, 10, now - 2.6 * day, now - 0.4 * day);
    price(water, 2, 1, 0.5, NAN, now - 1 * day, 0); // seen only when buying
    price(meal, 3, 2, 1234.5, 1100, now - 10 * day, now - 3.5 * day);
    price(flour, 1, 1, NAN, 3, 0, now);
    // Only towns 1 to 3 exist, so this entry and the next are left out. Neither may make a group
    // of its own nor add a row to the one for water.
    price(water, 9, 0, 1, 1, now, now); // a town that is gone
    price(water, 2, 99, 1, 1, now, now); // a place that is gone
    openLog();
    ASSERT_EQ(menu->knownPricesItems.size(), 3u);
    EXPECT_EQ(menu->knownPricesItems[0].item, meal);
    // Entries are indices into knownPrices, so meal has the first and the third price added above.
    // They hold only as long as that list is not reordered or shortened.
    EXPECT_EQ(menu->knownPricesItems[0].entries, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(menu->knownPricesItems[1].item, water);
    EXPECT_EQ(menu->knownPricesItems[1].entries, (std::vector<std::size_t>{1}));
    EXPECT_EQ(menu->knownPricesItems[2].item, flour);

    EXPECT_EQ(shownItem(), itemName(meal));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{place(1, 0), "12.50", "10.00", "/", "3", "0"},
                                                             {place(3, 2), "1,234.50", "1,100.00", "/", "10", "4"}}));
    // Cells stand where the columns are.
    const auto& cells = menu->knownPricesArea.listArea->contentList;
    // The slash and the buying age start at the same x of 490, so these six values are not six
    // separate columns.
    const double xs[] = {10, 290, 390, 490, 490, 560};
    for (std::size_t c = 0; c < 6; ++c) {
        EXPECT_DOUBLE_EQ(cells[c].x, xs[c]);
        EXPECT_DOUBLE_EQ(cells[c].y, 10);
        EXPECT_DOUBLE_EQ(cells[6 + c].y, 30);
    }

    sounds.clear();
    // Three groups are known, so one step back from index 0 lands on 2, the flour. Its missing
    // buying price shows a dash in both the price and the age.
    clickOn(*menu->knownPricesArea.prevButton); // from the first group to the last
    EXPECT_EQ(sounds, std::vector<std::string>{"SFXClick"});
    EXPECT_EQ(shownItem(), itemName(flour));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{place(1, 1), "-", "3.00", "/", "-", "0"}}));
    clickOn(*menu->knownPricesArea.nextButton); // and from the last back to the first
    EXPECT_EQ(shownItem(), itemName(meal));
    clickOn(*menu->knownPricesArea.nextButton);
    EXPECT_EQ(shownItem(), itemName(water));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::string>>{{place(2, 1), "0.50", "-", "/", "1", "-"}}));

    // The group shown is kept between visits; the index is wrapped when the groups change.
    clickTab(CaravanMenu::crewPage);
    // With three groups, 7 wraps to 7 - 2 x 3 = 1, which is water again.
    menu->knownPricesInd = 7;
    clickTab(CaravanMenu::logPage);
    EXPECT_EQ(menu->knownPricesInd, 1);
    EXPECT_EQ(shownItem(), itemName(water));
}

TEST_F(Log, WithNoKnownPricesTheBrowserShowsDashesAndTheArrowsStillAnswer) {
    towns(1);
    price(meal, 5, 0, 1, 1, 1, 1); // of a town the game no longer has
    openLog();
    EXPECT_EQ(shownItem(), "------");
    EXPECT_TRUE(menu->knownPricesArea.listArea->contentList.empty());
    sounds.clear();
    clickOn(*menu->knownPricesArea.nextButton);
    clickOn(*menu->knownPricesArea.nextButton);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SFXClick", "SFXClick"}));
    // With no groups there is nothing to wrap against, so two clicks simply count the index up
    // from 0 to 2.
    EXPECT_EQ(menu->knownPricesInd, 2);
    EXPECT_EQ(shownItem(), "------");
}

TEST_F(Log, TheCargoPagesButtonOpensTheEconomySheetAtItsItemFromAnyBookmark) {
    rebuild(story);
    towns(2);
    price(water, 1, 0, 1, 1, 0, 0);
    price(meal, 1, 0, 1, 1, 0, 0);
    // The rifle is the third item seen, so the jump must land on index 2 and not on the meal or
    // water before it.
    price(rifle, 2, 1, 1, 1, 0, 0);
    player->addCargo(rifle, 1, false, true);
    // Leaves the log on its last sheet, so that the jump has to change the bookmark as well as the
    // page.
    openLog(2);
    clickTab(CaravanMenu::cargoPage);
    // Switched on only after the log has been opened once, so the tutorial mark checked below can
    // come only from the jump.
    game->showTutorial = true;
    ASSERT_NE(menu->cargoSelected, nullptr);
    ASSERT_TRUE(menu->seePricesButton->visible);
    runner.step();
    clickOn(*menu->seePricesButton);

    EXPECT_EQ(menu->category, CaravanMenu::logPage);
    EXPECT_EQ(menu->currLogCategory, 0);
    EXPECT_TRUE(menu->logPages[0].disp->visible);
    EXPECT_TRUE(menu->economyGraph->visible);
    EXPECT_EQ(shownItem(), itemName(rifle));
    EXPECT_EQ(menu->knownPricesInd, 2);
    // The request is used up by the jump, so a later visit through the tab keeps the group then
    // shown.
    EXPECT_FALSE(menu->gotoItem);
    // The jump does not go through the tab, so the tab row has to be brought into line: the log's
    // tab lit and closed to the mouse, the cargo's dark and open to it.
    EXPECT_TRUE(menu->categoryButtonShining[CaravanMenu::logPage]->visible);
    EXPECT_FALSE(menu->categoryButtonShining[CaravanMenu::cargoPage]->visible);
    EXPECT_FALSE(menu->categoryButtonBodies[CaravanMenu::logPage]->mouseEnabled);
    EXPECT_TRUE(menu->categoryButtonBodies[CaravanMenu::cargoPage]->mouseEnabled);
    EXPECT_TRUE(game->displayedTutorials[CaravanMenu::logTutorial]);
    EXPECT_EQ(game->lastCaravanMenuCategory, CaravanMenu::logPage);
}

TEST_F(Log, TheChartShowsTheCaravansOwnHistory) {
    // The player's share of each point is left empty: a chart of it would show nothing.
    auto history = [](int points) {
        std::vector<HistoryPoint> h;
        for (int k = 0; k < points; ++k) {
            HistoryPoint p;
            // The newest point comes first: the time falls by a day with each step.
            p.time = 2509568400 + (10 - k) * day;
            p.production = {{meal, 20.0 + k}};
            p.consumption = {{water, 30}};
            h.push_back(p);
        }
        return h;
    };
    // A single point makes no line, so it gets the no-data text just as an empty history does.
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {5, true}}; // points, drawn
    openLog();
    for (const auto& [points, drawn] : cases) {
        SCOPED_TRACE(points);
        // The history is replaced while the log is or has been open, so the page is left and
        // entered again to make the chart take the new points.
        player->historicalData = history(points);
        clickTab(CaravanMenu::crewPage);
        clickTab(CaravanMenu::logPage);
        const ConsProdGraph& chart = *menu->economyGraph;
        ASSERT_TRUE(chart.players.has_value());
        // The flag is optional, so it is first checked to hold a value and then that the value is
        // false, for the caravan's own figures.
        EXPECT_FALSE(*chart.players);
        ASSERT_TRUE(chart.data.has_value());
        EXPECT_EQ(chart.data->size(), std::size_t(points));
        EXPECT_EQ(chart.noDataText->visible, !drawn);
        if (drawn) {
            EXPECT_GT(chart.balance(), 0);
        }
    }
}

TEST_F(Log, SheetsToLookAt) {
    auto fill = [this] {
        towns(4);
        const double now = game->Time;
        // Twelve prices go round the four towns three times, each town always with the same place.
        // The selling ages grow half as fast as the buying ones.
        for (int k = 0; k < 12; ++k) price(meal, 1 + k % 4, k % 4, 10 + k, 8 + k, now - k * day, now - k * 0.5 * day);
        price(water, 2, 1, 0.5, NAN, now - day, 0);
        std::vector<HistoryPoint> history;
        for (int k = 0; k < 30; ++k) {
            HistoryPoint p;
            p.time = now - k * day / 2;
            p.production = {{meal, 20.0 + (k % 7)}};
            p.consumption = {{meal, 15.0 + (k % 5)}, {water, 30}};
            history.push_back(p);
        }
        player->historicalData = history;
        auto& s = *game->Story;
        for (int k = 1; k <= 8; ++k) s.specificReputations[k] = k * 1.5 - 4;
        // At most three characters get a relation, worth -15, 5 and 25, so the picture has both
        // signs.
        int shown = 0;
        for (const auto& [k, id] : Dialogues::characterNames())
            if (k != 34 && k != 35 && k != 37 && !id.empty() && shown < 3)
                s.characterRelations[k] = 20.0 * shown++ - 15;
        game->revealedFactions[2] = game->revealedFactions[7] = true;
        s.qgMissionTown1 = 1;
        s.qgMissionTown2 = 3;
        s.qgMissionAmount = 400;
        s.acceptedQuests = {44, 40, 3};
        s.completedQuests = {1, 2};
        s.failedQuests = {45};
    };
    for (const bool inStory : {false, true}) {
        // Rebuilding comes before filling, since the data has to go into the game that the story
        // menu shows. Free play needs no rebuild and is drawn first.
        if (inStory) rebuild(story);
        fill();
        const std::string suffix = inStory ? "" : "_free";
        openLog(0);
        runner.step();
        ASSERT_TRUE(runner.save(outPath("log_economy" + suffix + ".png")));
        if (inStory) {
            clickOn(*menu->logBookmarks[1].disp);
            runner.step();
            ASSERT_TRUE(runner.save(outPath("log_missions.png")));
        }
        // The relations sheet is the last bookmark in both modes, at position 1 in free play and 2
        // in the story.
        clickOn(*menu->logBookmarks.back().disp);
        runner.step();
        ASSERT_TRUE(runner.save(outPath("log_relations" + suffix + ".png")));
    }
    // The loop ends in story mode, so bookmark 1 below is the missions sheet, as the file name
    // says.
    rt::Headless large(stage, 1920, 1080);
    clickOn(*menu->logBookmarks[0].disp);
    large.step();
    ASSERT_TRUE(large.save(outPath("log_economy_1080.png")));
    clickOn(*menu->logBookmarks[1].disp);
    large.step();
    ASSERT_TRUE(large.save(outPath("log_missions_1080.png")));
}

} // namespace
} // namespace q2
