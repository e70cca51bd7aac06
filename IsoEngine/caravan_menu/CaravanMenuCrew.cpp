/*
 * Fills and drives the crew page of the caravan menu, where the player inspects one person and
 * decides about their salary or status. buildCrew creates empty fields and controls, then lets the
 * list report to selectCrewMember, which writes the chosen person's figures and ends in
 * placeCrewControls for the controls that fit the category. The actions go through the calculator
 * or a confirm dialogue, whose callbacks run later and work on selectedCrewMember as it stands
 * then. Having changed the Character or the Caravan, they refresh the list or repeat the
 * selection. removeCrew releases the widgets and the chosen person.
 */
#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double lineSize = 12, statusSize = 12, figureSize = 11;
constexpr double listX = 548, listY = 10, listLength = 450, listWidth = 100;
constexpr double photoX = 70, photoY = 12, portraitX = 80, portraitY = 22, portraitScale = 0.52;
constexpr double leftX = 15, leftWidth = 260, nameY = 200, nameFrameHeight = 30;
constexpr double linesX = 290, linesWidth = 250;
constexpr double healthY = 22, moraleY = 44, stateY = 80, injuriesY = 102;
// These two place the attribute rows and also let crewHoverStep turn a pointer position back into
// a row, so rows moved by other numbers would show the wrong tooltip.
constexpr double attributesY = 152, attributeStep = 20;
constexpr double apY = 240, speedY = 260, capacityY = 280;
constexpr double windowX = 290, windowY = 312, windowWidth = 240, windowHeight = 140;
constexpr double figureStep = 20, groupGap = 10;
constexpr double statusY = 240, stackTop = 264, textStep = 22, switchStep = 30, buttonStep = 34;
constexpr double buttonWidth = 206, switchScale = 0.8;
// barRight counts from linesX, not from the page's edge: the bars end at 290 + 250 = 540, level
// with the right-aligned values, whose field is linesWidth = 250 wide.
constexpr double barRight = 250, barHeight = 14, fillHeight = 6;
constexpr int figureCaption = 20;

std::string upper(const std::string& text) { return rt::toUpper(text); }
// NaN and infinity become 0, so a ratio with an unusable divisor still gives a printable figure.
std::string whole(double x) { return MathFunctions::NumberFormat(std::isfinite(x) ? x : 0, 0); }
// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2. Non-finite input shows as 0.
std::string rounded(double x) { return rt::numberToString(std::isfinite(x) ? std::floor(x + 0.5) : 0); }

// The field starts empty and belongs to the container as a child; the caller keeps the returned
// pointer to set the text for each person later.
std::shared_ptr<EngineText> addText(rt::Container& into, double size, const std::string& align, double x, double y,
                                    double width = NAN) {
    auto field = std::make_shared<EngineText>("", 0xFFFFFF, size, align, x, y, width);
    into.addChild(field);
    return field;
}

// A caption with the difference to the base value when there is one.
std::string attributeCaption(int text, double value, double base) {
    std::string caption = upper(Texts::fetch(text));
    // The difference appears for finite, unequal numbers alone. A value of 7 over a base of 9 adds
    // the difference -2 in brackets; a rise gets no plus sign from this code.
    if (std::isfinite(value) && std::isfinite(base) && value != base)
        caption += " (" + rt::numberToString(value - base) + ")";
    return caption;
}

// Member pointers for one attribute, so that the same loop and the same tooltip code serve four
// attributes: the current value, the base it is compared with, and the text ids that explain a
// difference.
struct Attribute {
    double (Character::*value)() const;
    double Character::*base;
    std::vector<int> (Character::*reasons)() const;
};
// The order is fixed from three sides: selectCrewMember pairs entry k with row k and with text 944
// + k, and crewHoverStep takes k from the row under the pointer.
constexpr std::array<Attribute, 4> attributes{{
    {&Character::physical, &Character::basePhysical, &Character::physicalLossReasons},
    {&Character::agility, &Character::baseAgility, &Character::agilityLossReasons},
    {&Character::accuracy, &Character::baseAccuracy, &Character::accuracyLossReasons},
    {&Character::intelligence, &Character::baseIntelligence, &Character::intelligenceLossReasons},
}};

