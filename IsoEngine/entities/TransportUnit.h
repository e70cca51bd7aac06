#pragma once

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Data/ItemAmount.h"
#include "Data/TransportTypeTable.h"
#include "IsoEngine/entities/InfoPair.h"
#include "platform/serial/SavedFields.h"

namespace rt {
class Container;
class DisplayObject;
} // namespace rt

namespace q2 {

class Caravan;
class Character;
class TransportUnit;

// Someone or something seated on a unit: a person or another unit. Never owns.
struct Rider {
    Character* person = nullptr;
    TransportUnit* unit = nullptr;

    Rider() = default;
    Rider(Character* p) : person(p) {}
    Rider(TransportUnit* u) : unit(u) {}

    double passengerSpaces() const;
    double weight() const;
    TransportUnit* passengerIn() const;
    void setPassengerIn(TransportUnit* carrier) const;
    bool operator==(const Rider&) const = default;
};

// One animal, cart or vehicle. Figures are derived on each call from the unit's state and
// its row of Types; the unit runs nothing over time by itself.
class TransportUnit {
public:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

    static TransportTypeTable Types;
    static const std::array<rt::SavedField<TransportUnit>, 18> variablesToSave;

    int type = 0;
    int direction = 0; // battle facing 0 to 3
    double frame = NaN;
    double prevFrame = NaN;
    double x = NaN;
    double y = NaN;
    double squareX = NaN;
    double squareY = NaN;
    std::shared_ptr<rt::Container> ownContainer;
    std::shared_ptr<rt::DisplayObject> Shadow;
    TransportUnit* attachedTo = nullptr; // a cart's animal
    TransportUnit* cart = nullptr; // an animal's cart
    double lastHitDamage = 0;
    double FTBurstTotal = 0;
    // Reading health() may lower the stored value, so it stays writable from const getters.
    mutable double _health = NaN;
    double _maxHealth = NaN;
    double gender = NaN; // animals: 1 male, 2 female
    double age = NaN; // animals: days
    bool pregnant = false;
    double remainingPregnancy = 0;
    double maxAge = NaN; // animals: days
    double weight = NaN; // kg
    double _idealWeight = NaN;
    double remainingLactation = 0;
    double lubricantLevel = NaN; // carts and vehicles, litres
    double waterLevel = NaN; // vehicles, litres of radiator water
    std::optional<std::string> givenName;
    std::vector<Rider> Passengers;
    TransportUnit* passengerIn = nullptr;
    double cycleCounter = NaN; // game minutes toward the next upkeep cycle
    TransportUnit* mother = nullptr;
    double hunger = 0;
    double thirst = 0;
    double pregnantWith = NaN;
    double randomPointer = NaN; // stream position it was built at, when asked to keep it
    Caravan* originallyBelongedTo = nullptr;
    bool hitInThisTurn = false;

    // A unit of a type drawn from the seeded generator: six draws for an animal, two for a
    // cart or vehicle. With setPointer the stream first moves there, so the same position
    // and type rebuild the same unit.
    explicit TransportUnit(int type = 0, bool savePointer = false, std::optional<double> setPointer = {});
    TransportUnit(const TransportUnit&) = delete;
    TransportUnit& operator=(const TransportUnit&) = delete;

    // The unit's row; an empty row for a type without one.
    const TransportType& row() const;

    // --- columns of the row ---------------------------------------------------------------
    double fuelTank() const { return row().fuelTank; }
    double maxLubricant() const { return row().maxLubricant; }
    double maxWater() const { return row().maxWater; }
    bool windPowered() const { return row().windPowered; }
    double noticeability() const { return row().noticeability; }
    double lactation() const { return row().lactation; }
    int meat() const { return row().meat; }
    double fuelConsumption() const { return row().fuelConsumption; }
    double speed() const { return row().speed; }
    double droughtTolerance() const { return row().droughtTolerance; }
    int maxPassengers() const { return row().passengers; }
    int category() const { return row().category; }
    int imageWidth() const { return row().imageWidth; }
    int imageHeight() const { return row().imageHeight; }
    int elevation() const { return row().elevation; }
    double zHeight() const { return row().zHeight; }
    double armor() const { return row().armor; }
    double fireResistance() const { return row().fireResistance; }
    double explosionResistance() const { return row().explosionResistance; }
    double averageKids() const;
    double yCorrection() const;
    bool canDragCarts() const;

    double weightPerUnit() const { return weight; }
    double totalWeight() const { return weight; }
    double electricityProduction() const { return 0; }
    double electricityConsumption() const { return 0; }
    double HP() const { return health(); }
    bool dead() const { return health() <= 0; }
    double meatAmount() const { return weight * 0.35; }
    double skinAmount() const;
    std::string name() const;

    // --- growth and health ----------------------------------------------------------------
    int agePeriod() const; // 1 suckling, 2 young, 3 adult, 4 old (carts and vehicles)
    double maxHealth() const;
    void setMaxHealth(double value) { _maxHealth = value; }
    double idealWeight() const;
    void setIdealWeight(double value) { _idealWeight = value; }
    // Lowers the stored health to maxHealth first when it is above it.
    double health() const;
    void setHealth(double value) { _health = value; }

    // --- load and seats -------------------------------------------------------------------
    double capacity() const;
    double multiplication() const;
    double capacityWithCart() const;
    double passengerSpaces() const;
    int maxPassengersWithCart() const;
    double passengerSpacesOccupied() const;
    double passengersWeight() const;

    // By value: the rider named may be an element of Passengers itself.
    void removePassenger(Rider rider);
    void removeFromPassengers();
    void removeAllPassengers();
    // Unseats the last riders until the rest fit; the rider seated last comes first.
    std::vector<Rider> normalizePassengers();

    // --- needs and products (per day) -------------------------------------------------------
    double forageConsumption() const;
    double waterConsumption() const;
    double milkConsumption() const;
    std::vector<ItemAmount> consumption() const;
    std::vector<ItemAmount> produces() const;
    std::vector<ItemAmount> production() const { return produces(); }

    int price() const;

    // --- battle footprint -------------------------------------------------------------------
    int width() const;
    int height() const;
    int widthWithCart() const;
    int heightWithCart() const;
    std::vector<SegmentPoint> segments() const;

    // --- display ----------------------------------------------------------------------------
    std::string ageText() const;
    std::vector<InfoPair> getInfoPairs(bool flag = false) const;
    // A new smoothed library bitmap of the unit's type, 250 x 250.
    std::shared_ptr<rt::DisplayObject> picture() const;

    // Drops every link, so a discarded unit holds nothing.
    void remove();
};

} // namespace q2
