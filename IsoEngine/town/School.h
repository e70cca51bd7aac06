#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Data/Presets.h"
#include "Interface/List.h"
#include "IsoEngine/town/FacilityPanel.h"

namespace q2 {

class Calculator;
class Character;
class EngineText;
struct TownLocation;

// The panel of a town's school: crew left there for days paid in advance, and taken back,
// early or late, with experience for the time they studied.
class School : public FacilityPanel {
public:
    static constexpr double secondsPerDay = 86400;

    explicit School(GameData* game);
    ~School() override;

    std::vector<StudyEntry> experiences; // the courses whose field a person has
    int skippedStudies = 0; // courses of the last setFacility naming no experience field
    double price = 0; // money per day
    TownLocation* facility = nullptr; // never owns
    std::shared_ptr<Character> selectedTarget;
    std::vector<std::shared_ptr<Character>> validList;

    // --- the screen ----------------------------------------------------------------------------
    std::shared_ptr<EngineText> title, heading, priceLine;
    std::vector<std::shared_ptr<EngineText>> studyLines; // the first course lowest
    std::shared_ptr<List> yourList, studyingList;
    std::shared_ptr<Calculator> calculator;
    rt::ContainerPtr cursorInfo; // the hover box

    void setFacility(const std::vector<StudyEntry>& studies, double price, TownLocation* location,
                     const std::string& title, rt::DisplayObjectPtr sign);
    void update();
    void selectYourPerson(const ListObject& person);
    void sendSelectedToStudy(int days);
    void selectStudyingPerson(const ListObject& person);
    void takePersonBack();
    void EF();
    void remove();

    // The experience field a course trains; null for a name that is none.
    static double* experienceField(Character& person, const std::string& experience);
    // The text id of an experience field's name; 0 for a name that is none.
    static int experienceName(const std::string& experience);
    // The course's line: the field's name, " X " and the points a day.
    static std::string studyLine(const StudyEntry& entry);

private:
    rt::ListenerId frameListener_ = 0;

    void buildScreen();
    void placeStudyLines(rt::DisplayObjectPtr sign);
    std::string confirmation(const Character& person, int days) const;
    void showHoverBox(const Character& person, bool studying);
    bool modalShown() const;
};

} // namespace q2