// A bar from the end of the wider caption to the line's right edge, filled by a share.
void drawBar(rt::Graphics& g, double captionWidth, double y, double share) {
    // The same Graphics is drawn again for each person, so the previous bar has to go first.
    g.clear();
    g.lineStyle(1, 0xFFFFFF);
    // With a caption 90 wide the outline starts at 290 + 90 + 10 = 390 and is 250 - 90 - 10 = 150
    // long, ending at 540.
    g.drawRect(linesX + captionWidth + 10, y + 2, barRight - captionWidth - 10, barHeight);
    g.lineStyle();
    // The fill keeps 4 units clear of the outline at both ends: for a caption of 90 a full bar is
    // 142 long, from 394 to 536, and a share of 0.5 gives 71. Shares outside 0 to 1 are clamped
    // and a non-finite one counts as 0.
    const double length = (barRight - 10 - captionWidth - 8) * std::clamp(std::isfinite(share) ? share : 0, 0.0, 1.0);
    // Also catches a caption so wide, 232 or more, that no room is left and the length would be
    // zero or negative.
    if (length <= 0) return;
    g.beginFill(0xFFFFFF);
    g.drawRect(linesX + captionWidth + 14, y + 2 + (barHeight - fillHeight) / 2, length, fillHeight);
    g.endFill();
}

// Gives the morale from which a leaving person can be hired back. Other categories get NaN, which
// placeCrewControls reads as not recruitable.
double recruitMorale(int category) {
    switch (category) {
    case PersonCategory::leavingVolunteer: return GameData::rehireVolunteerMorale;
    case PersonCategory::leavingMercenary: return GameData::rehireMercenaryMorale;
    case PersonCategory::leavingPrisoner: return GameData::hirePrisonerMorale;
    case PersonCategory::leavingSlave: return GameData::hireSlaveMorale;
    default: return NAN;
    }
}

} // namespace

