/*
 * Books caravan members into paid study and turns the time spent into experience when they are
 * taken back. setFacility stores the courses, the daily price and the location, and update fills
 * one list from the caravan and one from the location's people. Selecting on the first list leads
 * through the calculator and a question to sendSelectedToStudy, on the second to takePersonBack;
 * both move the person across and refresh the lists. The booking itself lives in the person, as
 * startedStudying and studyTime in game seconds. A frame handler draws the box beside the pointer.
 */
#include "IsoEngine/town/School.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Calculator.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/TownLocation.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int yourCaravanText = 3, battleExperienceText = 985, coursesText = 2887, priceText = 1296, dayText = 941;
constexpr int studyingText = 2894, noMoneyText = 1273, daysPrompt = 2888, sendQuestion = 2889;
constexpr int studiesUntilText = 2890, finishedText = 2891, takeBackHint = 2892, takeBackQuestion = 2893;
constexpr char battleExperience[] = "generalBattleExperience";

// Layout: a list at each side, the courses in the middle.
constexpr double listY = 10, listLength = 446, listBreadth = 100, leftListX = 34, rightListX = 746;
constexpr double middleX = 150, middleWidth = 580;
constexpr double titleY = 12, signTop = 40, lowestStudyY = 318, studyStep = 20, priceY = 350, exitY = 420;
constexpr double maxSignScale = 3;
constexpr double hoverLine = 15, hoverTop = 30, hoverGap = 10, hoverBottom = 490;

using screenParts::upper;

std::string euros(double v) { return MathFunctions::NumberFormat(v, 0) + " €"; }

// A caption written along a list, reading upwards.
std::shared_ptr<EngineText> sideCaption(const std::string& caption, double x) {
    // The text starts at the list's lower end and is as wide as the list is long, so the turn by
    // -90 degrees lays it along the full height and centres it there.
    auto t = std::make_shared<EngineText>(caption, FacilityPanel::textColour, 12, "center", x, listY + listLength,
                                          listLength, FacilityPanel::NaN, false, false, "", "bold");
    t->rotation = -90;
    t->mouseEnabled = false;
    return t;
}

} // namespace

School::School(GameData* game) : FacilityPanel(game) {
    buildScreen();
    calculator = std::make_shared<Calculator>(0);
    calculator->visible = false;
    addChild(calculator);
    addBoxes();
    cursorInfo = make<rt::Container>();
    // The box is drawn near the pointer, so it must not take the mouse from the lists beneath it.
    cursorInfo->mouseEnabled = cursorInfo->mouseChildren = false;
    cursorInfo->visible = false;
    // The id is kept so that remove can take the handler off again.
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
}

School::~School() = default;

void School::buildScreen() {
    title = text(16, "center", 0, titleY, rt::stageWidth, true);
    signHolder->x = rt::stageWidth / 2;
    heading = text(14, "center", middleX, 0, middleWidth, true);
    priceLine = text(13, "center", middleX, priceY, middleWidth);
    exitButton->x = (rt::stageWidth - 206) / 2;
    exitButton->y = exitY;

    yourList = std::make_shared<List>(
        List::Objects{}, listLength, true, std::nullopt, std::vector<std::string>{},
        [this](const ListObject& o) { selectYourPerson(o); }, listBreadth, false, false, true);
    yourList->x = leftListX;
    yourList->y = listY;
    D->addChild(yourList);
    D->addChild(sideCaption(upper(yourCaravanText), 10));
    studyingList = std::make_shared<List>(
        List::Objects{}, listLength, true, std::nullopt, std::vector<std::string>{},
        [this](const ListObject& o) { selectStudyingPerson(o); }, listBreadth, false, false, true);
    studyingList->x = rightListX;
    studyingList->y = listY;
    // The clocks show how far each study had gone when the town was entered.
    studyingList->time = GD ? GD->Time : NaN;
    D->addChild(studyingList);
    D->addChild(sideCaption(upper(studyingText), rightListX + listBreadth + 6));
}

// --- courses ------------------------------------------------------------------------------------

double* School::experienceField(Character& person, const std::string& experience) {
    // General battle experience is matched by its own key before the skill table is searched. The
    // result points into the person, so it is valid only as long as the person lives; an unknown
    // key gives null.
    if (experience == battleExperience) return &person.generalBattleExperience;
    for (const SkillEntry& row : Character::skillsList)
        if (row.experience == experience) return &(person.*row.experienceOf);
    return nullptr;
}

