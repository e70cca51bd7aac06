/*
 * Runs the hiring page of the town screen, where the player picks one of the town's people, reads
 * their figures and takes them into the caravan. buildHiring lays out the fixed parts, and
 * updateHiring refreshes morale and salary before handing the town's people to the list. The list
 * calls selectPersonToHire, which fills the details and shows either the hire button or a refusal
 * according to hireState. hirePerson then acts on selectedPerson, the state these methods share,
 * and gives the shortened list back to peopleList. The page must be built before updateHiring
 * runs, which uses peopleList directly.
 */
#include "IsoEngine/town/TownMode.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int hireText = 1272, noMoneyCaption = 1273, hostileCaption = 6798, noPeopleCaption = 1619;
constexpr int salaryCaption = 988, weekText = 942;
constexpr int hiringTutorial = 22;
constexpr double hostileRelation = -20;
constexpr std::size_t hostileLength = 38;
constexpr double week = 604800;
constexpr double photoX = 20, photoY = 70, photoSize = 180, portraitScale = 0.64;
constexpr double detailsX = 220, nameY = 70, salaryY = 96, hireY = 124, hireWidth = 200, hireHeight = 20;
constexpr double infoX = 220, infoY = 156, infoWidth = 320, infoHeight = 160;
constexpr double listX = 20, listY = 348, listLength = 620;
constexpr double rowStep = 20, groupStep = 30;
constexpr unsigned textColour = screenParts::parchment;

std::string whole(double v) { return rt::numberToString(std::floor(v + 0.5)); }
std::string oneDecimal(double v) { return rt::numberToString(std::floor(v * 10 + 0.5) / 10); }

// The figure rows of a person: groups of title and value.
using InfoRows = std::vector<std::vector<std::pair<int, std::string>>>;

InfoRows infoRows(GameData& game, const Character& p) {
    InfoRows rows;
    rows.push_back({{944, whole(p.basePhysical)},
                    {945, whole(p.baseAgility)},
                    {946, whole(p.baseAccuracy)},
                    {947, whole(p.baseIntelligence)}});
    rows.push_back({{6797, whole(game.getFactionRelations(0, p.faction))}});
    rows.push_back({{984, whole(p.totalExperience())}, {985, whole(p.generalBattleExperience)}});
    rows.push_back({{1095, whole(p.maxAP())}, {6, oneDecimal(p.speed())}});
    rows.push_back({{1271, whole(p.capacity())}});
    rows.push_back({{966, whole(p.learningCapacity() * 100)}});
    std::vector<std::pair<int, std::string>> skills;
    for (const auto& entry : Character::skillsList) {
        // The table names a member function per skill, so a new entry there gets a row without a
        // change here. painThreshold is scaled by 100 before rounding, since a value such as 0.35
        // would otherwise show as 0 instead of 35.
        const double value = (p.*entry.skillOf)();
        skills.push_back({entry.name, whole(entry.skill == "painThreshold" ? value * 100 : value)});
    }
    rows.push_back(std::move(skills));
    rows.push_back({{996, whole(p.weight())}, {997, whole(p.weight() / p.idealWeight * 100)}});
    rows.push_back({{998, MathFunctions::NumberFormat(p.GDA(), 0) + " " + Texts::fetch(939)},
                    {999, MathFunctions::NumberFormat(p.waterConsumption(), 3, true) + " " + Texts::fetch(11)}});
    rows.push_back({{50, whole(p.HP()) + "/" + whole(p.maxHP())}});
    return rows;
}

} // namespace