// Creates the page once, with words in the mask container and the other parts in the normal one.
// Nothing about a person is written here; the closing selectCrewMember(nullptr) leaves the page
// hidden until someone is chosen. The fields must exist before the list gets its handler, because
// selectCrewMember uses them without null checks.
void CaravanMenu::buildCrew() {
    rt::Container& text = *categoriesMask[crewPage];
    rt::Container& controls = *categoriesNormal[crewPage];
    crewList =
        std::make_shared<List>(List::Objects{}, listLength, true,
                               std::vector<std::string>{"volunteers", "mercenaries", "prisoners", "slaves", "other"},
                               std::vector<std::string>{}, nullptr, listWidth);
    crewList->x = listX;
    crewList->y = listY;
    controls.addChild(crewList);
    // Everything that describes a person sits in these two layers, so selectCrewMember can hide it
    // with two flags while the list, a direct child of controls, stays in view.
    crewTextLayer = text.make<rt::Container>();
    crewControlLayer = controls.make<rt::Container>();
    rt::Container& words = *crewTextLayer;
    rt::Container& parts = *crewControlLayer;

    crewPhotoBG = parts.make<rt::Container>();
    crewPhotoBG->make<ImportedBitmap>("PhotoBG.png");
    crewPhotoBG->x = photoX;
    crewPhotoBG->y = photoY;
    crewPhotoBG->filters = {std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 6, 6)};
    // Stands between the photo's background and foreground in child order. Being a container of
    // its own, it can be emptied and refilled per person without changing that depth.
    crewPortrait = parts.make<rt::Container>();
    crewPortrait->x = portraitX;
    crewPortrait->y = portraitY;
    crewPortrait->scaleX = crewPortrait->scaleY = portraitScale;
    crewPhotoFG = parts.make<rt::Container>();
    crewPhotoFG->make<ImportedBitmap>("PhotoFG.png");
    crewPhotoFG->x = photoX;
    crewPhotoFG->y = photoY;
    // Left undrawn here, since its width follows the name and is worked out on each selection.
    crewNameFrame = parts.make<rt::Shape>();
    crewName = addText(words, 14, "center", leftX, nameY, leftWidth);

    crewHealthText = addText(words, lineSize, "left", linesX, healthY);
    crewHealthBar = parts.make<rt::Shape>();
    crewMoraleText = addText(words, lineSize, "left", linesX, moraleY);
    crewMoraleBar = parts.make<rt::Shape>();
    // Puts caption and value on one height, the value right-aligned in a field linesWidth wide, so
    // figures of different length end at the same edge.
    auto line = [&](std::shared_ptr<EngineText>& title, std::shared_ptr<EngineText>& value, double y) {
        title = addText(words, lineSize, "left", linesX, y);
        value = addText(words, lineSize, "right", linesX, y, linesWidth);
    };
    line(crewStateText, crewStateValue, stateY);
    line(crewDamagedPartsText, crewDamagedPartsValue, injuriesY);
    line(crewPhysicalText, crewPhysicalValue, attributesY);
    line(crewAgilityText, crewAgilityValue, attributesY + attributeStep);
    line(crewAccuracyText, crewAccuracyValue, attributesY + 2 * attributeStep);
    line(crewIntelligenceText, crewIntelligenceValue, attributesY + 3 * attributeStep);
    line(crewAPText, crewAPValue, apY);
    line(crewSpeedText, crewSpeedValue, speedY);
    line(crewCapacityText, crewCapacityValue, capacityY);
    // Captions that stay the same for everybody are set once. Those of health, morale and the
    // attributes contain personal figures and are written by selectCrewMember.
    crewStateText->setText(upper(Texts::fetch(953)) + ":");
    crewDamagedPartsText->setText(upper(Texts::fetch(948)) + ":");
    crewAPText->setText(Texts::fetch(1095, 0, 3));
    crewSpeedText->setText(upper(Texts::fetch(6)));
    crewCapacityText->setText(upper(Texts::fetch(1271)));

    crewSkillsFrame = parts.make<rt::Shape>();
    // The frame is 2 units larger than the scroll window on each side: 244 by 144 around 240 by
    // 140.
    drawConcaveRect(crewSkillsFrame->graphics, windowX - 2, windowY - 2, windowWidth + 4, windowHeight + 4);
    crewSkillsAndExperiencesWindow =
        std::make_shared<ScrollableArea>(windowWidth, windowHeight, windowWidth, windowHeight, true, false, true);
    crewSkillsAndExperiencesWindow->x = windowX;
    crewSkillsAndExperiencesWindow->y = windowY;
    parts.addChild(crewSkillsAndExperiencesWindow);
    double y = 5;
    // Adds one caption and value at the running y, which it then moves on by figureStep, so the
    // order of the calls is the order on screen. Callers that need just the value drop the title
    // pointer, as that text does not change again.
    auto figure = [&](int caption) {
        auto title = std::make_shared<EngineText>(upper(Texts::fetch(caption, 1, figureCaption)), 0xF1E2C0, figureSize,
                                                  "left", 5, y);
        auto value = std::make_shared<EngineText>("", 0xF1E2C0, figureSize, "right", 5, y, windowWidth - 30);
        crewSkillsAndExperiencesWindow->addContent(title, NAN, NAN, NAN, NAN, true);
        crewSkillsAndExperiencesWindow->addContent(value, NAN, NAN, NAN, NAN, true);
        y += figureStep;
        return CrewSkillRow{title, value};
    };
    crewLearningCapacityValue = figure(966).value;
    y += groupGap;
    crewTotalExperienceValue = figure(984).value;
    crewBattleExperienceValue = figure(985).value;
    y += groupGap;
    // One row for each entry of skillsList, in the same order; selectCrewMember later fills them
    // by index.
    for (const SkillEntry& row : Character::skillsList) crewSkillsList.push_back(figure(row.name));
    y += groupGap;
    crewWeightValue = figure(996).value;
    crewOfIdealValue = figure(997).value;
    y += groupGap;
    crewGDAValue = figure(998).value;
    crewWaterConsumptionValue = figure(999).value;
    crewSkillsAndExperiencesWindow->updateSize();

    crewStatusText = addText(words, statusSize, "center", leftX, statusY, leftWidth);
    // The zero y is provisional: this field and the controls below it get their height from
    // placeCrewControls whenever they are shown.
    crewSalaryText = addText(words, statusSize, "center", leftX, 0, leftWidth);
    crewPayDayText = addText(words, statusSize, "center", leftX, 0, leftWidth);
    crewAutoPayText = addText(words, statusSize, "left", leftX, 0);
    crewAutoPayText->setText(upper(Texts::fetch(989)));
    // Both switch positions share this handler, which negates the person's flag instead of reading
    // the switch. It therefore depends on placeCrewControls having set the switch to the person's
    // autoPay beforehand.
    auto flip = [this](Switch&) {
        if (selectedCrewMember) selectedCrewMember->autoPay = !selectedCrewMember->autoPay;
    };
    crewAutoPaySwitch = std::make_shared<Switch>(1, true, flip, flip);
    crewAutoPaySwitch->scaleX = crewAutoPaySwitch->scaleY = switchScale;
    parts.addChild(crewAutoPaySwitch);
    crewMeatLine = addText(words, statusSize, "center", leftX, 0, leftWidth);
    auto button = [&](int caption, void (CaravanMenu::*action)()) {
        // The action is captured by value because the button calls it long after this helper's
        // argument is gone.
        auto b = std::make_shared<Button>(
            2, [this, action] { (this->*action)(); }, upper(Texts::fetch(caption)));
        // Centres the button in the left column: 15 + (260 - 206) / 2 = 42.
        b->x = leftX + (leftWidth - buttonWidth) / 2;
        parts.addChild(b);
        return b;
    };
    crewRaiseSalaryButton = button(995, &CaravanMenu::openRaiseSalaryWindow);
    crewDismissButton = button(991, &CaravanMenu::openDismissDialogue);
    crewFreeButton = button(992, &CaravanMenu::openFreeDialogue);
    crewEnslaveButton = button(993, &CaravanMenu::openEnslaveDialogue);
    crewRecruitButton = button(994, &CaravanMenu::openRecruitDialogue);
    crewSlaughterButton = button(1170, &CaravanMenu::slaughterSlave);
    buildFreeDialogue();
    // Only now: the list reports its selection as soon as it is built.
    crewList->onSelect = [this](const ListObject& o) {
        // An entry that holds something other than a Character yields a null pointer here, which
        // clears the page.
        const auto* person = std::get_if<std::shared_ptr<Character>>(&o.value);
        selectCrewMember(person ? *person : nullptr);
    };
    selectCrewMember(nullptr);
}

