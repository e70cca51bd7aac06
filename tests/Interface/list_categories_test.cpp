/*
 * Checks how ListCategories turns the facts about a set of objects into an ordered list of cards,
 * and the small helpers a list needs around that. The goods and object helpers build the facts,
 * with builds a filter map with some switches off, and shownUnder runs a lone object through
 * chooseCards and then through admits to name its category. The first tests pin the category of
 * each object and the order of the cards. The later ones cover stock amounts, always allowed
 * types, the kept selection, the rows of filter switches and the amount labels.
 */
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Interface/ListCategories.h"

using namespace q2;
using Kind = ListCardFacts::Kind;

namespace {

// Distinct addresses to stand for distinct objects.
int objectTags[32];

// Goods are items of category 1, sorted further by their flags. The tag gives both the identity
// and the type, so two calls with the same tag describe the same object, and tags must stay below
// 32, the size of objectTags.
ListCardFacts goods(int tag, bool food, bool liquid, bool market, bool device = false, bool tool = false) {
    ListCardFacts f;
    f.kind = Kind::item;
    f.identity = &objectTags[tag];
    f.category = 1;
    f.type = 100 + tag;
    f.food = food;
    f.liquid = liquid;
    f.market = market;
    f.device = device;
    f.tool = tool;
    f.amount = 1;
    return f;
}

// For people, transport and the items whose category number alone decides where they go. The goods
// flags keep their defaults.
ListCardFacts object(int tag, Kind kind, int category) {
    ListCardFacts f;
    f.kind = kind;
    f.identity = &objectTags[tag];
    f.category = category;
    f.type = 100 + tag;
    f.amount = 1;
    return f;
}

// Takes group switches such as "items" or "people" as well as single categories. A misspelt name
// would be added as a new entry instead of failing, leaving the intended switch on.
std::map<std::string, bool> with(std::vector<std::string> off) {
    auto filters = ListCategories::allFilters();
    for (auto& name : off) filters[name] = false;
    return filters;
}

// The category a lone object's card falls under, "" when it gets none.
std::string shownUnder(const ListCardFacts& o, const std::map<std::string, bool>& filters) {
    // chooseCards has the first word, so an empty result means that no card was made, whatever
    // admits would say.
    if (ListCategories::chooseCards({o}, filters, false, std::nullopt).empty()) return "";
    // Walks the categories in card order and stops at the first one that is switched on and admits
    // the object. The at call throws if a category of the order has no switch in the map.
    for (auto c : ListCategories::order)
        if (filters.at(std::string(c)) && ListCategories::admits(c, o, filters)) return std::string(c);
    // A card was made but no category claims it. No test expects "?", so such a disagreement
    // between chooseCards and admits fails the comparison.
    return "?";
}

TEST(ListCategories, AnObjectShowsUnderTheFirstCategoryThatTakesIt) {
    ListCardFacts firstAid = goods(0, false, false, false);
    firstAid.firstAidKit = true;
    const ListCardFacts milkForSale = goods(1, true, true, true);
    const ListCardFacts toolDevice = goods(2, false, false, false, true, true);
    struct Case {
        ListCardFacts object;
        std::vector<std::string> off;
        std::string under;
    };
    // Each row names the switches that are off and the category expected then. Milk for sale moves
    // from food to liquids to market as these go off one after the other, and a group switch such
    // as "items" hides all that group's cards at once, even with the single categories left on.
    const Case cases[] = {
        {milkForSale, {}, "food"},
        {milkForSale, {"food"}, "liquids"},
        {milkForSale, {"food", "liquids"}, "market"},
        {milkForSale, {"food", "liquids", "market"}, ""}, // never miscellaneous
        {toolDevice, {}, "devices"},
        {toolDevice, {"devices"}, "tools"},
        {goods(3, false, false, false), {}, "miscellaneous"},
        {goods(3, false, false, false), {"items"}, ""},
        {goods(4, false, true, false), {}, "liquids"},
        {firstAid, {}, "firstaid"},
        {object(5, Kind::item, 2), {}, "weapons"},
        {object(5, Kind::item, 3), {}, "ammo"},
        {object(5, Kind::item, 4), {}, "attachments"},
        {object(5, Kind::item, 5), {}, "armor"},
        {object(5, Kind::item, 0), {}, ""},
        {object(6, Kind::person, 3), {}, "prisoners"},
        {object(6, Kind::person, 4), {}, "slaves"},
        {object(6, Kind::person, 5), {}, "other"}, // the first of the others
        {object(6, Kind::person, 7), {}, "other"},
        {object(6, Kind::person, 0), {}, ""},
        {object(6, Kind::person, 1), {"people"}, ""},
        {object(6, Kind::person, 1), {"items", "transport"}, "volunteers"},
        {object(7, Kind::transport, 1), {}, "animals"},
        {object(7, Kind::transport, 3), {}, "cars"},
        {object(7, Kind::transport, 2), {"transport"}, ""},
        {object(7, Kind::transport, 4), {}, ""},
        {object(8, Kind::none, 1), {}, ""},
    };
    for (const Case& c : cases) {
        // Collects the switched off names only for the failure message.
        std::string off;
        for (auto& o : c.off) off += o + " ";
        EXPECT_EQ(shownUnder(c.object, with(c.off)), c.under)
            << "kind " << int(c.object.kind) << " category " << c.object.category << ", off: " << off;
    }
}

// Goods with two flags show under the category that takes precedence while its switch is
// on, and under the other one with it off. Market goods give way to food and liquids even
// though "market" comes first in the order.
TEST(ListCategories, OfTwoGoodsFlagsTheCategoryThatTakesPrecedenceWins) {
    // A pointer to member lets the table pick which flag of the facts to set.
    struct Flag {
        const char* category;
        bool ListCardFacts::*flag;
    };
    // The row order is the expected precedence, strongest first. It differs from the card order,
    // so moving a row changes what the test demands.
    const Flag precedence[] = {
        {"food", &ListCardFacts::food},
        {"liquids", &ListCardFacts::liquid},
        {"market", &ListCardFacts::market},
        {"liquidscontainers", &ListCardFacts::liquidsContainer},
        {"devices", &ListCardFacts::device},
        {"tools", &ListCardFacts::tool},
        {"firstaid", &ListCardFacts::firstAidKit},
    };
    // j starts after i, so the first of each pair is the one that should win. Seven flags give 21
    // pairs, each checked with both switches on, with the winner off and with both off.
    for (std::size_t i = 0; i < std::size(precedence); ++i)
        for (std::size_t j = i + 1; j < std::size(precedence); ++j) {
            ListCardFacts both = goods(0, false, false, false);
            both.*precedence[i].flag = true;
            both.*precedence[j].flag = true;
            const std::string first = precedence[i].category, second = precedence[j].category;
            EXPECT_EQ(shownUnder(both, with({})), first) << first << " and " << second;
            EXPECT_EQ(shownUnder(both, with({first})), second) << first << " off, " << second;
            EXPECT_EQ(shownUnder(both, with({first, second})), "") << "both off: " << first << ", " << second;
        }
}

// One object of each category, given in reverse: the cards follow the fixed category order.
TEST(ListCategories, EveryCategoryHasItsPlaceInTheOrder) {
    // Built in the expected card order, one object for each of the 20 categories. Every object
    // needs its own tag, since a repeated identity gets no second card.
    std::vector<ListCardFacts> objects;
    for (int c = 1; c <= 5; ++c) objects.push_back(object(c, Kind::person, c));
    bool ListCardFacts::*const goodsFlags[] = {&ListCardFacts::market, &ListCardFacts::food,
                                               &ListCardFacts::liquid, &ListCardFacts::liquidsContainer,
                                               &ListCardFacts::device, &ListCardFacts::tool};
    int tag = 6;
    for (auto flag : goodsFlags) {
        ListCardFacts g = goods(tag++, false, false, false);
        g.*flag = true;
        objects.push_back(g);
    }
    objects.push_back(goods(tag++, false, false, false)); // miscellaneous
    // Category 5 stands before 4 because armor cards come before attachments.
    for (int category : {2, 3, 5, 4}) objects.push_back(object(tag++, Kind::item, category));
    ListCardFacts firstAid = goods(tag++, false, false, false);
    firstAid.firstAidKit = true;
    objects.push_back(firstAid);
    for (int category : {1, 2, 3}) objects.push_back(object(tag++, Kind::transport, category));
    // With the input reversed, the expected order can't come about by just keeping the order of
    // the objects.
    std::reverse(objects.begin(), objects.end());

    const std::vector<int> cards = ListCategories::chooseCards(objects, with({}), false, std::nullopt);
    std::vector<std::string> shown;
    // The cards are indices into the reversed vector, so each is turned back into its category
    // name before the comparison.
    for (int i : cards) shown.push_back(shownUnder(objects[i], with({})));
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "volunteers", "mercenaries",       "prisoners", "slaves",  "other",         "market",  "food",
                         "liquids",    "liquidscontainers", "devices",   "tools",   "miscellaneous", "weapons", "ammo",
                         "armor",      "attachments",       "firstaid",  "animals", "carts",         "cars"}));
}

