/*
 * Turns plain facts about people, stacks and transport units into card order, switch rows,
 * selection and labels, with no display involved. The card choice walks the categories in their
 * fixed order and tests each object against one category at a time, so category order decides a
 * card's place first and input order second. Nothing is kept between calls: the functions work
 * from their arguments, and only the filter isolation writes back into one.
 */
#include "Interface/ListCategories.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Data/Categories.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using Kind = ListCardFacts::Kind;

// A name missing from the map counts as off. The lookup uses find because the map is const and
// must not gain entries.
bool flag(const std::map<std::string, bool>& filters, std::string_view name) {
    auto it = filters.find(std::string(name));
    return it != filters.end() && it->second;
}

bool goods(const ListCardFacts& o) { return o.kind == Kind::item && o.category == ItemCategory::goods; }

double roundHalfUp(double x) { return std::floor(x + 0.5); }

} // namespace

const std::array<std::string_view, 3> ListCategories::kinds = {"people", "items", "transport"};

const std::array<std::string_view, 20> ListCategories::order = {
    "volunteers", "mercenaries",       "prisoners", "slaves",  "other",         "market",  "food",
    "liquids",    "liquidscontainers", "devices",   "tools",   "miscellaneous", "weapons", "ammo",
    "armor",      "attachments",       "firstaid",  "animals", "carts",         "cars"};

std::map<std::string, bool> ListCategories::allFilters() {
    std::map<std::string, bool> filters;
    for (auto k : kinds) filters[std::string(k)] = true;
    for (auto c : order) filters[std::string(c)] = true;
    return filters;
}

// The kind's master flag is tested first, so "people" off hides a person whatever the category
// flags say. A category name of another kind ends in false, which lets chooseCards try each name
// on each object.
bool ListCategories::admits(std::string_view c, const ListCardFacts& o, const std::map<std::string, bool>& f) {
    switch (o.kind) {
    case Kind::person:
        if (!flag(f, "people")) return false;
        if (c == "volunteers") return o.category == PersonCategory::volunteer;
        if (c == "mercenaries") return o.category == PersonCategory::mercenary;
        if (c == "prisoners") return o.category == PersonCategory::prisoner;
        if (c == "slaves") return o.category == PersonCategory::slave;
        // Takes this category and those numbered above it, so the result depends on the numeric
        // order of the person categories.
        if (c == "other") return o.category >= PersonCategory::other;
        return false;
    case Kind::item:
        if (!flag(f, "items")) return false;
        if (c == "weapons") return o.category == ItemCategory::weapon;
        if (c == "ammo") return o.category == ItemCategory::ammo;
        if (c == "attachments") return o.category == ItemCategory::attachment;
        if (c == "armor") return o.category == ItemCategory::armor;
        // The names below sort goods by flags that can overlap. A stack marked both food and tool
        // is admitted under both, and chooseCards keeps the first, food.
        if (!goods(o)) return false;
        // Food wins over liquids, and both over market goods, while their switches are on;
        // with them off the row falls through to the next category that takes it.
        if (c == "market") return o.market && !(o.food && flag(f, "food")) && !(o.liquid && flag(f, "liquids"));
        if (c == "food") return o.food;
        if (c == "liquids") return o.liquid && !(o.food && flag(f, "food"));
        if (c == "liquidscontainers") return o.liquidsContainer;
        if (c == "devices") return o.device;
        if (c == "tools") return o.tool;
        if (c == "firstaid") return o.firstAidKit;
        // This looks at the flags alone, not at the switches: a food stack does not move here when
        // "food" is off.
        if (c == "miscellaneous")
            return !o.firstAidKit && !o.food && !o.device && !o.liquid && !o.liquidsContainer && !o.market && !o.tool;
        return false;
    case Kind::transport:
        if (!flag(f, "transport")) return false;
        if (c == "animals") return o.category == TransportCategory::animal;
        if (c == "carts") return o.category == TransportCategory::cart;
        if (c == "cars") return o.category == TransportCategory::vehicle;
        return false;
    case Kind::none: break;
    }
    return false;
}