// Hands the list the caravan's people afresh, or an empty list when there is no caravan. Before
// buildCrew and after removeCrew there is no list and the call does nothing.
void CaravanMenu::updateCrewList() {
    if (!crewList) return;
    const Caravan* c = player();
    crewList->update(c ? List::objects(c->People) : List::Objects{});
}

// Makes the person current and rewrites the whole page, or hides it for null. setSalary calls it
// with the person already selected, simply to redraw; the argument is then selectedCrewMember
// itself and the assignment leaves it as it was.
void CaravanMenu::selectCrewMember(const std::shared_ptr<Character>& person) {
    updateBottomLine();
    selectedCrewMember = person;
    crewPortrait->removeChildren();
    crewPortraitInside.reset();
    crewTextLayer->visible = crewControlLayer->visible = person != nullptr;
    if (!person) return;
    const Character& P = *person;
    // The portrait the person keeps: drawing a new one on every choice is most of its cost.
    crewPortraitInside = std::make_shared<rt::Bitmap>(person->keptPortraitPixels(), true);
    crewPortrait->addChild(crewPortraitInside);
    crewName->setText(upper(P.name));
    // Needs the name to be set first. The text width is capped at the column's 260, so the frame
    // is at most 280 wide and then starts at 15 - 10 = 5.
    const double nameWidth = std::min(crewName->textWidth(), leftWidth) + 20;
    rt::Graphics& frame = crewNameFrame->graphics;
    frame.clear();
    frame.lineStyle(1, 0xFFFFFF);
    frame.drawRect(leftX + (leftWidth - nameWidth) / 2, nameY + crewName->textHeight() / 2 + 2 - nameFrameHeight / 2,
                   nameWidth, nameFrameHeight);

    crewHealthText->setText(upper(Texts::fetch(50)) + ": " + rounded(P.HP()) + "/" + rounded(P.maxHP()) + " " +
                            Texts::fetch(1096, 0, 3));
    crewMoraleText->setText(upper(Texts::fetch(200)) + ": " + rounded(P.morale()) + "%");
    // Both bars start after the wider of the two captions and so line up; hence both texts are
    // written before either bar is drawn.
    const double w = std::max(crewHealthText->textWidth(), crewMoraleText->textWidth());
    drawBar(crewHealthBar->graphics, w, healthY, P.maxHP() > 0 ? P.HP() / P.maxHP() : 0);
    drawBar(crewMoraleBar->graphics, w, moraleY, P.morale() / 100);

    // Clamping keeps the id within 954 to 958; the next one, 959, is already used as the caption
    // of the status line.
    crewStateValue->setText(upper(Texts::fetch(954 + std::clamp(P.wounded(), 0, 4), P.gender)));
    std::vector<std::string> parts;
    if (P.eyeDamage) parts.push_back(upper(Texts::fetch(950)));
    if (P.legDamage) parts.push_back(upper(Texts::fetch(951)));
    if (P.armDamage) parts.push_back(upper(Texts::fetch(952)));
    // With no damage text 949 stands alone. Otherwise the parts are joined by commas, so eye and
    // arm damage give texts 950 and 952 with one comma between them.
    std::string injuries = parts.empty() ? upper(Texts::fetch(949)) : parts[0];
    for (std::size_t k = 1; k < parts.size(); ++k) injuries += "," + parts[k];
    crewDamagedPartsValue->setText(injuries);

    // Must list the fields in the order of the attributes table, as both are read with the same
    // index.
    const std::array<std::pair<EngineText*, EngineText*>, 4> rows{
        {{crewPhysicalText.get(), crewPhysicalValue.get()},
         {crewAgilityText.get(), crewAgilityValue.get()},
         {crewAccuracyText.get(), crewAccuracyValue.get()},
         {crewIntelligenceText.get(), crewIntelligenceValue.get()}}};
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        const double value = (P.*attributes[k].value)();
        rows[k].first->setText(attributeCaption(944 + int(k), value, P.*attributes[k].base));
        rows[k].second->setText(rt::numberToString(value));
    }
    crewAPValue->setText(rt::numberToString(P.maxAP()));
    crewSpeedValue->setText(MathFunctions::NumberFormat(P.speed(), 1, true));
    crewCapacityValue->setText(rounded(P.capacity()));

    // Shown as a percentage: 0.85 appears as 85.
    crewLearningCapacityValue->setText(whole(P.learningCapacity() * 100));
    crewTotalExperienceValue->setText(whole(P.totalExperience()));
    crewBattleExperienceValue->setText(whole(P.generalBattleExperience));
    // Bounded by both lengths, so neither the rows nor the skill table is read past its end should
    // they differ.
    for (std::size_t k = 0; k < crewSkillsList.size() && k < Character::skillsList.size(); ++k) {
        const SkillEntry& row = Character::skillsList[k];
        // painThreshold is scaled for display, 0.25 becoming 25, while the other skills are shown
        // as they are.
        const double value = P.getSkill(row.skill) * (row.skill == "painThreshold" ? 100 : 1);
        crewSkillsList[k].value->setText(whole(value));
    }
    crewWeightValue->setText(whole(P.weight()));
    // A percentage of the ideal: a weight of 72 against 80 gives 90.
    crewOfIdealValue->setText(whole(P.weight() / P.idealWeight * 100));
    crewGDAValue->setText(whole(P.GDA()));
    crewWaterConsumptionValue->setText(MathFunctions::NumberFormat(P.waterConsumption(), 3));

    // Categories below other take their text from 959 + category, so category 1 reads text 960.
    // The numbering of PersonCategory is thereby tied to the order of the texts, and a new
    // category needs care here.
    const int status = P.category > PersonCategory::other    ? 1121
                       : P.category == PersonCategory::other ? 1123
                                                             : 959 + P.category;
    crewStatusText->setText(upper(Texts::fetch(959)) + ": " + upper(Texts::fetch(status, P.gender)));
    placeCrewControls(P);
}