// The food and the weapon are listed twice with the same identity. Their second entries, 4 and 5,
// get no card, and the rest come as volunteer 3, slave 2, food 1, weapon 0.
TEST(ListCategories, CardsComeInCategoryOrderEachObjectOnce) {
    const ListCardFacts weapon = object(0, Kind::item, 2);
    const ListCardFacts food = goods(1, true, false, false);
    const ListCardFacts slave = object(2, Kind::person, 4);
    const ListCardFacts volunteer = object(3, Kind::person, 1);
    const std::vector<ListCardFacts> objects = {weapon, food, slave, volunteer, food, weapon};
    EXPECT_EQ(ListCategories::chooseCards(objects, with({}), false, std::nullopt), (std::vector<int>{3, 2, 1, 0}));
}

// Of the first stack 3 - 3 = 0 is left, so it appears only when amounts in use are shown too. The
// 0.04 of the second is too little either way, which leaves index 0 alone in the second check.
TEST(ListCategories, OnlyStacksWithSomethingToShowGetCards) {
    ListCardFacts allInUse = goods(0, false, false, false);
    allInUse.amount = 3;
    allInUse.inUse = 3;
    ListCardFacts crumbs = goods(1, false, false, false);
    crumbs.amount = 0.04;
    EXPECT_TRUE(ListCategories::chooseCards({allInUse, crumbs}, with({}), false, std::nullopt).empty());
    EXPECT_EQ(ListCategories::chooseCards({allInUse, crumbs}, with({}), true, std::nullopt), (std::vector<int>{0}));
    // A person has no amount to test.
    EXPECT_EQ(ListCategories::chooseCards({object(2, Kind::person, 2)}, with({}), false, std::nullopt).size(), 1u);
}