bool ListCategories::visibleAmount(const ListCardFacts& o, bool showInUse) {
    if (o.kind != Kind::item) return true;
    // With amount 3 and inUse 2.97 only 0.03 is free, so the stack is hidden; showInUse lets it
    // pass because 3 itself reaches 0.05.
    return o.amount - o.inUse >= 0.05 || (showInUse && o.amount >= 0.05);
}

std::vector<int> ListCategories::chooseCards(const std::vector<ListCardFacts>& objects,
                                             const std::map<std::string, bool>& filters, bool showInUse,
                                             const std::optional<std::vector<int>>& alwaysAllow) {
    std::vector<int> cards;
    std::unordered_set<const void*> shown;
    // An identity is recorded only when its card is added, so whichever category comes first
    // claims the object and later ones skip it.
    auto take = [&](int i) {
        const ListCardFacts& o = objects[i];
        if (o.kind == Kind::none || !visibleAmount(o, showInUse) || shown.count(o.identity)) return;
        shown.insert(o.identity);
        cards.push_back(i);
    };
    // Categories form the outer loop: a slave at index 0 and a volunteer at index 1 give the cards
    // {1, 0}.
    for (auto c : order) {
        if (!flag(filters, c)) continue;
        for (int i = 0; i < int(objects.size()); ++i)
            if (admits(c, objects[i], filters)) take(i);
    }
    // This pass ignores the filters, even "items", but still goes through take, so used-up stacks
    // and objects already on a card stay out.
    if (alwaysAllow) {
        for (int i = 0; i < int(objects.size()); ++i) {
            const ListCardFacts& o = objects[i];
            const bool allowed = std::find(alwaysAllow->begin(), alwaysAllow->end(), o.type) != alwaysAllow->end();
            if (o.kind == Kind::item && allowed) take(i);
        }
    }
    return cards;
}

// With old index 5, nothing found and 3 cards, the result is 2. With no cards it is still 0, so
// callers must check for an empty list before using it.
int ListCategories::keptSelection(int oldIndex, int found, int cardCount) {
    int index = found >= 0 ? found : oldIndex;
    if (index > cardCount - 1) index = cardCount - 1;
    if (index <= 0) index = 0;
    return index;
}

// Each row takes the rounded average of what is left, so the rows add up to n: 7 gives 4 and 3, 11
// gives 4, 4 and 3. Zero gives no rows.
std::vector<int> ListCategories::filterRows(int n) {
    std::vector<int> rows;
    int rowsLeft = (n + 4) / 5;
    int left = n;
    while (rowsLeft > 0) {
        int c = int(roundHalfUp(double(left) / rowsLeft));
        rows.push_back(c);
        left -= c;
        --rowsLeft;
    }
    return rows;
}

std::string ListCategories::filterIconName(std::string_view filter) {
    // The tools switch borrows the workshop's icon.
    if (filter == "tools") return "filtericonmechanicalshop";
    return "filtericon" + std::string(filter);
}

void ListCategories::isolateFilter(std::map<std::string, bool>& filters, const std::vector<std::string>& switched,
                                   const std::string& chosen) {
    // Flags outside `switched` keep their value, so master flags without a switch stay as they
    // were.
    for (const std::string& name : switched) filters[name] = name == chosen;
}

double ListCategories::shownAmount(double amount, double inUse, bool showInUse) {
    return showInUse && inUse > 0 ? amount : amount - inUse;
}

// Rounding happens after the unit is picked, so 250000 reads "250 K" and 99999999 reads "100000
// K". Smaller amounts are not rounded here.
std::string ListCategories::amountLabel(double amount, bool gear) {
    std::string text;
    if (amount >= 100000000) text = rt::numberToString(roundHalfUp(amount / 1000000)) + " M";
    else if (amount >= 100000) text = rt::numberToString(roundHalfUp(amount / 1000)) + " K";
    else text = rt::numberToString(amount);
    return gear ? "x" + text : text;
}

} // namespace q2
