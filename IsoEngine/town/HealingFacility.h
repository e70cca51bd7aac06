#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Interface/List.h"
#include "IsoEngine/town/FacilityPanel.h"

namespace q2 {

class Button;
class EngineText;
class ImportedBitmap;
class Town;
struct TownLocation;

// The panel of a town's healer (people), animal doctor (animals) or workshop (carts and cars):
// one target from the strip is raised along its health bar to a bought level, a point at a
// time; a healer may also mend eyes, arms and legs; one button heals every target at once or,
// short of money, the weakest first.
class HealingFacility : public FacilityPanel {
public:
    static constexpr int people = 1, animals = 2, vehicles = 3; // facilityCategory
    static constexpr int eye = 1, arm = 2, leg = 3; // surgery numbers
    static constexpr double barLength = 380;
    static constexpr int companionTown = 17; // where the story companion is healed free
    static constexpr int levellingPasses = 100000;

    explicit HealingFacility(GameData* game);
    ~HealingFacility() override;

    Town* town = nullptr; // never owns
    TownLocation* facility = nullptr; // never owns
    int facilityCategory = people;
    ListObject selectedTarget;
    double currHeal = 0; // the level to be bought, a real number
    bool nowDragging = false;
    double grabOffset = 0; // pointer x less the pointer's x when the drag began
    int totalWounded = 0;
    double healAllPrice = 0;

    // --- the screen ----------------------------------------------------------------------------
    std::shared_ptr<EngineText> locationName, townName, targetName, healthText, infoText;
    std::shared_ptr<EngineText> totalWoundedText, healAllPriceText;
    rt::ContainerPtr pictureHolder;
    rt::ShapePtr scale, healthFill, healFill;
    std::shared_ptr<ImportedBitmap> frame;
    rt::ContainerPtr pointer; // holds its picture, so a press on it is its own
    std::shared_ptr<Button> healButton, healAllButton;
    std::array<rt::ContainerPtr, 3> surgeryButtons, surgeryBlanks; // by surgery number - 1
    std::shared_ptr<List> strip;

    void setFacility(Town* town, TownLocation* location, rt::DisplayObjectPtr sign, int category);
    void selectHealTarget(const ListObject& target);
    void update();
    void updateHealLevel();
    void startDragging();
    void stopDragging();
    void EF();
    void heal();
    void clickSurgeryButton(int surgery);
    void healAll();
    void remove();

    // The price of one point for a target (the selected one when none is given).
    double healPrice(const ListObject& target = {}) const;
    double eyeSurgeryPrice() const;
    double armSurgeryPrice() const;
    double legSurgeryPrice() const;
    // Every target of the panel's kind in the player's caravan, in its order.
    List::Objects targets() const;
    // The heal-all offer short of money: raises the weakest first while the money lasts.
    void level(List::Objects all);

private:
    rt::ListenerId frameListener_ = 0;

    void buildScreen();
    void buildBar();
    void buildSurgeries();
    void updateSurgeries();
    void updateTotals();
    void refill();
    double affordablePoints(const ListObject& target) const;
    double surgeryPrice(int surgery) const;
    // The tip's position along the bar for a health level of the selected target.
    double barPosition(double health) const;
    void placePointer(double tip);
};

} // namespace q2