// Looks up the same keys as experienceField and returns 0 for an unknown one, which setFacility
// uses to drop the course. A key added to one of the two functions must be added to the other.
int School::experienceName(const std::string& experience) {
    if (experience == battleExperience) return battleExperienceText;
    for (const SkillEntry& row : Character::skillsList)
        if (row.experience == experience) return row.name;
    return 0;
}

std::string School::studyLine(const StudyEntry& entry) {
    return upper(experienceName(entry.experience)) + " X " + MathFunctions::NumberFormat(entry.amount, 0);
}

void School::setFacility(const std::vector<StudyEntry>& studies, double price_, TownLocation* location,
                         const std::string& title_, rt::DisplayObjectPtr sign) {
    experiences.clear();
    skippedStudies = 0;
    for (const StudyEntry& s : studies) {
        // A course naming no field of a person would teach nothing and show a wrong name.
        if (experienceName(s.experience)) experiences.push_back(s);
        else ++skippedStudies;
    }
    price = price_;
    facility = location;
    title->setText(title_);
    priceLine->setText(upper(priceText) + ": " + MathFunctions::NumberFormat(price, 2, true) + " € / " +
                       upper(dayText));
    placeStudyLines(std::move(sign));
    update();
}

void School::placeStudyLines(rt::DisplayObjectPtr sign) {
    // The old lines are taken off first, since a further setFacility call would otherwise draw the
    // new courses over them.
    for (auto& line : studyLines) D->removeChild(line);
    studyLines.clear();
    // Courses stack upwards from the lowest line, the first one at the bottom. Three courses stand
    // at 318, 298 and 278, y ends at 258 and the heading goes to 254, which leaves 254 - 10 - 40 =
    // 204 of height for the sign.
    double y = lowestStudyY;
    for (const StudyEntry& s : experiences) {
        auto line = text(13, "center", middleX, y, middleWidth);
        line->setText(studyLine(s));
        studyLines.push_back(line);
        y -= studyStep;
    }
    heading->setText(upper(coursesText) + ":");
    heading->y = y - 4;

    // The sign fills what is left above the heading: the fewer courses, the larger.
    setSign(sign);
    if (!sign) return;
    // The scale is reset before measuring, so that the bounds are those of the unscaled picture
    // and an earlier scale is not counted twice.
    sign->scaleX = sign->scaleY = 1;
    const rt::Rect b = sign->getBounds(signHolder.get());
    const double room = heading->y - 10 - signTop;
    if (b.height <= 0 || room <= 0) return;
    // Capped, so a small emblem is not blown up past what its picture can show.
    const double k = std::min({room / b.height, middleWidth / std::max(1.0, b.width), maxSignScale});
    sign->scaleX = sign->scaleY = k;
    // Centres the scaled sign in the room. With room 204, a sign 50 by 50 is capped at scale 3 and
    // becomes 150 high, leaving 27 above and below. Subtracting b.y * k allows for an origin that
    // is not at the picture's top: with b.y = -25 the holder goes to 40 + 27 + 75 = 142.
    signHolder->y = signTop + (room - b.height * k) / 2 - b.y * k;
}

// --- refresh ------------------------------------------------------------------------------------

void School::update() {
    if (!GD) return;
    // The loop below starts at index 1, so the first member of the caravan is never offered for
    // study; of the rest, volunteers and mercenaries are.
    validList.clear();
    if (const Caravan* you = player())
        for (std::size_t i = 1; i < you->People.size(); ++i) {
            const auto& p = you->People[i];
            if (p && (p->category == PersonCategory::volunteer || p->category == PersonCategory::mercenary))
                validList.push_back(p);
        }
    yourList->update(List::objects(validList));
    // The location's people are optional; without them the list is simply empty.
    studyingList->update(facility && facility->people ? List::objects(*facility->people) : List::Objects{});
    updateBottomLine();
}

// --- sending ------------------------------------------------------------------------------------

std::string School::confirmation(const Character& person, int days) const {
    std::string q = Texts::fetch(sendQuestion, person.gender);
    q = Texts::replace(q, "@name@", person.name);
    q = Texts::replace(q, "@days@", rt::numberToString(days));
    q = Texts::replace(q, "@money@", euros(price * days));
    return rt::toUpper(q);
}