// Hides every optional text and button of the left column, then shows those for the person's
// category from stackTop downwards, so nothing from the previous person remains and no gaps
// appear.
void CaravanMenu::placeCrewControls(const Character& P) {
    const Caravan* c = player();
    // The leader is whoever comes first in People, compared by address.
    const bool leader = c && !c->People.empty() && c->People.front().get() == &P;
    const bool mercenary = P.category == PersonCategory::mercenary;
    const bool cannibalSlave = P.category == PersonCategory::slave && c && c->cannibal;
    const double threshold = recruitMorale(P.category);
    // Needs a leaving category, a caravan, enough morale and enough money. With a threshold of 40,
    // morale 45, salary 300 and 250 in the purse, the button stays hidden.
    const bool recruit = std::isfinite(threshold) && c && P.morale() >= threshold && P.salary <= c->money;

    for (const auto& field : {crewSalaryText, crewPayDayText, crewAutoPayText, crewMeatLine}) field->visible = false;
    for (const auto& b : {crewRaiseSalaryButton, crewDismissButton, crewFreeButton, crewSlaughterButton,
                          crewEnslaveButton, crewRecruitButton})
        b->visible = false;
    crewAutoPaySwitch->visible = false;

    double y = stackTop;
    // Places a field at the running height and moves y, captured by reference, on to the next free
    // place; showButton does the same with a larger step.
    auto showText = [&y](EngineText& field, const std::string& text) {
        field.setText(text);
        field.y = y;
        field.visible = true;
        y += textStep;
    };
    auto showButton = [&y](Button& b) {
        b.y = y;
        b.visible = true;
        y += buttonStep;
    };
    // The mercenary's column runs salary 264, pay day 286, automatic pay 308, raise 338 and
    // dismiss 372.
    if (mercenary) {
        showText(*crewSalaryText, upper(Texts::fetch(988)) + ": " + rounded(P.salary));
        const GameDate d = GameData::staticMakeDate(P.payDay);
        showText(*crewPayDayText,
                 upper(Texts::fetch(987)) + ": " + std::to_string(d.Day) + "-" + d.ShortMonthName + "-" + d.Year2d);
        // The caption and the switch centred together as one line.
        const double switchWidth = 40 * switchScale, lineWidth = crewAutoPayText->textWidth() + 8 + switchWidth;
        // For a caption 100 wide the line measures 100 + 8 + 32 = 140, so the caption starts at 15
        // + 60 = 75 and the switch at 183.
        crewAutoPayText->x = leftX + (leftWidth - lineWidth) / 2;
        crewAutoPayText->y = y;
        crewAutoPayText->visible = true;
        crewAutoPaySwitch->x = crewAutoPayText->x + crewAutoPayText->textWidth() + 8;
        crewAutoPaySwitch->y = y;
        crewAutoPaySwitch->setState(P.autoPay);
        crewAutoPaySwitch->visible = true;
        y += switchStep;
        showButton(*crewRaiseSalaryButton);
        showButton(*crewDismissButton);
    } else if (P.category == PersonCategory::volunteer && !leader) {
        // A leader who is a volunteer skips this and ends up with no button, because recruitMorale
        // gives NaN for volunteers and the last branch fails too.
        showButton(*crewDismissButton);
    } else if (P.category == PersonCategory::prisoner) {
        showButton(*crewFreeButton);
        showButton(*crewEnslaveButton);
    } else if (P.category == PersonCategory::slave) {
        showButton(*crewFreeButton);
        if (cannibalSlave) {
            showButton(*crewSlaughterButton);
            // One decimal is kept: 23.46 becomes 234.6, then 235, then 23.5.
            showText(*crewMeatLine, upper(Texts::fetch(1169)) + ": " +
                                        rt::numberToString(std::floor(P.meatAmount() * 10 + 0.5) / 10) + " " +
                                        Texts::fetch(12));
        }
    } else if (recruit) {
        showButton(*crewRecruitButton);
    }
}