void TownMode::buildHiring() {
    TownLayer& page = screens[3];
    hiringDetails = page.content->make<rt::Container>();
    auto lines = hiringDetails->make<rt::Shape>();
    lines->graphics.lineStyle(1, textColour, 0.5);
    lines->graphics.drawRect(photoX - 5, photoY - 5, photoSize + 10, photoSize + 10);
    lines->graphics.drawRect(infoX - 5, infoY - 5, infoWidth + 10, infoHeight + 10);
    lines->graphics.moveTo(detailsX - 5, hireY + hireHeight + 6);
    lines->graphics.lineTo(infoX + infoWidth + 5, hireY + hireHeight + 6);

    photoFrame = hiringDetails->make<rt::Container>();
    photoFrame->x = photoX;
    photoFrame->y = photoY;
    auto photoBG = std::make_shared<ImportedBitmap>("PhotoBG.png");
    photoFrame->addChild(photoBG);
    portraitHolder = photoFrame->make<rt::Container>();
    // Centres a portrait of 250 units: 250 * 0.64 = 160, which leaves (180 - 160) / 2 = 10 on each
    // side of the frame. The formula keeps it centred if portraitScale changes.
    portraitHolder->x = portraitHolder->y = (photoSize - 250 * portraitScale) / 2;
    photoFrame->addChild(std::make_shared<ImportedBitmap>("PhotoFG.png"));

    nameText =
        std::make_shared<EngineText>("", textColour, 16, "left", detailsX, nameY, 420, NAN, false, false, "", "bold");
    salaryText = std::make_shared<EngineText>("", textColour, 13, "left", detailsX, salaryY, 420);
    // The two refusals share the hire button's place; selectPersonToHire shows one of the three at
    // a time.
    noMoneyText = std::make_shared<EngineText>(screenParts::upper(noMoneyCaption), 0xC0392B, 13, "left", detailsX,
                                               hireY, 420, NAN, false, false, "", "bold");
    hostileText =
        std::make_shared<EngineText>("", 0xC0392B, 13, "left", detailsX, hireY, 420, NAN, false, false, "", "bold");
    for (const auto& t : {nameText, salaryText, noMoneyText, hostileText}) hiringDetails->addChild(t);

    // The hire button: a window cut into the page's panel, its click area over it.
    auto plate = CutOut::plate(hireWidth, hireHeight, screenParts::upper(hireText), 12, 0xFFFFFF);
    plate->x = detailsX;
    plate->y = hireY;
    hirePlate = plate;
    page.cuts->addChild(plate);
    hireButton = CutOut::hitArea(detailsX, hireY, hireWidth, hireHeight, [this] { hirePerson(); });
    hiringDetails->addChild(hireButton);

    infoArea = std::make_shared<ScrollableArea>(infoWidth, infoHeight, infoWidth, infoHeight, true, false, true, 1, 15,
                                                0xD8B57A, 0x5A3621);
    infoArea->x = infoX;
    infoArea->y = infoY;
    hiringDetails->addChild(infoArea);

    peopleList = std::make_shared<List>(
        List::Objects{}, listLength, false, std::vector<std::string>{}, std::vector<std::string>{},
        [this](const ListObject& person) { selectPersonToHire(person); }, NAN, true);
    peopleList->x = listX;
    peopleList->y = listY;
    page.content->addChild(peopleList);

    noPeopleText = std::make_shared<EngineText>(screenParts::upper(noPeopleCaption), 0xFFFFFF, 18, "center", 0, 190,
                                                pageWidth, NAN, false, false, "", "bold");
    page.cuts->addChild(noPeopleText);
    selectPersonToHire(nullptr);
}

void TownMode::updateHiring() {
    Town* place = townObject();
    if (!place || !GD) return;
    for (const auto& person : place->people) {
        // The relation feeds both figures: at 50 it adds 5 to the morale base of 40, at -20 it
        // takes 2 away. Salaries must be settled before the list is updated, since hireState
        // compares them with the player's money.
        const double r = GD->getFactionRelations(0, person->faction);
        // Strangers' spirits are read anew at every visit; a former hand is remembered.
        if (!person->wasInPlayersCaravan) person->setMorale(40 + MathFunctions::random(0, 20) + r / 10);
        person->recalculateSalary(r);
    }
    if (!place->people.empty()) GD->displayTutorial(hiringTutorial);
    peopleList->update(List::objects(place->people));
}

// Hostility is tested before money, so a hostile person is not reported as merely too dear. A
// relation of exactly -20 already counts as hostile. With no game or no caravan the money is 0, so
// a person with a positive salary gives noMoney.
TownMode::HireState TownMode::hireState(const Character& person) const {
    const double q = GD ? GD->getFactionRelations(person.faction, 0) : 0;
    if (q <= hostileRelation) return HireState::hostile;
    const Caravan* player = GD && !GD->Caravans.empty() ? GD->Caravans[0].get() : nullptr;
    const double money = player ? player->money : 0;
    return person.salary <= money ? HireState::hire : HireState::noMoney;
}

