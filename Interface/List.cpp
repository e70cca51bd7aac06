/*
 * Lays out a scrolling column or row of square cards for people, items and transport units, and
 * reports the chosen one through callbacks. fullList holds what the owner gave; update() reads
 * facts from it, lets ListCategories pick the indexes to show, and rebuilds finalList with
 * makeCard(). Filter switches change Filters and then call update(), while clicks on cards change
 * selectedItem, an index into finalList. Callbacks may rebuild the list from within, so the code
 * copies what it passes and looks at the state afresh afterwards.
 */
#include "Interface/List.h"

#include <algorithm>
#include <cmath>

#include "Interface/EngineText.h"
#include "Interface/KitSettings.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"
#include "platform/media/Library.h"
#include "platform/media/Sound.h"

namespace q2 {

namespace {

constexpr double cardUnits = 250; // cards are drawn in this square, then scaled
constexpr double switchHeight = 20;
constexpr double barWidth = 10;
constexpr double pi = 3.14159265358979323846;

double roundHalfUp(double x) { return std::floor(x + 0.5); }

// A square with each corner made by one quadratic curve from 10 units before it to 10
// after it.
void roundedSquare(rt::Graphics& g, double x0, double y0, double x1, double y1) {
    // Units before scaling when used for a card, where the radius shrinks along with the rest.
    constexpr double r = 10;
    g.moveTo(x0 + r, y0);
    g.lineTo(x1 - r, y0);
    g.curveTo(x1, y0, x1, y0 + r);
    g.lineTo(x1, y1 - r);
    g.curveTo(x1, y1, x1 - r, y1);
    g.lineTo(x0 + r, y1);
    g.curveTo(x0, y1, x0, y1 - r);
    g.lineTo(x0, y0 + r);
    g.curveTo(x0, y0, x0 + r, y0);
}

// A mark laid on a card: a library symbol placed, scaled and faded.
rt::ContainerPtr mark(rt::Container& card, const std::string& name, double x, double y, double scale, double alpha) {
    auto m = List::librarySymbol(name);
    m->x = x;
    m->y = y;
    m->scaleX = m->scaleY = scale;
    m->alpha = alpha;
    card.addChild(m);
    return m;
}

} // namespace

// --- ListObject ----------------------------------------------------------------------

Character* ListObject::person() const {
    // The accessors test which pointer type the variant holds. Null comes back both for another
    // type and for a held pointer that is itself null.
    auto* p = std::get_if<std::shared_ptr<Character>>(&value);
    return p ? p->get() : nullptr;
}

Item* ListObject::item() const {
    auto* p = std::get_if<std::shared_ptr<Item>>(&value);
    return p ? p->get() : nullptr;
}

TransportUnit* ListObject::transport() const {
    auto* p = std::get_if<std::shared_ptr<TransportUnit>>(&value);
    return p ? p->get() : nullptr;
}

// The address of whichever object is held, or null when there is none.
const void* ListObject::identity() const {
    if (auto* p = person()) return p;
    if (auto* p = item()) return p;
    return transport();
}

ListCardFacts ListObject::facts() const {
    // Without a reader the facts keep their defaults. The identity is written last, so it comes
    // from the object itself whatever the reader returned.
    ListCardFacts f = readFacts_ ? readFacts_(*this) : ListCardFacts{};
    f.identity = identity();
    return f;
}

// --- construction ----------------------------------------------------------------------

List::List(Objects items, double size, bool setVertical, std::optional<std::vector<std::string>> filterButtons,
           const std::vector<std::string>& disableFilters, Callback onSelectFunction, double setListSize, bool omitBG,
           bool omitFrame, bool makeUnselectable, bool setShowInUse, unsigned _picBGColor, unsigned _selectFrameColor,
           double _selectFrameSize, double _selectFrameAlpha, std::optional<std::vector<int>> _alwaysAllow)
    : onSelect(onSelectFunction ? std::move(onSelectFunction) : Callback([](const ListObject&) {})),
      onDoubleClick([](const ListObject&) {}), Filters(ListCategories::allFilters()),
      listSize(std::isnan(setListSize) ? 100 : setListSize), vertical(setVertical), unselectable(makeUnselectable),
      showInUse(setShowInUse), picBGColor(_picBGColor), selectFrameColor(_selectFrameColor),
      selectFrameSize(_selectFrameSize), selectFrameAlpha(_selectFrameAlpha), alwaysAllow(std::move(_alwaysAllow)) {
    // Must come before the switches are built, because they take their starting state from
    // Filters.
    for (const std::string& name : disableFilters) Filters[name] = false;

    const std::vector<std::string> names = filterButtons.value_or(std::vector<std::string>{});
    buildFilterSwitches(names);

    const int rows = int(ListCategories::filterRows(int(names.size())).size());
    // The extra pixel leaves room for the frame line drawn just outside the box: two rows of
    // switches end at 40, the line takes pixel 40 and the area starts at 41.
    const double offset = switchHeight * rows + (rows > 0 ? 1 : 0);
    // listSize is the extent across the list and size the extent along it. A vertical list of size
    // 300 and listSize 100 with two switch rows gets an area of 90 by 259.
    const double areaW = vertical ? listSize - barWidth : size - offset;
    const double areaH = vertical ? size - offset : listSize - barWidth;
    const double areaX = vertical ? 0 : offset;
    const double areaY = vertical ? offset : 0;
    // The background and frame take in the scroll bar's strip too.
    const double boxW = vertical ? listSize : areaW;
    const double boxH = vertical ? areaH : listSize;

    if (!omitBG) {
        auto bg = make<rt::Shape>();
        bg->graphics.beginFill(0x403830, 0.7);
        bg->graphics.drawRect(areaX, areaY, boxW, boxH);
        bg->graphics.endFill();
    }
    if (!omitFrame) {
        // The pixel rows and columns just outside the box, lit from the top left: the box
        // looks sunk in. A line on a whole coordinate covers the pixel after it.
        auto frame = make<rt::Shape>();
        auto& g = frame->graphics;
        const double l = areaX - 1, t = areaY - 1, r = areaX + boxW, b = areaY + boxH;
        g.lineStyle(1, 0xFFFFFF, 0.3);
        g.moveTo(r, t);
        g.lineTo(r, b);
        g.lineTo(l, b);
        g.lineStyle(1, 0x000000, 0.6);
        g.moveTo(l, b);
        g.lineTo(l, t);
        g.lineTo(r, t);
    }

    // Has to exist before update() runs, which clears it and fills it with cards.
    scrollableArea =
        std::make_shared<ScrollableArea>(areaW, areaH, areaW, areaH, vertical, !vertical, false, 3, barWidth);
    scrollableArea->x = areaX;
    scrollableArea->y = areaY;
    addChild(scrollableArea);

    fullList = std::move(items);
    // Unless the list is unselectable, this already calls onSelect, before the constructor has
    // returned. The owner's callback cannot count on its own pointer to the list yet.
    update();
}

List::~List() = default;

// rows holds the number of switches in each row, and next walks through names across the rows.
// Switches share the list's extent evenly: four in a row of a list 100 across are 25 each. In a
// horizontal list the rows become columns, so width and height, and x and y, trade places.
void List::buildFilterSwitches(const std::vector<std::string>& names) {
    const std::vector<int> rows = ListCategories::filterRows(int(names.size()));
    std::size_t next = 0;
    for (int r = 0; r < int(rows.size()); ++r) {
        const double w = listSize / rows[r];
        for (int j = 0; j < rows[r]; ++j, ++next) {
            const std::string& name = names[next];
            const double bw = vertical ? w : switchHeight;
            const double bh = vertical ? switchHeight : w;
            auto flip = [this](Switch& s) { switchFilter(s); };
            auto isolate = [this](Switch& s) { doubleClickFilter(s); };
            // The same handler serves two of the switch's callbacks, since switchFilter() flips
            // the stored flag whichever way the switch went.
            auto s = std::make_shared<Switch>(3, Filters[name], flip, flip, nullptr, nullptr, bw, bh, false, isolate);
            s->x = vertical ? w * j : switchHeight * r;
            s->y = vertical ? switchHeight * r : w * j;
            addChild(s);

            auto icon = librarySymbol(ListCategories::filterIconName(name));
            icon->x = s->x + bw / 2;
            icon->y = s->y + bh / 2;
            icon->scaleX = icon->scaleY = 0.4;
            icon->alpha = 0.3;
            // The icon lies over its switch, so it must let the mouse through.
            icon->mouseEnabled = false;
            icon->mouseChildren = false;
            addChild(icon);

            // These two vectors run in parallel: the handlers find a switch's filter name by its
            // index.
            filterButtonsArr.push_back(s);
            filterValues.push_back(name);
        }
    }
}

// Wraps the first frame of a library clip so that its pivot sits at the container's origin;
// placing and scaling then work about that point. A pivot of (12, 8) puts the bitmap at (-12, -8).
// An unknown name gives an empty container and not null, so callers can set its position without a
// test.
rt::ContainerPtr List::librarySymbol(const std::string& name) {
    auto symbol = std::make_shared<rt::Container>();
    rt::Library& library = rt::Library::shared();
    const std::vector<std::string> frames = library.clip(name);
    if (frames.empty()) return symbol;
    auto bitmap = std::make_shared<rt::Bitmap>(library.pictureOrFallback(frames.front()), true);
    const rt::Point pivot = library.pivot(name);
    bitmap->x = -pivot.x;
    bitmap->y = -pivot.y;
    symbol->addChild(bitmap);
    return symbol;
}

// --- cards -----------------------------------------------------------------------------

void List::update(Objects items) {
    fullList = std::move(items);
    update();
}

// Rebuilds the cards from fullList while trying to keep the same object selected. The chosen
// object is copied before finalList is cleared, then looked up among the new cards, where a
// repeated object counts at its last place.
void List::update() {
    ListObject remembered;
    if (!finalList.empty()) remembered = finalList[std::clamp(selectedItem, 0, int(finalList.size()) - 1)].item;

    // The handlers hold this list and a card index, so they go before the cards are replaced.
    for (ListEntry& e : finalList) e.pic->removeAllEventListeners();
    scrollableArea->clearAll(false);
    finalList.clear();

    std::vector<ListCardFacts> facts;
    facts.reserve(fullList.size());
    for (const ListObject& o : fullList) facts.push_back(o.facts());
    // Holds indexes into fullList, and so into facts, in the order the cards are laid out.
    const std::vector<int> cards = ListCategories::chooseCards(facts, Filters, showInUse, alwaysAllow);

    int found = -1;
    for (int i = 0; i < int(cards.size()); ++i)
        if (remembered && fullList[cards[i]] == remembered) found = i;
    // found is -1 when the remembered object has no card now or nothing was selected; the old
    // index is passed along for that case.
    selectedItem = ListCategories::keptSelection(selectedItem, found, int(cards.size()));

    // Cards are listSize - 30 wide, so this step leaves 10 px between them. At listSize 100 they
    // measure 70 and start at 10, 90, 170, and the same margin of 10 remains on both sides across
    // the list.
    const double step = listSize - 20;
    for (int i = 0; i < int(cards.size()); ++i) {
        ListEntry entry = makeCard(fullList[cards[i]], facts[cards[i]], i);
        const double along = 10 + i * step;
        scrollableArea->addContent(entry.pic, vertical ? 10 : along, vertical ? along : 10, NaN, NaN, true);
        finalList.push_back(std::move(entry));
    }
    scrollableArea->updateSize();

    // An unselectable list gets neither a frame nor a report from a rebuild, though a click on a
    // card still calls onSelect.
    if (unselectable) return;
    if (!finalList.empty()) finalList[selectedItem].selectFrame->visible = true;
    // Runs after each rebuild even if the choice is unchanged, and hands over an empty object when
    // no card is left.
    reportSelection();
}

void List::reportSelection() {
    static const ListObject nothing;
    const ListObject& chosen = finalList.empty() ? nothing : finalList[selectedItem].item;
    // A copy of the callback and its object: the owner may rebuild the list from inside it.
    Callback call = onSelect;
    ListObject object = chosen;
    if (call) call(object);
}

// Draws one card from the bottom up: selection frame, background, picture, then the marks for its
// kind. The index is its place in finalList and is bound into the click handler, so it holds until
// the next rebuild.
ListEntry List::makeCard(const ListObject& object, const ListCardFacts& facts, int index) {
    ListEntry entry;
    entry.item = object;
    entry.pic = std::make_shared<rt::Container>();
    rt::Container& card = *entry.pic;
    const double scale = (listSize - 30) / cardUnits;
    card.scaleX = card.scaleY = scale;

    // The card's scale would shrink the frame, so its width is divided by it: at listSize 100 the
    // scale is 0.28, and a 3 px frame needs about 10.7 units.
    const double s = selectFrameSize / scale; // selectFrameSize px on screen
    entry.selectFrame = card.make<rt::Shape>();
    entry.selectFrame->graphics.beginFill(selectFrameColor, selectFrameAlpha);
    roundedSquare(entry.selectFrame->graphics, -s, -s, cardUnits + s, cardUnits + s);
    entry.selectFrame->graphics.endFill();
    entry.selectFrame->visible = false;

    auto bg = card.make<rt::Shape>();
    bg->graphics.beginFill(picBGColor, 0.8);
    roundedSquare(bg->graphics, 0, 0, cardUnits, cardUnits);
    bg->graphics.endFill();

    if (facts.picture) card.addChild(facts.picture());
    switch (facts.kind) {
    case ListCardFacts::Kind::person: drawPerson(entry, facts); break;
    case ListCardFacts::Kind::item: drawItem(entry, facts); break;
    case ListCardFacts::Kind::transport: drawTransport(entry, facts); break;
    case ListCardFacts::Kind::none: break;
    }

    card.buttonMode = true;
    // The card itself receives the clicks, not the pictures and marks on it.
    card.mouseChildren = false;
    card.doubleClickEnabled = true;
    card.addEventListener(rt::events::CLICK, [this, index](rt::Event&) { selectItem(index); });
    // Needs no index, because the click that comes first has already selected the card.
    card.addEventListener(rt::events::DOUBLE_CLICK, [this](rt::Event&) { doubleClick(); });
    return entry;
}

void List::drawPerson(ListEntry& entry, const ListCardFacts& person) {
    rt::Container& card = *entry.pic;
    static const char* const marks[] = {"filtericonvolunteers", "filtericonmercenaries", "filtericonprisoners",
                                        "filtericonslaves"};
    const int c = person.category;
    // Categories 1 to 4 pick their mark from the table; any other number falls back to the common
    // one.
    entry.typeSymbol = mark(card, c >= 1 && c <= 4 ? marks[c - 1] : "filtericonother", 210, 210, 1.5, 0.5);

    entry.healthBar = card.make<rt::Container>();
    entry.healthBar->x = 20;
    entry.healthBar->y = 210;
    entry.healthBar->alpha = 0.5;
    auto& g = entry.healthBar->graphics;
    g.lineStyle(0.1, 0xFFFFFF);
    g.drawRect(0, 0, 130, 20);
    const double share = person.healthShare;
    g.lineStyle(0, 0x000000);
    g.beginFill(0xFFFFFF);
    // The bar is 130 wide with a margin of 3 on both sides, which leaves 124: a share of 0.5 fills
    // 62. NaN is replaced by 0 first, since clamp would let it through.
    g.drawRect(3, 3, 124 * std::clamp(std::isnan(share) ? 0.0 : share, 0.0, 1.0), 14);
    g.endFill();

    const std::pair<bool, const char*> injuries[] = {{person.eyeDamage, "IndicatorEyeDamage"},
                                                     {person.armDamage, "IndicatorArmDamage"},
                                                     {person.legDamage, "IndicatorLegDamage"}};
    double injuryX = 30;
    for (auto [hurt, name] : injuries) {
        // Absent injuries take no space: with just the arm and leg hurt, the marks stand at 30 and
        // 80.
        if (!hurt) continue;
        auto m = mark(card, name, injuryX, 30, 0.5, 1);
        m->colorTransform.setColor(0xFFFFFF);
        m->colorTransform.alphaMultiplier = 0.5;
        injuryX += 50;
    }

    // A list without a time, or a person without a study time, gets no sign at all.
    if (std::isnan(time) || std::isnan(person.studyTime)) return;
    entry.studySign = card.make<rt::Container>();
    entry.studySign->x = 210;
    entry.studySign->y = 40;
    entry.studySign->alpha = 0.5;
    // Still studying: a ring with a disc that fills up. Once the time is reached, the other branch
    // draws a full coloured disc instead.
    if (person.startedStudying + person.studyTime > time) {
        entry.studySign->graphics.lineStyle(1, 0xFFFFFF);
        entry.studySign->graphics.drawCircle(0, 0, 20);
        entry.studyInnerCircle = entry.studySign->make<rt::Shape>();
        entry.studyInnerCircle->graphics.beginFill(0xFFFFFF);
        entry.studyInnerCircle->graphics.drawCircle(0, 0, 15);
        entry.studyInnerCircle->graphics.endFill();
        // A fan from twelve o'clock, clockwise by the elapsed share; its chords lie outside
        // the disc, so the disc shows an exact slice.
        const double a = (time - person.startedStudying) / person.studyTime * 2 * pi;
        entry.studyMask = entry.studySign->make<rt::Shape>();
        auto& m = entry.studyMask->graphics;
        m.beginFill(0xFFFFFF);
        m.moveTo(0, 0);
        m.lineTo(0, -40);
        // Corners come every 45 degrees and stop at the angle reached. Started at 100 with a study
        // time of 40, time 110 gives a quarter turn: corners at 0, 45 and 90 degrees, then repeats
        // of 90 that add no area. The chords pass about 37 from the centre, well clear of the
        // disc's radius of 15.
        for (int k = 0; k <= 8; ++k) {
            const double theta = std::min(k * pi / 4, a);
            m.lineTo(40 * std::sin(theta), -40 * std::cos(theta));
        }
        m.lineTo(0, 0);
        m.endFill();
        entry.studyInnerCircle->setMask(entry.studyMask);
    } else {
        entry.studySign->graphics.beginFill(0x8378FF);
        entry.studySign->graphics.drawCircle(0, 0, 15);
        entry.studySign->graphics.endFill();
    }
}

void List::drawItem(ListEntry& entry, const ListCardFacts& stack) {
    const int c = stack.category;
    const bool gear = c >= 2 && c <= 5;
    // Offsets this way because the card's scale grows with listSize: at 100 the font is 40 units
    // or 11.2 px, at 200 it is 20 units or 13.6 px.
    const double k = 100 / listSize; // the label keeps about its size on screen
    const std::string text =
        ListCategories::amountLabel(ListCategories::shownAmount(stack.amount, stack.inUse, showInUse), gear);
    entry.amount =
        std::make_shared<EngineText>(text, 0xFFFFFF, roundHalfUp(40 * k), "right", 10, 240 - 45 * k, 230, 60 * k);
    entry.amount->alpha = 0.8;
    entry.pic->addChild(entry.amount);
}

void List::drawTransport(ListEntry& entry, const ListCardFacts& unit) {
    rt::Container& card = *entry.pic;
    if (unit.category == 1) {
        // Category 1 shows its sex, plus the cart mark when hitched; category 2 shows the animal
        // mark when hitched. Other units get no mark.
        entry.genderSymbol = mark(card, unit.male ? "InterfaceIconMale" : "InterfaceIconFemale", 40, 210, 0.7, 0.5);
        if (unit.hitched) entry.icon = mark(card, "filtericoncarts", 210, 210, 1.3, 0.5);
    } else if (unit.category == 2 && unit.hitched) {
        entry.icon = mark(card, "filtericonanimals", 210, 210, 1.3, 0.5);
    }
}

// --- input -----------------------------------------------------------------------------

void List::selectItem(int index) {
    if (index < 0 || index >= int(finalList.size())) return;
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    // Relies on selectedItem being a valid index, which holds as long as it is set together with
    // finalList.
    if (!unselectable) finalList[selectedItem].selectFrame->visible = false;
    // Set before the callback, so that a rebuild started from there remembers the new card and not
    // the old one.
    selectedItem = index;
    Callback call = onSelect;
    ListObject object = finalList[index].item;
    if (call) call(object);
    // Uses selectedItem and not index, because the callback may have rebuilt the list, emptied it
    // or selected another card.
    if (!unselectable && selectedItem < int(finalList.size())) finalList[selectedItem].selectFrame->visible = true;
}

void List::doubleClick() {
    // The callback of the first click may have emptied the list by now.
    if (selectedItem < 0 || selectedItem >= int(finalList.size())) return;
    Callback call = onDoubleClick;
    ListObject object = finalList[selectedItem].item;
    if (call) call(object);
}

void List::switchFilter(Switch& button) {
    for (std::size_t i = 0; i < filterButtonsArr.size(); ++i) {
        if (filterButtonsArr[i].get() != &button) continue;
        bool& on = Filters[filterValues[i]];
        // Flips the flag without asking the switch for its state, so this must run exactly once
        // for each change of the switch.
        on = !on;
        update();
        // update() can run the owner's callback, so the loop does not touch the switches again
        // after it.
        return;
    }
}

void List::doubleClickFilter(Switch& button) {
    for (std::size_t i = 0; i < filterButtonsArr.size(); ++i) {
        if (filterButtonsArr[i].get() != &button) continue;
        // Can change several flags at once, so each switch is then set from its own flag before
        // the cards are rebuilt.
        ListCategories::isolateFilter(Filters, filterValues, filterValues[i]);
        for (std::size_t j = 0; j < filterButtonsArr.size(); ++j)
            filterButtonsArr[j]->setState(Filters[filterValues[j]]);
        update();
        return;
    }
}

// Takes the list apart for good: scrollableArea is null afterwards, and update() must not be
// called again. Emptying the callbacks lets go of whatever they captured; a call already under way
// runs on its own copy.
void List::remove() {
    for (ListEntry& e : finalList) e.pic->removeAllEventListeners();
    if (scrollableArea) scrollableArea->remove();
    for (auto& s : filterButtonsArr) s->remove();
    removeChildren();
    fullList.clear();
    finalList.clear();
    onSelect = {};
    onDoubleClick = {};
    Filters.clear();
    filterButtonsArr.clear();
    filterValues.clear();
    scrollableArea.reset();
}

} // namespace q2