void CaravanMenu::openRaiseSalaryWindow() {
    if (!selectedCrewMember || !calculator) return;
    calculator->min = selectedCrewMember->minSalary;
    calculator->max = Calculator::maxValue;
    calculator->visible = true;
    // Drops a handler that another use of the calculator may have left, before the value is set
    // for this one.
    calculator->onUpdate = nullptr;
    calculator->setValue(selectedCrewMember->salary);
    calculator->info->setText(upper(Texts::fetch(995)));
    calculator->onDone = [this](double value) { setSalary(value); };
}

// Sets no bounds of its own; the limits are the min and max given to the calculator. Selecting the
// same person again redraws the salary line.
void CaravanMenu::setSalary(double value) {
    if (!selectedCrewMember) return;
    selectedCrewMember->salary = value;
    selectCrewMember(selectedCrewMember);
}

// Finds the town the caravan is over if dismissed people can join it. A town of constant
// population gives null just like open country, so callers need a single test.
Town* CaravanMenu::townTakingPeople() const {
    const Caravan* c = player();
    if (!c || !GD) return nullptr;
    const double t = c->overTown;
    // Written as !(t >= 0) so that NaN is refused along with negatives. Fractions such as 3.5 are
    // refused as well, and with 12 towns the highest index accepted is 11.
    if (!(t >= 0) || t >= double(GD->Towns.size()) || t != std::floor(t)) return nullptr;
    Town* town = GD->Towns[std::size_t(t)].get();
    return town && !town->constantPopulation() ? town : nullptr;
}