// The limit applies to the amount less what is in use, or to the whole amount when showInUse is
// set. So 1.05 with 1 in use still shows, while 0.05 with 0.05 in use shows only with the flag.
TEST(ListCategories, AStackNeedsFiveHundredthsToShow) {
    struct Case {
        double amount, inUse;
        bool showInUse, shown;
    };
    const Case cases[] = {
        {0.05, 0, false, true},   {0.0499, 0, false, false}, {1.05, 1, false, true},     {1.0499, 1, false, false},
        {0.05, 0.05, true, true}, {0.0499, 0, true, false},  {0.05, 0.05, false, false},
    };
    for (const Case& c : cases) {
        ListCardFacts stack = goods(0, false, false, false);
        stack.amount = c.amount;
        stack.inUse = c.inUse;
        EXPECT_EQ(ListCategories::visibleAmount(stack, c.showInUse), c.shown)
            << c.amount << " with " << c.inUse << " in use" << (c.showInUse ? ", in use shown" : "");
    }
}

// An allowed type overrides the filters but not the amount test: usedUp is of an allowed type, yet
// has 1 - 1 = 0 left and gets no card in any of the three checks. With "items" off, food and
// armour vanish and only the allowed weapon stays.
TEST(ListCategories, AlwaysAllowedTypesShowWhateverTheFilters) {
    const ListCardFacts weapon = object(0, Kind::item, 2);
    const ListCardFacts food = goods(1, true, false, false);
    ListCardFacts usedUp = object(2, Kind::item, 2);
    usedUp.inUse = 1;
    const ListCardFacts armour = object(3, Kind::item, 5);
    const std::vector<ListCardFacts> objects = {weapon, food, usedUp, armour};
    const std::vector<int> allowed = {weapon.type, usedUp.type};
    // Switched off, they come after every filtered card; switched on, at their own place once.
    EXPECT_EQ(ListCategories::chooseCards(objects, with({"weapons"}), false, allowed), (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(ListCategories::chooseCards(objects, with({}), false, allowed), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(ListCategories::chooseCards(objects, with({"items"}), false, allowed), (std::vector<int>{0}));
}

TEST(ListCategories, SelectionStaysOnTheObjectElseOnItsPlace) {
    // The old index, the object's new index or -1 if it is gone, the number of cards now, and the
    // index to select. With no cards the result is still 0, so a caller can't take it as a valid
    // index without checking the count.
    struct Case {
        int old, found, cards, kept;
    };
    const Case cases[] = {
        {2, 1, 4, 1}, // the object moved up
        {2, -1, 3, 2}, // it left: the next one takes its place
        {2, -1, 2, 1}, // the list got shorter: the last card
        {3, -1, 0, 0}, // nothing left
        {-1, -1, 5, 0}, {0, -1, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListCategories::keptSelection(c.old, c.found, c.cards), c.kept)
            << c.old << " " << c.found << " " << c.cards;
}

// The switches take the fewest rows that hold them at five each, and row lengths differ by at most
// one. 16 switches need four rows and fill them as 4, 4, 4, 4 rather than 5, 5, 5, 1.
TEST(ListCategories, FilterSwitchesFillRowsOfAtMostFive) {
    const std::map<int, std::vector<int>> cases = {
        {0, {}},     {1, {1}},        {5, {5}},           {6, {3, 3}},
        {7, {4, 3}}, {13, {4, 5, 4}}, {16, {4, 4, 4, 4}}, {23, {5, 5, 4, 5, 4}},
    };
    for (const auto& [n, rows] : cases) EXPECT_EQ(ListCategories::filterRows(n), rows) << n;
    // The icon of "tools" has a name of its own, while "ammo" just gets the prefix.
    EXPECT_EQ(ListCategories::filterIconName("tools"), "filtericonmechanicalshop");
    EXPECT_EQ(ListCategories::filterIconName("ammo"), "filtericonammo");
}

TEST(ListCategories, AmountLabels) {
    struct Case {
        double amount;
        bool gear;
        const char* label;
    };
    // Thousands start at 100000 and millions at 100000000, and the unit is chosen before rounding.
    // So 99999999 stays in thousands and rounds up to "100000 K" instead of turning into "100 M".
    // Gear puts an x in front.
    const Case cases[] = {
        {7, false, "7"},
        {12.5, false, "12.5"},
        {99999, false, "99999"},
        {100000, false, "100 K"},
        {250000, false, "250 K"},
        {250000, true, "x250 K"},
        {99999999, false, "100000 K"},
        {123456789, false, "123 M"},
        {100000000, true, "x100 M"},
        {3, true, "x3"},
        {0.1, false, "0.1"},
    };
    for (const Case& c : cases) EXPECT_EQ(ListCategories::amountLabel(c.amount, c.gear), c.label) << c.amount;

    // What is in use is taken off only when the last argument is false: 5 - 2 = 3, but 3 with 3 in
    // use stays 3 when it is true.
    EXPECT_EQ(ListCategories::shownAmount(3, 3, true), 3);
    EXPECT_EQ(ListCategories::shownAmount(5, 2, false), 3);
    EXPECT_EQ(ListCategories::shownAmount(5, 0, true), 5);
}

} // namespace
