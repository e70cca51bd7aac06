#pragma once

#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Interface/ListCategories.h"
#include "platform/display/Container.h"

namespace q2 {

class Character;
class EngineText;
class Item;
class ScrollableArea;
class Switch;
class TransportUnit;

// One object of a list: a person, an item stack or a transport unit, or nothing. Two
// refer to the same object only when they hold the same pointer. The list reads an object
// only through the facts `listCardFacts(const T&)` gives for it; the entity side defines
// that for the three kinds (IsoEngine/entities/ListCardFacts.h, which every place that
// makes list objects includes), so the kit needs no entity header.
struct ListObject {
    std::variant<std::monostate, std::shared_ptr<Character>, std::shared_ptr<Item>, std::shared_ptr<TransportUnit>>
        value;

    ListObject() = default;
    ListObject(std::nullptr_t) {}
    template <class T>
    requires(std::same_as<T, Character> || std::same_as<T, Item> || std::same_as<T, TransportUnit>)
        ListObject(std::shared_ptr<T> p) {
        if (!p) return;
        value = std::move(p);
        readFacts_ = [](const ListObject& o) { return listCardFacts(*std::get<std::shared_ptr<T>>(o.value)); };
    }

    Character* person() const;
    Item* item() const;
    TransportUnit* transport() const;
    const void* identity() const;
    // What the object's card shows, read afresh; a null object has no facts.
    ListCardFacts facts() const;
    explicit operator bool() const { return identity() != nullptr; }
    bool operator==(const ListObject& other) const { return identity() == other.identity(); }

private:
    ListCardFacts (*readFacts_)(const ListObject&) = nullptr;
};

// One card of the list and its marks; the marks a kind has not stay null.
struct ListEntry {
    ListObject item;
    rt::ContainerPtr pic; // the card, drawn in a 250 x 250 square and scaled to size
    rt::ShapePtr selectFrame;
    rt::DisplayObjectPtr typeSymbol;
    rt::ContainerPtr healthBar;
    rt::ContainerPtr studySign;
    rt::ShapePtr studyInnerCircle;
    rt::ShapePtr studyMask;
    std::shared_ptr<EngineText> amount;
    rt::DisplayObjectPtr genderSymbol;
    rt::DisplayObjectPtr icon;
};

// The scrolling strip of square picture cards from which the player picks a person, an
// item stack or a transport unit, with optional category filter switches above it. It
// only reads the objects and rebuilds every card on update.
class List : public rt::Container {
public:
    using Objects = std::vector<ListObject>;
    using Callback = std::function<void(const ListObject&)>;
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    List(Objects items, double size, bool setVertical = true,
         std::optional<std::vector<std::string>> filterButtons = std::nullopt,
         const std::vector<std::string>& disableFilters = {}, Callback onSelectFunction = {}, double setListSize = NaN,
         bool omitBG = false, bool omitFrame = false, bool makeUnselectable = false, bool setShowInUse = false,
         unsigned _picBGColor = 0x585450, unsigned _selectFrameColor = 0xFFFFFF, double _selectFrameSize = 5,
         double _selectFrameAlpha = 0.2, std::optional<std::vector<int>> _alwaysAllow = std::nullopt);
    ~List() override;

    // An owner's list of people, stacks or units as list objects.
    template <class T>
    static Objects objects(const std::vector<std::shared_ptr<T>>& list) {
        return Objects(list.begin(), list.end());
    }
    // A library clip's first frame at its registration point; an empty container when the
    // library has no such symbol.
    static rt::ContainerPtr librarySymbol(const std::string& name);

    Objects fullList;
    std::vector<ListEntry> finalList;
    int selectedItem = 0;
    Callback onSelect;
    Callback onDoubleClick;
    std::map<std::string, bool> Filters;
    double listSize = 100;
    bool vertical = true;
    bool unselectable = false;
    bool showInUse = false;
    unsigned picBGColor = 0x585450;
    unsigned selectFrameColor = 0xFFFFFF;
    double selectFrameSize = 5;
    double selectFrameAlpha = 0.2;
    double time = NaN; // game time; set to get study clocks
    std::optional<std::vector<int>> alwaysAllow;
    std::shared_ptr<ScrollableArea> scrollableArea;
    std::vector<std::shared_ptr<Switch>> filterButtonsArr;
    std::vector<std::string> filterValues;

    // Rebuilds every card from fullList and the filters.
    void update();
    // Takes a fresh copy of the objects first.
    void update(Objects items);
    void remove();

private:
    void buildFilterSwitches(const std::vector<std::string>& names);
    ListEntry makeCard(const ListObject& object, const ListCardFacts& facts, int index);
    void drawPerson(ListEntry& entry, const ListCardFacts& person);
    void drawItem(ListEntry& entry, const ListCardFacts& stack);
    void drawTransport(ListEntry& entry, const ListCardFacts& unit);
    void switchFilter(Switch& button);
    void doubleClickFilter(Switch& button);
    void selectItem(int index);
    void doubleClick();
    void reportSelection();
};

} // namespace q2
