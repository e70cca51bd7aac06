#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Interface/List.h"
#include "IsoEngine/town/FacilityPanel.h"

namespace q2 {

class Button;
class Character;
class EngineText;

// The panel of a town's police station: prisoners taken from factions hostile to the
// station's are handed over for a reward that grows with their worth and that hostility.
class PoliceStation : public FacilityPanel {
public:
    static constexpr int smugglingReputation = 8;

    explicit PoliceStation(GameData* game);
    ~PoliceStation() override;

    double faction = NaN; // the station's
    double rewardSize = 0; // the station's reward factor
    std::vector<std::shared_ptr<Character>> validList;
    std::shared_ptr<Character> selectedTarget;
    double rewardSum = 0;

    // --- the screen ----------------------------------------------------------------------------
    std::shared_ptr<EngineText> title, nameLine, rewardLine;
    rt::ContainerPtr portraitFrame, portraitHolder;
    std::shared_ptr<Button> handOverButton;
    std::shared_ptr<List> strip;

    void setFacility(double faction, double reward, const std::string& title, rt::DisplayObjectPtr sign);
    void selectTarget(const ListObject& person);
    void claimReward();
    void update();
    double rewardFormula(const Character& person);
    // 100 x r rounded to the unit below 5, to tens below 50 and to hundreds from there on.
    static double rewardFor(double price, double rewardSize, double relation);
    // A prisoner of a faction hostile to the station's.
    bool qualifies(const Character& person);
    void remove();

private:
    void buildScreen();
    void buildValidList();
    void handOver(const std::shared_ptr<Character>& prisoner);
};

} // namespace q2
