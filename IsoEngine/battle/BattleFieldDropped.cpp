/*
 * Moves weapons between a person's current slot and the piles lying on map squares. A fallen
 * person's weapon and a deliberately dropped one both pass through leaveSlotOnPile, which records
 * the slot and takes the matching items out of the equipment; the callers then clear the slot.
 * Picking up runs the other way, refilling the slot and giving the items back to person and
 * caravan. Slot and equipment describe the same things twice, so each step here has to change
 * both. Piles are created on the first drop and may stay behind empty.
 */
#include <algorithm>
#include <cmath>
#include <variant>

#include "Data/AnimationData.h"
#include "Data/WeaponTypes.h"
#include "IsoEngine/battle/AStarMap.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "IsoEngine/entities/figures/FigureSprites.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/media/Library.h"

namespace q2 {

namespace {

constexpr int thrownCategory = 5;
constexpr int groundPictureSize = 50;

bool isThrown(int weapon) {
    const WeaponData* row = WeaponsData::Weapons[weapon];
    const WeaponType* kind = row ? WeaponsData::WeaponTypes[row->type] : nullptr;
    return kind && kind->category == thrownCategory;
}

// Anything other than 1 counts as slot 0, so the result is a valid index for the two slots.
std::size_t slotOf(const Character& person) { return std::size_t(person.currSlot == 1 ? 1 : 0); }

// The last frame a sprite type has in a direction; 1 when its frames are not listed.
int lastFrame(std::string_view atlas, int type, int direction) {
    int last = 1;
    if (const auto bounds = AnimationData::typeBoundaries(atlas, type))
        for (const auto& [key, bound] : bounds->frames)
            if (key.first == direction) last = std::max(last, key.second);
    return last;
}

// Centres by rounding half the picture's size: 30 pixels wide starts at 25 - 15 = 10, 31 wide at
// 25 - 16 = 9.
void copyCentred(rt::BitmapData& into, const rt::BitmapData& picture, bool blend) {
    const double x = groundPictureSize / 2 - std::floor(picture.width() / 2.0 + 0.5);
    const double y = groundPictureSize / 2 - std::floor(picture.height() / 2.0 + 0.5);
    into.copyPixels(picture, {0, 0, double(picture.width()), double(picture.height())}, {x, y}, blend);
}

// Builds the picture of a weapon on the ground. An unknown weapon, or one with no sprite to show,
// gives a fully transparent square rather than null, so callers can use the result unchecked.
std::shared_ptr<rt::BitmapData> groundPicture(int weapon) {
    auto picture = std::make_shared<rt::BitmapData>(groundPictureSize, groundPictureSize, true, 0x00000000);
    const WeaponData* row = WeaponsData::Weapons[weapon];
    if (!row) return picture;
    if (isThrown(weapon)) {
        if (const auto grenade = rt::Library::shared().picture(AnimationData::spriteName("Grenade", 0, 0, 1)))
            picture->copyPixels(*grenade, {0, 0, 10, 10}, {20, 20});
        return picture;
    }
    bool drawn = false;
    if (row->bigGunBackpack > 0) {
        const int type = row->bigGunBackpack;
        copyCentred(*picture,
                    *FigureSprites::getSprite("BigGunBackpack", type, 1, lastFrame("BigGunBackpack", type, 1)), false);
        drawn = true;
    }
    // The weapon is blended only when a backpack already lies beneath it; otherwise it is copied
    // straight onto the empty square.
    if (row->animatedWeapon != 0) {
        const int type = row->animatedWeapon;
        copyCentred(*picture, *FigureSprites::getSprite("Weapon", type, 0, lastFrame("Weapon", type, 0)), drawn);
    }
    return picture;
}

} // namespace

// Null means no map, a place off the field or a square where nothing was ever dropped. A pile that
// has been emptied is still returned, so callers must check for that themselves.
std::vector<DroppedWeaponEntry>* BattleField::pileUnder(const Character& person) const {
    const int sx = int(person.squareX), sy = int(person.squareY);
    if (!ASMap || !ASMap->inside(sx, sy)) return nullptr;
    return DroppedWeapons[std::size_t(sx)][std::size_t(sy)].get();
}

// The slot in hand goes onto the person's square with what it held; its items leave the
// person and the caravan. A living dropper leaves a picture and, for thrown weapons, the
// slot's count; a fallen one leaves itself and its loaded rounds.
static void leaveSlotOnPile(Character& person, DroppedWeaponEntry entry, std::vector<DroppedWeaponEntry>& pile) {
    const std::size_t slot = slotOf(person);
    const int weapon = person.weapons[slot];
    const bool thrown = isThrown(weapon);
    entry.type = weapon;
    const auto& loaded = person.loadedAmmo[slot];
    if (loaded) entry.ammoType = loaded->type;
    // For a dropped thrown weapon the amount is the number of pieces, not of rounds; pickUpWeapon
    // relies on this when it reads the entry back.
    if (entry.character) entry.ammoAmount = loaded ? loaded->amount() : 0;
    else if (thrown) entry.ammoAmount = person.grenadeAmounts[slot];
    else entry.ammoAmount = loaded ? loaded->amount() : 0;
    for (int attachment : person.attachments[slot])
        if (attachment > 0) entry.attachments.push_back(attachment);

    if (const auto item = Item::itemNumFromCatSubCat(ItemCategory::weapon, weapon)) {
        // A living thrower with 3 grenades in the slot gives up 3 items and the entry carries the
        // 3. For a fallen one a single item goes.
        const double pieces = thrown && !entry.character ? person.grenadeAmounts[slot] : 1;
        if (pieces > 0) person.reduceItemFromEquipment(*item, pieces, true);
    }
    if (loaded && loaded->amount() > 0) person.reduceItemFromEquipment(loaded->type, loaded->amount(), true);
    for (int attachment : entry.attachments)
        if (const auto item = Item::itemNumFromCatSubCat(ItemCategory::attachment, attachment))
            person.reduceItemFromEquipment(*item, 1, true);
    // Must come last, since the move empties the entry that the lines above still read.
    pile.push_back(std::move(entry));
}

// The entry keeps a plain pointer to the fallen person, who must outlive the pile. ASMap has to be
// set before this is called.
void BattleField::dropWeaponOnDeath(Character& person) {
    const std::size_t slot = slotOf(person);
    const int sx = int(person.squareX), sy = int(person.squareY);
    if (person.weapons[slot] <= 0 || !ASMap->inside(sx, sy)) return;
    auto& pile = DroppedWeapons[std::size_t(sx)][std::size_t(sy)];
    if (!pile) pile = std::make_shared<std::vector<DroppedWeaponEntry>>();
    DroppedWeaponEntry entry;
    entry.character = &person;
    leaveSlotOnPile(person, std::move(entry), *pile);
    person.weapons[slot] = 0;
}

// Lays the weapon in hand on the actor's square without charging AP. Returns false, with nothing
// changed, when there is no actor, no weapon in hand or no valid square.
bool BattleField::dropWeapon() {
    Character* a = actor();
    if (!a) return false;
    const std::size_t slot = slotOf(*a);
    const int weapon = a->weapons[slot];
    const int sx = int(a->squareX), sy = int(a->squareY);
    if (weapon <= 0 || !ASMap || !ASMap->inside(sx, sy)) return false;

    // The entry's character is not filled in here, which is how leaveSlotOnPile tells a living
    // dropper from a fallen one.
    DroppedWeaponEntry entry;
    auto shown = std::make_shared<rt::Bitmap>(groundPicture(weapon));
    const PointRecord at = map2Screen(a->x, a->y);
    shown->x = at.x - groundPictureSize / 2;
    shown->y = at.y - groundPictureSize / 2;
    if (UnderGrid) UnderGrid->addChild(shown);
    entry.bitmap = shown;

    auto& pile = DroppedWeapons[std::size_t(sx)][std::size_t(sy)];
    if (!pile) pile = std::make_shared<std::vector<DroppedWeaponEntry>>();
    // Reads the slot, so it has to run before the lines that clear it.
    leaveSlotOnPile(*a, std::move(entry), *pile);
    a->loadedAmmo[slot] = nullptr;
    a->weapons[slot] = 0;
    a->attachments[slot].clear();
    a->grenadeAmounts[slot] = 0;
    a->updateSelectedAmmo(int(slot));
    updateInterface();
    return true;
}

// The slot in use must be empty, so picking up never replaces a held weapon.
bool BattleField::canPickUp() const {
    const Character* a = actor();
    if (!a || !(a->AP >= a->pickUpAP()) || a->weapons[slotOf(*a)] != 0) return false;
    const auto* pile = pileUnder(*a);
    return pile && !pile->empty();
}

void BattleField::pickUpWeapon() {
    if (!canPickUp()) return;
    Character& a = *actor();
    auto& pile = *pileUnder(a);
    const std::size_t slot = slotOf(a);
    const double length = double(pile.size());
    // The position counts back from the newest entry: in a pile of 3, position 0 takes index 2 and
    // position 2 takes index 0. The clamp covers a position left over from a larger pile.
    const double at = std::clamp(length - a.pickUpPos - 1, 0.0, length - 1);
    DroppedWeaponEntry entry = pile[std::size_t(at)];
    pile.erase(pile.begin() + std::ptrdiff_t(at));
    // When the last entry goes, size - 1 is -1 and the outer maximum brings the position back to
    // 0.
    a.pickUpPos = std::max(std::min(a.pickUpPos, double(pile.size()) - 1), 0.0);

    a.weapons[slot] = entry.type;
    if (entry.bitmap && entry.bitmap->parent()) entry.bitmap->parent()->removeChild(entry.bitmap);
    if (entry.character) entry.character->weapons[slotOf(*entry.character)] = 0;
    const bool thrown = isThrown(entry.type);
    a.loadedAmmo[slot] =
        entry.ammoType > 0 && entry.ammoAmount > 0 ? std::make_shared<Item>(entry.ammoType, entry.ammoAmount) : nullptr;
    for (int attachment : entry.attachments)
        if (attachment > 0) a.attachments[slot].push_back(attachment);
    a.updateSelectedAmmo(int(slot));

    // A numbered group within range uses that group's caravan; any other person uses their own.
    // The result may be null, in which case the person alone gains the items.
    const int* group = std::get_if<int>(&a.group);
    Caravan* caravan = group && *group >= 0 && std::size_t(*group) < GroupCaravans.size()
                           ? GroupCaravans[std::size_t(*group)].get()
                           : a.caravan;
    auto gain = [&](int type, double amount) {
        a.addItemToEquipment(Item(type, amount), true);
        if (caravan) caravan->addCargo(type, amount, true);
    };
    if (const auto item = Item::itemNumFromCatSubCat(ItemCategory::weapon, entry.type)) {
        // A thrown entry stands for its count of grenades, at least one (a fallen thrower
        // leaves a count of 0): as many items come back as the slot will throw, as the loot
        // counts them.
        const double pieces = thrown ? std::max(entry.ammoAmount, 1.0) : 1;
        gain(*item, pieces);
        if (thrown) a.grenadeAmounts[slot] = int(pieces);
    }
    // Thrown weapons are left out because their amount was already handed over as pieces above.
    if (!thrown && entry.ammoType > 0 && entry.ammoAmount > 0) gain(entry.ammoType, entry.ammoAmount);
    for (int attachment : entry.attachments)
        if (attachment > 0)
            if (const auto item = Item::itemNumFromCatSubCat(ItemCategory::attachment, attachment)) gain(*item, 1);

    // Paid only after the weapon has changed hands; using up the last AP ends the turn.
    a.reduceAP(a.pickUpAP());
    if (a.AP <= 0) nextTurn();
    else updateInterface();
}

// Going past either end jumps to the other end, whatever the size of the step. In an empty pile
// the position settles at 0.
void BattleField::changeCurrPickUpPos(int step) {
    Character* a = actor();
    if (!a) return;
    const auto* pile = pileUnder(*a);
    if (!pile) return;
    const double length = double(pile->size());
    a->pickUpPos += step;
    if (a->pickUpPos >= length) a->pickUpPos = 0;
    else if (a->pickUpPos < 0) a->pickUpPos = std::max(length - 1, 0.0);
    updateInterface();
}

bool BattleField::unloadWeapon() {
    Character* a = actor();
    if (!a || !a->unloadWeapon(a->currSlot)) return false;
    a->reduceAP(0);
    a->updateSelectedAmmo();
    // AP is read after the unloading, so someone left with none passes the turn on.
    if (a->AP <= 0) nextTurn();
    else updateInterface();
    return true;
}

} // namespace q2