void TownMode::selectPersonToHire(const ListObject& object) {
    if (!peopleList) return; // the list reports once while it is built, before the page is
    // The list passes a bare pointer, so the shared one is looked up among the town's people.
    // Without a match selectedPerson stays empty and the page falls back to the no-people text.
    Character* person = object.person();
    selectedPerson.reset();
    if (person && townObject())
        for (const auto& p : townObject()->people)
            if (p.get() == person) selectedPerson = p;
    portraitHolder->removeChildren();
    infoArea->clearAll();
    const bool shown = selectedPerson != nullptr;
    hiringDetails->visible = shown;
    peopleList->visible = shown;
    noPeopleText->visible = !shown;
    // The plate lives in page.cuts, outside hiringDetails, so hiding the details does not hide it
    // and it needs its own switch.
    hirePlate->visible = false;
    if (shown && GD) {
        Character& p = *selectedPerson;
        // A view of the person's own portrait, which other screens show too.
        if (auto kept = std::dynamic_pointer_cast<rt::Bitmap>(p.picture())) {
            // A new Bitmap over the same bitmapData takes the scale, so the person's own picture
            // keeps its size.
            auto portrait = std::make_shared<rt::Bitmap>(kept->bitmapData, true);
            portrait->scaleX = portrait->scaleY = portraitScale;
            portraitHolder->addChild(portrait);
        }
        nameText->setText(rt::toUpper(p.name));
        double y = 0;
        for (const auto& group : infoRows(*GD, p)) {
            for (const auto& [title, value] : group) {
                addInfoRow(y, title, value);
                y += rowStep;
            }
            // Adds the rest of the gap between groups: after four rows y is 80, and 10 more starts
            // the next group at 90, which is 30 below the last row.
            y += groupStep - rowStep;
        }
        salaryText->setText(screenParts::upper(salaryCaption) + ": " + whole(p.salary) + " / " +
                            screenParts::upper(weekText));
        const HireState state = hireState(p);
        hirePlate->visible = hireButton->visible = state == HireState::hire;
        noMoneyText->visible = state == HireState::noMoney;
        hostileText->visible = state == HireState::hostile;
        if (state == HireState::hostile) hostileText->setText(Texts::fetch(hostileCaption, p.gender, hostileLength));
    }
    infoArea->updateSize();
    updateBottomLine();
}

void TownMode::addInfoRow(double y, int title, const std::string& value) {
    auto row = std::make_shared<rt::Container>();
    row->addChild(
        std::make_shared<EngineText>(screenParts::upper(title), textColour, 12, "left", 5, 0, 200, NAN, false, false));
    row->addChild(
        std::make_shared<EngineText>(value, textColour, 12, "right", 200, 0, 100, NAN, false, false, "", "bold"));
    infoArea->addContent(row, 0, y, NAN, NAN, true);
}

// Carries out the hire for the current selection. Whether the person is willing and affordable was
// settled by hireState when the button was shown; the early return here covers a missing town,
// person or caravan.
void TownMode::hirePerson() {
    Town* place = townObject();
    // A second owner keeps the person alive through the erase below, even if selectedPerson
    // changes in the meantime.
    const std::shared_ptr<Character> person = selectedPerson;
    Caravan* player = GD && !GD->Caravans.empty() ? GD->Caravans[0].get() : nullptr;
    if (!place || !person || !player) return;
    if (GameData::soundFXOn) rt::Sound::play("SFXCashRegister");
    // 604800 is seven days in seconds, so payday falls a week after hiring, while one salary is
    // taken at once below.
    person->payDay = GD->Time + week;
    player->addPerson(person);
    player->money -= person->salary;
    const auto it = std::find(place->people.begin(), place->people.end(), person);
    if (it != place->people.end()) place->people.erase(it);
    place->population -= 1;
    place->unemployed = std::max(0.0, place->unemployed);
    // The list must be refilled after the erase, or it would still offer the person just hired.
    peopleList->update(List::objects(place->people));
}

} // namespace q2