void School::selectYourPerson(const ListObject& object) {
    Character* person = object.person();
    const Caravan* you = player();
    if (!person || !you) return;
    // The shared pointer is kept as a member because the calculator and the question answer later.
    // The number of days is limited to whole days the player can pay: 1000 at 150 a day gives 6.
    selectedTarget = std::get<std::shared_ptr<Character>>(object.value);
    // A school that charges nothing (or pays) has no courses to book.
    const double days = price > 0 ? std::floor(you->money / price) : 0;
    if (days < 1) {
        tell(upper(noMoneyText));
        return;
    }
    // With one affordable day there is nothing to choose, so the calculator is skipped and the
    // question comes at once.
    if (days == 1) {
        ask(confirmation(*person, 1), [this] { sendSelectedToStudy(1); });
        return;
    }
    Calculator& pad = *calculator;
    // The range is set anew for each selection, since the money may have changed since the last
    // one. The upper limit is what keeps the cost within the player's money.
    pad.min = 1;
    pad.max = days;
    pad.visible = true;
    pad.onUpdate = [this] {
        calculator->rightSideText->setText(Texts::fetch(priceText) + ": " + euros(calculator->value * price));
    };
    pad.setValue(1);
    pad.info->setText(upper(daysPrompt));
    pad.onDone = [this](double value) {
        // The selection is read again when the calculator finishes, as it may have been cleared by
        // then. The chosen days are copied into the next callback, independent of what the
        // calculator shows later.
        if (!selectedTarget) return;
        const int chosen = int(value);
        ask(confirmation(*selectedTarget, chosen), [this, chosen] { sendSelectedToStudy(chosen); });
    };
}

void School::sendSelectedToStudy(int days) {
    Caravan* you = player();
    const std::shared_ptr<Character> person = selectedTarget;
    // All checks come before the first change, so a call that cannot go through leaves the person
    // in the caravan and the money untouched. Whether the player can pay is not tested here; that
    // rests on the limit set in selectYourPerson.
    if (!you || !person || !facility || days < 1) return;
    you->removePerson(person.get());
    // The first student of a location without a people list creates it.
    if (!facility->people) facility->people.emplace();
    facility->people->push_back(person);
    // Three days are stored as 3 * secondsPerDay, the unit GD->Time is compared in. The end of the
    // study is not stored but worked out as startedStudying + studyTime wherever it is needed.
    person->studyTime = days * secondsPerDay;
    person->startedStudying = GD->Time;
    you->money -= price * days;
    update();
}

// --- taking back --------------------------------------------------------------------------------

void School::selectStudyingPerson(const ListObject& object) {
    Character* person = object.person();
    if (!person || !GD) return;
    selectedTarget = std::get<std::shared_ptr<Character>>(object.value);
    // A finished study is ended without asking, as nothing is lost. Without a booking the times
    // are NaN, the comparison is false and the question is asked.
    if (person->startedStudying + person->studyTime < GD->Time) {
        takePersonBack();
        return;
    }
    ask(rt::toUpper(Texts::replace(Texts::fetch(takeBackQuestion, person->gender), "@name@", person->name)),
        [this] { takePersonBack(); });
}

void School::takePersonBack() {
    Caravan* you = player();
    // The local copy keeps the person alive between leaving the location's list and joining the
    // caravan.
    const std::shared_ptr<Character> person = selectedTarget;
    if (!you || !person || !facility || !facility->people) return;
    const double end = person->startedStudying + person->studyTime;
    // Time beyond the booked end does not count. A study broken off early counts for the time
    // elapsed, and the price already paid is not returned.
    double studied = GD->Time > end ? person->studyTime : GD->Time - person->startedStudying;
    // Someone held here by the story without a booking has studied nothing.
    if (std::isnan(studied) || studied < 0) studied = 0;
    // Read once before the loop, so each course is scaled by the same capacity. A course of 10
    // with capacity 1.5 gives 10 * 2 * 1.5 = 30 after two days.
    const double capacity = person->learningCapacity();
    for (const StudyEntry& s : experiences)
        if (double* field = experienceField(*person, s.experience))
            *field += s.amount * studied / secondsPerDay * capacity;
    // NaN marks the person as having no booking. It must come after the studied time is worked
    // out, which needs both values.
    person->startedStudying = NaN;
    person->studyTime = NaN;
    auto& here = *facility->people;
    here.erase(std::remove(here.begin(), here.end(), person), here.end());
    you->addPerson(person);
    update();
}

// --- hover box ----------------------------------------------------------------------------------

bool School::modalShown() const { return calculator->visible || ConfirmDialogue->visible || MessageDialogue->visible; }

// Runs each frame and tests the pointer against the cards of both lists, unless the calculator or
// a dialogue is open. With no card under the pointer the alpha drops to 0, so the next box fades
// in by 0.2 a frame and is solid after five.
void School::EF() {
    if (!visible || !GD) return;
    rt::Stage* s = stage();
    const Character* hovered = nullptr;
    bool studying = false;
    if (s && !modalShown())
        for (List* list : {yourList.get(), studyingList.get()})
            for (const ListEntry& e : list->finalList)
                if (e.pic && e.pic->hitTestPoint(s->mouseX(), s->mouseY())) {
                    hovered = e.item.person();
                    studying = list == studyingList.get();
                }
    if (!hovered) {
        cursorInfo->visible = false;
        cursorInfo->alpha = 0;
        return;
    }
    showHoverBox(*hovered, studying);
    cursorInfo->visible = true;
    cursorInfo->alpha = std::min(1.0, cursorInfo->alpha + 0.2);
}

