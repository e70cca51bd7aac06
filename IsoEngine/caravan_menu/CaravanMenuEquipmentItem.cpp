/*
 * Builds and refreshes the panel that describes the one selected caravan item: picture, name, two
 * short type lines, a scrolling table of figures, an equip button and two refusal texts.
 * buildEquipmentItemPanel creates the widgets and has to run before updateEquipmentItem can fill
 * them. The update reads selectedEquipmentItem, picks the catalogue data by item category, and
 * collects rows in equipmentDescriptionList. A final loop turns those rows into text fields,
 * shortening pairs that are too wide.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/entities/WeaponsData.h"
#include "platform/display/Filters.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double panelTop = 318, pictureX = 95, textX = 205, textWidth = 205;
constexpr double frameX = 420, frameWidth = 140, frameHeight = 142, rowWidth = 130, rowFit = 125, rowHeight = 15;
constexpr double rowSize = 10, gap = 5;
constexpr int weightText = 996, equipText = 1021, uncompatibleText = 1019, tooHeavyText = 1020, apText = 1095;

std::string upper(int id) { return rt::toUpper(Texts::fetch(id)); }
std::string typeLine(int id) { return rt::toUpper(Texts::fetch(id, 1, 15)); }
std::string number(double x) { return rt::numberToString(x); }
// Rounds halves upward, so 2.5 gives 3 and -2.5 gives -2.
std::string whole(double x) { return rt::numberToString(std::floor(x + 0.5)); }
// NaN and infinity count as a missing figure, so callers leave the row out. Zero counts as present
// and is shown.
bool present(double x) { return std::isfinite(x); }

// The three row kinds are told apart later by their fields: a name with a value, a oneLine text,
// or the skipLine flag. An empty text given to centred() is laid out as a blank full-height row,
// not as a gap.
DescriptionEntry row(int name, const std::string& value) { return {upper(name), value, "", false}; }
DescriptionEntry centred(const std::string& text) { return {"", "", text, false}; }
DescriptionEntry skip() { return {"", "", "", true}; }

// Counts UTF-8 characters, not bytes, by ignoring continuation bytes (10xxxxxx). A two-byte letter
// counts once.
int characters(const std::string& s) {
    return int(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
// Drops the last n characters of a UTF-8 text.
std::string dropLast(const std::string& s, int n) {
    std::size_t end = s.size();
    while (n-- > 0 && end > 0) {
        // Stepping back over continuation bytes to the lead byte keeps the cut from splitting a
        // character. Asking for more characters than there are gives an empty string.
        --end;
        while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    }
    return s.substr(0, end);
}

// Maps the skill keys used in attachment data to text ids. The map is built once, on the first
// call; a key not listed here is skipped by the attachment case.
const std::map<std::string, int, std::less<>>& skillTexts() {
    static const std::map<std::string, int, std::less<>> texts{
        {"rifle", 973}, {"crossbow", 971}, {"pistol", 972},         {"machinegun", 974},
        {"smg", 975},   {"shotgun", 986},  {"rocketLauncher", 976}, {"flamethrower", 977},
    };
    return texts;
}

// Both lines start empty and are written to the panel on every refresh with an item, so a category
// that sets neither clears the previous item's lines.
struct TypeLines {
    std::string first, second;
};

// Appends the weapon's rows to list and returns its type lines. An unknown weapon type adds
// nothing and returns blank lines.
TypeLines describeWeapon(const Item& item, const WeaponData& w, std::vector<DescriptionEntry>& list) {
    const WeaponType* kind = WeaponsData::WeaponTypes[w.type];
    if (!kind) return {};
    TypeLines lines;
    const int c = kind->category;
    // Depends on the order of the WeaponCategory values: whatever lies from firearm to
    // flamethrower gets the calibre, capacity, accuracy and reload rows. A new value placed
    // between them would get these too.
    const bool takesAmmo = c >= WeaponCategory::firearm && c <= WeaponCategory::flamethrower;
    if (takesAmmo) {
        lines.first = typeLine(298) + ":";
        const CaliberData* caliber = WeaponsData::Calibers[w.ammo];
        lines.second = caliber ? typeLine(caliber->name) : "";
        list.push_back(centred(upper(kind->name)));
        list.push_back(skip());
        list.push_back(row(299, number(w.ammoCapacity)));
        list.push_back(row(300, number(w.accuracy)));
    } else {
        lines.first = typeLine(kind->name);
    }
    // The stored change is relative to 1 and is shown as a percentage: 0.1 gives 110, -0.25 gives
    // 75.
    if (c == WeaponCategory::firearm) list.push_back(row(301, whole((w.muzzleVelocityChange + 1) * 100)));
    if (c == WeaponCategory::launcher) list.push_back(row(302, number(w.arrowSpeed)));
    if (c == WeaponCategory::melee) {
        list.push_back(row(303, number(w.baseDamage)));
        list.push_back(row(304, number(w.armorNeutralization)));
        list.push_back(row(305, whole(w.openWoundCoeficient * 1000)));
    }
    if (c == WeaponCategory::thrown) {
        list.push_back(row(306, number(w.explosiveness)));
        list.push_back(row(307, number(w.antiPersonnel)));
    }
    list.push_back(skip());
    list.push_back(centred(upper(1005) + ":"));
    list.push_back(skip());
    // The mode's index is also what the item uses to look up its name, so both must keep the same
    // order. The name is already text, which is why row(), which takes a text id, is not used.
    for (std::size_t m = 0; m < kind->modes.size(); ++m)
        list.push_back({rt::toUpper(item.getWeaponModeName(int(m))),
                        number(kind->modes[m].AP) + " " + Texts::fetch(apText, 0, 3), "", false});
    if (takesAmmo) list.push_back(row(195, number(kind->reloadAP) + " " + Texts::fetch(apText, 0, 3)));
    return lines;
}

void describeAmmo(const Item& item, const AmmoData& a, std::vector<DescriptionEntry>& list) {
    const CaliberData* caliber = WeaponsData::Calibers[a.type];
    // Flamethrower and explosive ammunition gets no damage estimate, as the formula works from
    // projectile energy.
    if (!a.flamethrower && !a.explosive) {
        const double D = CaravanMenu::damageEstimate(a.projectileMass, a.muzzleVelocity, item.bulletDiameter(),
                                                     a.softTargetDamage, a.pallets, caliber && caliber->arrow);
        list.push_back(row(1012, whole(D)));
        list.push_back(skip());
    }
    // Two tests decide what is shown: "> 0" hides zero as well as NaN, while present() still shows
    // a zero.
    if (a.explosiveness > 0) list.push_back(row(306, number(a.explosiveness)));
    if (a.projectileMass > 0) list.push_back(row(1006, number(a.projectileMass)));
    if (a.muzzleVelocity > 0) list.push_back(row(301, number(a.muzzleVelocity)));
    if (present(a.armorPiercing)) list.push_back(row(1007, number(a.armorPiercing)));
    if (present(a.softTargetDamage)) list.push_back(row(1008, number(a.softTargetDamage)));
    if (a.FF > 0) list.push_back(row(1011, number(a.FF)));
    if (present(a.pallets)) list.push_back(row(1009, number(a.pallets)));
    // The ammunition's own diameter wins; otherwise the calibre's is shown, under a different
    // label.
    if (present(a.bulletDiameter)) list.push_back(row(1010, number(a.bulletDiameter)));
    else if (caliber && present(caliber->bulletDiameter)) list.push_back(row(1013, number(caliber->bulletDiameter)));
}

} // namespace

double CaravanMenu::damageEstimate(double mass, double velocity, double diameter, double softTargetDamage,
                                   double pallets, bool arrow) {
    // Arrows use a fixed speed of 50 whatever velocity is passed; other projectiles are reckoned
    // at 70 percent of muzzle velocity.
    const double v = arrow ? 50 : velocity * 0.7;
    // Kinetic energy; the divisor 2000 instead of 2 gives joules when mass is in grams and speed
    // in metres per second. Mass 8 and velocity 400 give v = 280 and E = 313.6.
    const double E = mass * v * v / 2000;
    // The first factor is an S-curve that reaches one half at E = 100 and nears 1 above it. The
    // eighth root makes growth slow, and the third factor peaks at E = 2000. With E = 313.6,
    // diameter 9 and softTargetDamage 1, D is about 20.9, shown as 21.
    double D = (1 - 1 / (1 + std::exp(0.03 * E - 3))) * std::pow(E, 1.0 / 8) *
               (0.5 + (E / 2000) * std::exp(-E / 2000) / 2) * diameter * softTargetDamage * 2;
    // The comparison is false for NaN, so ammunition without a pallet count keeps the
    // single-projectile figure.
    if (pallets > 0) D *= pallets;
    return D;
}

void CaravanMenu::buildEquipmentItemPanel(rt::Container& text, rt::Container& controls) {
    equipmentItemPic = controls.make<rt::Container>();
    equipmentItemPic->x = pictureX;
    equipmentItemPic->y = panelTop;
    // The background must stay the first child: updateEquipmentItem removes everything from index
    // 1 up when it changes the picture.
    equipmentItemPic->make<ImportedBitmap>("GenericBackground.png");
    equipmentItemPic->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2)};
    equipmentItemName = std::make_shared<EngineText>("", 0xFFFFFF, 14, "left", textX, panelTop, textWidth);
    equipmentItemEssencial1 = std::make_shared<EngineText>("", 0xFFFFFF, 14, "left", textX, panelTop + 26, textWidth);
    equipmentItemEssencial2 = std::make_shared<EngineText>("", 0xFFFFFF, 10, "left", textX, panelTop + 46, textWidth);
    for (const auto& field : {equipmentItemName, equipmentItemEssencial1, equipmentItemEssencial2})
        text.addChild(field);

    equipmentDescriptionArea =
        sunkenScrollBox(controls, equipmentDescriptionFrame, frameX, panelTop, frameWidth, frameHeight, 8);

    // The callback captures this, so the menu has to outlive any click on the button.
    equipButton = std::make_shared<Button>(
        2, [this] { equipItem(); }, upper(equipText));
    equipButton->x = textX;
    equipButton->y = panelTop + 100;
    controls.addChild(equipButton);
    // Both refusal texts sit almost exactly where the button is, so only one of the three can be
    // read at a time.
    equipmentUncompatibleText = std::make_shared<EngineText>(upper(uncompatibleText), 0xFFFFFF, 12, "center", textX,
                                                             panelTop + 96, textWidth, NAN, true, true);
    equipmentTooHeavyText = std::make_shared<EngineText>(upper(tooHeavyText), 0xFFFFFF, 12, "center", textX,
                                                         panelTop + 96, textWidth, NAN, true, true);
    text.addChild(equipmentUncompatibleText);
    text.addChild(equipmentTooHeavyText);
}

// Also handles an empty selection: the panel is hidden and the list cleared, while the bottom
// line, the possibility check and the slots are still updated.
void CaravanMenu::updateEquipmentItem() {
    updateBottomLine();
    const Item* item = selectedEquipmentItem.get();
    for (rt::DisplayObject* o : std::initializer_list<rt::DisplayObject*>{
             equipmentItemPic.get(), equipmentItemName.get(), equipmentItemEssencial1.get(),
             equipmentItemEssencial2.get(), equipmentDescriptionFrame.get(), equipmentDescriptionArea.get(),
             equipButton.get(), equipmentUncompatibleText.get(), equipmentTooHeavyText.get()})
        if (o) o->visible = item != nullptr;
    equipmentDescriptionList.clear();
    if (item && equipmentItemPic) {
        auto& list = equipmentDescriptionList;
        // Rounds the weight to three decimals: 0.12345 becomes 0.123.
        list.push_back({upper(weightText), number(std::floor(item->weightPerUnit() * 1000 + 0.5) / 1000), "", false});
        list.push_back(skip());
        while (equipmentItemPic->numChildren() > 1) equipmentItemPic->removeChildAt(1);
        if (auto picture = item->picture()) {
            picture->scaleX = picture->scaleY = 0.4;
            equipmentItemPic->addChild(picture);
        }
        equipmentItemName->setText(rt::toUpper(item->name()));

        TypeLines lines;
        // Each case tests its own pointer in this row before using it, so an item lacking that
        // data still shows its name and weight.
        const CatalogueRow data = item->itemData();
        switch (item->category()) {
        case ItemCategory::goods:
            if (data.goods && data.goods->firstAidKit) {
                list.push_back(row(1018, number(data.goods->heal)));
                lines.first = typeLine(197);
            }
            break;
        case ItemCategory::weapon:
            if (data.weapon) lines = describeWeapon(*item, *data.weapon, list);
            break;
        case ItemCategory::ammo:
            lines.first = typeLine(298);
            if (data.ammo) describeAmmo(*item, *data.ammo, list);
            break;
        case ItemCategory::attachment:
            lines.first = typeLine(1001);
            if (data.attachment) {
                const AttachmentData& a = *data.attachment;
                for (const std::string& skill : a.applicable) {
                    const auto found = skillTexts().find(skill);
                    // Skipping before the comma is added keeps separators right: two known skills
                    // around an unknown one are joined by a single comma.
                    if (found == skillTexts().end()) continue;
                    lines.second += (lines.second.empty() ? "" : ", ") + typeLine(found->second);
                }
                if (present(a.affectAccuracy)) list.push_back(row(1016, number(a.affectAccuracy)));
                // The sign is turned round for display, so a stored 3 reads -3.
                if (present(a.affectAP)) list.push_back(row(1017, number(-a.affectAP)));
                if (a.batteries > 0) list.push_back(row(6823, number(a.batteries)));
            }
            break;
        case ItemCategory::armor:
            if (data.armor) {
                lines.first = data.armor->type == 1 ? typeLine(1002) : data.armor->type == 2 ? typeLine(1003) : "";
                list.push_back(row(1004, number(data.armor->armor)));
                list.push_back(row(1014, number(data.armor->fireResistance)));
                list.push_back(row(1015, number(data.armor->explosionResistance)));
            }
            break;
        default: break;
        }
        equipmentItemEssencial1->setText(lines.first);
        equipmentItemEssencial2->setText(lines.second);

        // Rows of 130 pixels; a name and value too wide together lose characters at the end.
        equipmentDescriptionArea->clearAll(false);
        // y is the running top of the next row. The weight row sits at 5, and after the gap the
        // first category row sits at 5 + 15 + 5 = 25.
        double y = 5;
        for (const DescriptionEntry& entry : list) {
            if (entry.skipLine && entry.name.empty() && entry.oneLine.empty()) {
                y += gap;
                continue;
            }
            if (!entry.oneLine.empty()) {
                equipmentDescriptionArea->addContent(
                    std::make_shared<EngineText>(entry.oneLine, 0xF1E2C0, rowSize, "center", 0, y, rowWidth), NAN, NAN,
                    NAN, NAN, true);
                y += rowHeight;
                continue;
            }
            // Name and value are separate fields at the same height, one aligned left and one
            // right within rowWidth, so nothing but the fitting loop keeps them from overlapping.
            auto name = std::make_shared<EngineText>(entry.name, 0xF1E2C0, rowSize, "left", 0, y);
            auto value = std::make_shared<EngineText>(entry.value, 0xF1E2C0, rowSize, "right", 0, y, rowWidth);
            std::string n = entry.name, v = entry.value;
            // Each pass drops two characters and adds a full stop, a net loss of one that also
            // swallows the previous stop: ACCURACY, ACCURA., ACCUR. The name shrinks to three
            // characters before the value is touched, and the loop ends when both are that short,
            // even if they still do not fit.
            while (name->textWidth() + value->textWidth() > rowFit) {
                if (characters(n) > 3) n = dropLast(n, 2) + ".";
                else if (characters(v) > 3) v = dropLast(v, 2) + ".";
                else break;
                // The fields must get the shortened strings here, because the loop condition
                // measures the fields and not the strings.
                name->setText(n);
                value->setText(v);
            }
            equipmentDescriptionArea->addContent(name, NAN, NAN, NAN, NAN, true);
            equipmentDescriptionArea->addContent(value, NAN, NAN, NAN, NAN, true);
            y += rowHeight;
        }
        equipmentDescriptionArea->updateSize();
    }
    // Comes after the loop that set the visibility of the button and both refusal texts, so that
    // loop cannot overwrite anything changed here.
    checkIfSelectedIsPossible();
    updateSlots();
}

} // namespace q2