void CaravanMenu::openDismissDialogue() {
    if (!selectedCrewMember || !ConfirmDialogue) return;
    const Character& P = *selectedCrewMember;
    std::string message = Texts::replace(Texts::fetch(1277, P.gender), "@name@", P.name);
    // Adds a further text for the case in which dismissPerson cannot hand the person to a town and
    // turns them into a leaving member of the caravan instead.
    if (!townTakingPeople() && (P.category == PersonCategory::volunteer || P.category == PersonCategory::mercenary))
        message += "\n\n" + Texts::replace(Texts::fetch(1275, P.gender), "@name@", P.name);
    ConfirmDialogue->setText(upper(message));
    ConfirmDialogue->onApprove = [this] { dismissPerson(); };
    ConfirmDialogue->visible = true;
}

// Runs on approval. Salary and equipment are settled first in either case; then the person joins
// the town, or stays in the caravan under a leaving category.
void CaravanMenu::dismissPerson() {
    Caravan* c = player();
    // An owning copy keeps the person alive after the caravan has let go of them and while the
    // list is refreshed.
    const std::shared_ptr<Character> P = selectedCrewMember;
    if (!c || !P) return;
    P->recalculateSalary(GD->getFactionRelations(P->faction, 0));
    // Any raise above the minimum is lost on dismissal.
    P->salary = P->minSalary;
    c->removeEquipment(*P);
    if (Town* town = townTakingPeople()) {
        constexpr int storyTown = 18, storyRole = 2;
        // A mercenary remains an individual in the town, except for the one pairing of purpose and
        // town type. Everybody else is merely counted as unemployed; the population grows by one
        // either way.
        if (P->category == PersonCategory::mercenary && !(P->specialPurpose == storyRole && town->type == storyTown))
            town->people.push_back(P);
        else town->unemployed += 1;
        town->population += 1;
        c->removePerson(P.get());
    } else if (P->category >= PersonCategory::volunteer && P->category <= PersonCategory::slave) {
        // Shifts a category to its leaving counterpart, which relies on both groups being numbered
        // in the same order. The range test keeps a person who is already leaving from being
        // shifted again.
        P->category += PersonCategory::leavingVolunteer - PersonCategory::volunteer;
    }
    updateCrewList();
}

void CaravanMenu::openEnslaveDialogue() {
    if (!selectedCrewMember || !ConfirmDialogue) return;
    const Character& P = *selectedCrewMember;
    std::string message = Texts::replace(Texts::fetch(1288, P.gender), "@name@", P.name);
    // One arm is a temporary, so the expression yields a map of its own, which the reference keeps
    // alive to the end of the function; the iterator from find stays valid with it.
    const auto& reputations = GD && GD->Story ? GD->Story->specificReputations : std::map<int, double>{};
    const auto slaver = reputations.find(7);
    // The extra text appears when entry 7 is absent, zero or negative.
    if (slaver == reputations.end() || !(slaver->second > 0)) message += "\n\n" + Texts::fetch(3772);
    ConfirmDialogue->setText(upper(message));
    ConfirmDialogue->onApprove = [this] {
        if (!selectedCrewMember) return;
        selectedCrewMember->category = PersonCategory::slave;
        if (GD) GD->enslaveAPerson();
        updateCrewList();
    };
    ConfirmDialogue->visible = true;
}