void School::showHoverBox(const Character& person, bool studying) {
    // The contents are rebuilt on each call: the texts are created and measured first, and only
    // then can the values be aligned and the background drawn to size.
    cursorInfo->removeChildren();
    auto add = [&](const std::string& t, double y, const std::string& align = "left", bool bold = false) {
        auto f = std::make_shared<EngineText>(t, textColour, 11, align, 8, y, NaN, NaN, false, false, "",
                                              bold ? "bold" : "regular");
        cursorInfo->addChild(f);
        return f;
    };
    struct Row {
        std::shared_ptr<EngineText> name, value;
    };
    std::vector<Row> rows;
    double width = add(rt::toUpper(person.name), 8, "left", true)->textWidth();
    double y = hoverTop;
    for (const InfoPair& pair : person.getInfoPairs()) {
        Row r{add(pair.value.empty() ? pair.name : pair.name + ":", y), nullptr};
        if (!pair.value.empty()) r.value = add(pair.value, y);
        // The width is that of the widest line, with a gap of 12 between name and value. A name of
        // 60 and a value of 30 need 102; the value then starts at 8 + 102 - 30 = 80 and the box is
        // 118 wide.
        width = std::max(width, r.name->textWidth() + (r.value ? 12 + r.value->textWidth() : 0));
        rows.push_back(r);
        y += hoverLine;
    }
    if (studying) {
        y += hoverGap;
        const double end = person.startedStudying + person.studyTime;
        std::string line;
        // Written as a negation so that a NaN end, from a person without a booking, counts as
        // finished and does not reach makeDate.
        if (!(end > GD->Time)) {
            line = "-=" + upper(finishedText) + "=-";
        } else {
            const GameDate d = GD->makeDate(end);
            line = upper(studiesUntilText) + " " + std::to_string(d.Day) + "-" + d.ShortMonthName + "-" + d.Year2d +
                   " " + d.Hour2d + ":" + d.Minute2d;
        }
        rows.push_back({add(line, y), nullptr});
        width = std::max(width, rows.back().name->textWidth());
        y += hoverLine;
        rows.push_back({add(upper(takeBackHint), y), nullptr});
        width = std::max(width, rows.back().name->textWidth());
        y += hoverLine;
    }
    // Lines without a value stand centred; values flush right.
    for (const Row& r : rows) {
        if (r.value) r.value->x = 8 + width - r.value->textWidth();
        else r.name->x = 8 + (width - r.name->textWidth()) / 2;
    }
    const double boxW = width + 16, boxH = y + 8;
    auto& g = cursorInfo->graphics;
    // Removing the children does not erase drawn graphics, so without this the backgrounds of
    // earlier frames would pile up.
    g.clear();
    g.beginFill(0x231710, 0.92);
    g.lineStyle(1, 0xB9843F);
    g.drawRoundRect(0, 0, boxW, boxH, 6, 6);
    g.endFill();

    const rt::Stage* s = stage();
    const double mx = s ? s->mouseX() : 0, my = s ? s->mouseY() : 0;
    double bx = mx + 20, by = my + 10;
    // Near the bottom the box is pushed up: with the pointer at y 440 and a height of 100, by goes
    // from 450 to 390. Near the right edge it flips to the pointer's left side.
    if (by + boxH > hoverBottom) by = hoverBottom - boxH;
    if (bx + boxW > rt::stageWidth) bx = mx - boxW;
    cursorInfo->x = bx;
    cursorInfo->y = by;
}

void School::remove() {
    // The frame handler goes first, because EF reads the calculator and both lists, which are
    // reset below.
    removeEventListener(frameListener_);
    frameListener_ = 0;
    // Goes through the addresses of the two members, so that reset empties the members themselves
    // and not copies of them.
    for (auto* list : {&yourList, &studyingList}) {
        if (*list) (*list)->remove();
        list->reset();
    }
    if (calculator) calculator->remove();
    calculator.reset();
    selectedTarget.reset();
    validList.clear();
    // The location is not owned here, so the pointer is just dropped; sendSelectedToStudy and
    // takePersonBack return early without it.
    facility = nullptr;
    removePanel();
}

} // namespace q2
