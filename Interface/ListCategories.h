#pragma once

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class DisplayObject;
}

namespace q2 {

// What the picture list knows of one object: what sorts it into a category and what its
// card shows. The entity side fills it, so the list never reads a person, a stack or a
// unit itself, and the choice of cards can be worked out without a display.
struct ListCardFacts {
    enum class Kind { none, person, item, transport };
    Kind kind = Kind::none;
    const void* identity = nullptr; // the same object twice gives one card
    int category = 0; // person, item or transport category
    int type = 0; // item type
    // Goods flags of the item's catalogue row, and its tool getter.
    bool firstAidKit = false, food = false, device = false, liquid = false, liquidsContainer = false, market = false,
         tool = false;
    double amount = 0;
    double inUse = 0;

    // The card's picture (a person's portrait, a stack's or a unit's picture in the 250 by
    // 250 square), made only for an object that gets a card, while the object lives.
    std::function<std::shared_ptr<rt::DisplayObject>()> picture;
    // People: HP over maxHP, the injuries, and a booked study (game seconds; NaN when none).
    double healthShare = 0;
    bool eyeDamage = false, armDamage = false, legDamage = false;
    double studyTime = std::numeric_limits<double>::quiet_NaN();
    double startedStudying = std::numeric_limits<double>::quiet_NaN();
    // Transport: an animal's sex, and whether it pulls a cart (a cart: whether it is pulled).
    bool male = false;
    bool hitched = false;
};

// The list's category logic: which flags exist, which object goes under which category,
// how the cards and the switch rows come out, and how amounts are labelled.
class ListCategories {
public:
    ListCategories() = delete;

    // The three master switches of the kinds.
    static const std::array<std::string_view, 3> kinds;
    // The twenty categories in their fixed display order.
    static const std::array<std::string_view, 20> order;
    // Every flag of the list, all on.
    static std::map<std::string, bool> allFilters();

    // Whether the category (a name of `order`) takes the object under these flags.
    static bool admits(std::string_view category, const ListCardFacts& object,
                       const std::map<std::string, bool>& filters);
    // An item stack is shown only while something of it is free (or, with showInUse, while
    // it holds anything); other objects always pass.
    static bool visibleAmount(const ListCardFacts& object, bool showInUse);

    // The objects on cards, as indices into `objects`, in display order: by category, each
    // object once, then the always-allowed item types that found no place.
    static std::vector<int> chooseCards(const std::vector<ListCardFacts>& objects,
                                        const std::map<std::string, bool>& filters, bool showInUse,
                                        const std::optional<std::vector<int>>& alwaysAllow);
    // The selection after a rebuild: where the remembered object went (found, -1 when it
    // found no card), else the old index held within the cards.
    static int keptSelection(int oldIndex, int found, int cardCount);

    // Switches per row for n filter switches, at most five a row.
    static std::vector<int> filterRows(int n);
    // The library symbol of a filter switch.
    static std::string filterIconName(std::string_view filter);
    // A double click on `chosen`: it alone is on among the switched filters.
    static void isolateFilter(std::map<std::string, bool>& filters, const std::vector<std::string>& switched,
                              const std::string& chosen);

    // The amount an item card counts.
    static double shownAmount(double amount, double inUse, bool showInUse);
    // The amount label: K and M from 100000 and 100000000 up; "x" first for gear.
    static std::string amountLabel(double amount, bool gear);
};

} // namespace q2