void CaravanMenu::openRecruitDialogue() {
    if (!selectedCrewMember || !ConfirmDialogue) return;
    const Character& P = *selectedCrewMember;
    std::string message = Texts::replace(Texts::fetch(1287, P.gender), "@name@", P.name);
    message = Texts::replace(message, "@money@", rounded(P.salary) + "€");
    ConfirmDialogue->setText(upper(message));
    ConfirmDialogue->onApprove = [this] {
        Caravan* c = player();
        if (!selectedCrewMember || !c || !GD) return;
        Character& hired = *selectedCrewMember;
        // The old category is overwritten in the next line but still decides about the reputation
        // below.
        const int was = hired.category;
        hired.category = PersonCategory::mercenary;
        // The first salary is taken at once, so the next one falls due a full payPeriod from now.
        hired.payDay = GD->Time + payPeriod;
        c->money -= hired.salary;
        updateCrewList();
        if (was == PersonCategory::leavingPrisoner || was == PersonCategory::leavingSlave)
            GD->affectSpecificReputation(5, -4);
    };
    ConfirmDialogue->visible = true;
}

void CaravanMenu::slaughterSlave() {
    if (!selectedCrewMember || !ConfirmDialogue) return;
    ConfirmDialogue->setText(upper(Texts::replace(Texts::fetch(1171), "@animalname@", selectedCrewMember->name)));
    ConfirmDialogue->onApprove = [this] {
        Caravan* c = player();
        const std::shared_ptr<Character> P = selectedCrewMember;
        if (!c || !P) return;
        // Cargo is added before the removal, and the person is out of People before the loop,
        // which therefore goes over the remaining ones alone.
        c->addCargo(humanMeat, P->meatAmount());
        c->removePerson(P.get());
        for (std::size_t k = 0; k < c->People.size(); ++k) {
            Character& other = *c->People[k];
            // A slave at morale 50 is set to 30 and another member to 45. The leader, at index 0,
            // is left out unless the slave test already applies.
            if (other.category == PersonCategory::slave) other.setMorale(other.morale() - 20);
            else if (k > 0) other.setMorale(other.morale() - 5);
        }
        if (GD) GD->affectSpecificReputation(5, -30);
        updateCrewList();
    };
    ConfirmDialogue->visible = true;
}

// Appends the reasons for a changed attribute when the pointer is on its row, and leaves L
// untouched otherwise.
void CaravanMenu::crewHoverStep(std::vector<TooltipLine>& L, double pointerX, double pointerY) const {
    if (!selectedCrewMember || !(pointerX >= linesX && pointerX <= linesX + linesWidth)) return;
    // A pointer at 195 gives (195 - 152) / 20 = 2.15, hence row 2, accuracy. Just above the first
    // row floor gives -1, where plain truncation would give 0 and match wrongly.
    const double row = std::floor((pointerY - attributesY) / attributeStep);
    if (!(row >= 0 && row < double(attributes.size()))) return;
    const Attribute& attribute = attributes[std::size_t(row)];
    const Character& P = *selectedCrewMember;
    if ((P.*attribute.value)() == P.*attribute.base) return;
    const std::vector<int> reasons = (P.*attribute.reasons)();
    if (reasons.empty()) return;
    std::vector<std::string> texts{upper(Texts::fetch(1551)) + ":"};
    for (const int reason : reasons) texts.push_back(Texts::fetch(reason));
    double widest = 0;
    // Measured at size 14, the size the lines are pushed with below; the two have to change
    // together.
    for (const std::string& text : texts) widest = std::max(widest, EngineText(text, 0, 14, "left").textWidth());
    for (std::size_t n = 0; n < texts.size(); ++n)
        L.push_back({texts[n], 5 + 20 * double(n), 14, "center", widest + 20});
}

// Can be called on a page that was never built, since each widget is tested first. Widgets are
// told to remove themselves before their pointers are dropped.
void CaravanMenu::removeCrew() {
    if (crewList) crewList->remove();
    if (crewSkillsAndExperiencesWindow) crewSkillsAndExperiencesWindow->remove();
    if (crewAutoPaySwitch) crewAutoPaySwitch->remove();
    for (const auto& b : {crewRaiseSalaryButton, crewDismissButton, crewFreeButton, crewSlaughterButton,
                          crewEnslaveButton, crewRecruitButton})
        if (b) b->remove();
    for (const auto& b : freeDialogue.Buttons)
        if (b) b->remove();
    if (freeDialogue.D) freeDialogue.D->remove();
    freeDialogue = {};
    crewList.reset();
    crewSkillsAndExperiencesWindow.reset();
    // buildCrew appends to this vector, so leftover rows would shift the indices of a rebuilt
    // page.
    crewSkillsList.clear();
    selectedCrewMember.reset();
    crewPortraitInside.reset();
}

} // namespace q2
