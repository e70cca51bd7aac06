#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Data/CatalogueTable.h"
#include "Data/ContentRevision.h"
#include "Data/ItemAmount.h"
#include "IsoEngine/entities/InfoPair.h"
#include "IsoEngine/entities/ItemTypes.h"

namespace rt {
class BitmapData;
class DisplayObject;
} // namespace rt

namespace q2 {

class Caravan;
struct WeaponType;

// Every item type's catalogue row, read once per change of the catalogue.
struct ItemRowTable {
    std::uint64_t revision = 0;
    bool built = false;
    std::vector<CatalogueRow> rows;
};

// An amount of one item type. Only the type, the amount and three bookkeeping fields are
// kept; every other figure is read from the catalogues on each call.
class Item {
public:
    // The item catalogue (loaded on first use): type -> (category, row), and the rows of
    // goods and armour. Rows of weapons, ammunition and attachments live in WeaponsData.
    static CatalogueTable<ItemTypeEntry>& Items;
    static CatalogueTable<GoodsType>& Goods;
    static CatalogueTable<ArmorType>& Armor;

    int type = 0;
    double _amount = 0; // raw amount; stock-keeping code adds and subtracts on it directly
    double inUse = 0;
    double averagePrice = catalogueUnset;
    Caravan* originallyBelongedTo = nullptr; // battle loot only; never owns

    explicit Item(int type, double amount = 0);

    // The catalogue row of a type; false when the type, its entry or its row is missing.
    static CatalogueRow getDataFromType(int type);
    // The same row without a copy, for the economy's innermost loops; valid until the
    // catalogue changes.
    static const CatalogueRow& rowOf(int type) {
        if (rows_.built && rows_.revision == ContentRevision::current() && type >= 0 &&
            std::size_t(type) < rows_.rows.size()) [[likely]]
            return rows_.rows[std::size_t(type)];
        return rowOfAfterChange(type);
    }
    // The lowest item type whose entry is (category, row); nothing when none matches.
    static std::optional<int> itemNumFromCatSubCat(int category, int subCategory);

    // Extension interface.
    static void setItem(int type, int category, int subCategory) {
        Items.set(type, ItemTypeEntry{category, subCategory});
    }
    static void removeItem(int type) { Items.remove(type); }
    static void setGood(int row, GoodsType record) { Goods.set(row, std::move(record)); }
    static void removeGood(int row) { Goods.remove(row); }
    static void setArmor(int row, ArmorType record) { Armor.set(row, std::move(record)); }
    static void removeArmor(int row) { Armor.remove(row); }

    // The amount as shown and counted: whole units, or tenths for divisible goods (a
    // positive remainder under 0.05 reads 0.1). Writing stores the value unrounded.
    double amount() const;
    void setAmount(double value) { _amount = value; }

    int category() const;
    int subCategory() const;
    CatalogueRow itemData() const { return getDataFromType(type); }
    const WeaponType* weaponType() const; // weapons only

    std::string name() const;
    double weightPerUnit() const; // kg; 0 without a row
    double totalWeight() const { return weightPerUnit() * amount(); }
    // Kind for the cargo chart, 0 to 9; nothing for a type without category.
    std::optional<int> filterCategory() const;
    std::string description() const; // empty when the row has none
    bool divisible() const;

    // Ammunition figures; false or NaN for any other stack.
    bool shotgunAmmo() const;
    double bulletDiameter() const; // mm
    double SD() const;
    double BC() const;
    double velocityLoss() const;

    std::string getWeaponModeName(int mode) const;

    // A device's lists per unit in use per day (the catalogue's own lists; empty when none).
    const std::vector<ItemAmount>& consumption() const;
    const std::vector<ItemAmount>& production() const;
    double electricityProduction() const;
    double electricityConsumption() const;
    bool tool() const;

    // The lines of the item's information panel; a true flag leaves out in-use figures.
    std::vector<InfoPair> getInfoPairs(bool flag = false) const;

    // A new icon of the item on a 250 x 250 square; the caller owns it.
    std::shared_ptr<rt::DisplayObject> picture() const;
    // The factors by which an armour colour multiplies R + G + B of the icon, per channel.
    static std::array<double, 3> armorTint(const ColorRecord& color);
    // A fresh copy of an armour icon in the armour's colour; alpha is kept.
    static std::shared_ptr<rt::BitmapData> tintArmorIcon(const rt::BitmapData& icon, const ColorRecord& color);

private:
    static inline ItemRowTable rows_;
    // Reads the table again when the catalogue changed; an empty row for a type without one.
    static const CatalogueRow& rowOfAfterChange(int type);
};

} // namespace q2
