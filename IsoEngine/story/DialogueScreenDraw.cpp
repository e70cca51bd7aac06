/*
 * Draws the current entry: refresh finds it, fills the placeholders in its text, sizes the
 * question's bubble and then builds the answers from the bottom of the stage upwards. Conditions
 * run during the drawing and may end the conversation, so GD is tested again after them. The
 * values put into texts are chosen by currentEntry, which has to be settled before a text is
 * filled. Answer labels can survive into the next drawing through answerLabels, while their
 * bubbles and handlers are made anew.
 */
#include "IsoEngine/story/DialogueScreen.h"

#include <cmath>
#include <map>

#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Scrollbar.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr double stageHeight = 495;
constexpr unsigned answerColour = 0xE5D69C;
constexpr double questionPointerX = 440, questionPointerY = 120; // (460, 140) on the stage
const std::string yourName = "@yourname@";

std::string money(double value, int decimals) {
    return MathFunctions::NumberFormat(value, decimals, decimals > 0) + " €";
}

// The bubble's outline: a rounded rectangle, with a pointer on the right edge when asked.
void bubblePath(rt::Graphics& g, double right, double bottom, double r, const double* tip) {
    // The outline starts 10 outside the content's origin. With textShift added on the far side,
    // content 270 wide and h high gets a bubble from -10 to 280 and from -10 to h + 10.
    const double left = -10, top = -10;
    g.moveTo(left + r, top);
    g.lineTo(right - r, top);
    g.curveTo(right, top, right, top + r);
    if (tip) {
        // tip[1] is the height at which the pointer leaves the right edge, on a base 10 high;
        // tip[2] and tip[3] are its point.
        g.lineTo(right, tip[1] - 5);
        g.lineTo(tip[2], tip[3]);
        g.lineTo(right, tip[1] + 5);
    }
    g.lineTo(right, bottom - r);
    g.curveTo(right, bottom, right - r, bottom);
    g.lineTo(left + r, bottom);
    g.curveTo(left, bottom, left, bottom - r);
    g.lineTo(left, top + r);
    g.curveTo(left, top, left + r, top);
}

} // namespace

int DialogueScreen::leaderGender() const {
    if (!GD || GD->Caravans.empty() || !GD->Caravans[0] || GD->Caravans[0]->People.empty() ||
        !GD->Caravans[0]->People[0])
        return 0;
    return GD->Caravans[0]->People[0]->gender;
}

std::string DialogueScreen::leaderName() const {
    if (!GD || GD->Caravans.empty() || !GD->Caravans[0] || GD->Caravans[0]->People.empty() ||
        !GD->Caravans[0]->People[0])
        return {};
    return GD->Caravans[0]->People[0]->name;
}

// The test is written as !(town >= 0) so that NaN is turned away too, before the cast to an index.
// The cast cuts off a fraction: 2.7 names town 2. An unusable number gives an empty name.
std::string DialogueScreen::townName(double town) const {
    if (!GD || !(town >= 0) || town >= double(GD->Towns.size()) || !GD->Towns[std::size_t(town)]) return {};
    return GD->Towns[std::size_t(town)]->name();
}

void DialogueScreen::refresh() {
    if (!GD) return;
    const DialogueEntry* entry = Dialogues::entry(currentEntry);
    // A move to an entry that does not exist goes back to the one last drawn and draws it again,
    // so the player keeps its answers. Before the first drawing drawnEntry is 0.
    if (!entry) {
        note("entry " + std::to_string(currentEntry) + " does not exist; the conversation stays at entry " +
             std::to_string(drawnEntry));
        currentEntry = drawnEntry;
        entry = Dialogues::entry(currentEntry);
        if (!entry) return;
    }
    drawnEntry = currentEntry;
    const std::vector<int> listed = entry->responses;
    questionText->setText(fillQuestionPlaceholders(Texts::fetch(entry->text, leaderGender())));
    drawQuestion();
    drawResponses(listed);
}

void DialogueScreen::drawQuestion() {
    const bool high = questionText->textHeight() > maxQuestionSize;
    questionArea->minWidth = questionArea->maxWidth = high ? 255 : contentWidth;
    questionText->setWidth(high ? 250 : contentWidth);
    // Centres the text on 135, half of contentWidth: a text 200 wide starts at 35. A text too high
    // for the area moves a further 7.5 to the left.
    questionText->x = 135 - questionText->textWidth() / 2 - (high ? 7.5 : 0);
    questionText->y = -2;
    // Back to the top, as the last entry may have been left scrolled down. updateSize then has to
    // run before currHeight is read.
    questionArea->Content->y = 0;
    questionArea->updateSize();
    drawQuestionBubble(questionArea->currHeight);
}

void DialogueScreen::drawQuestionBubble(double height) {
    rt::Graphics& g = questionBubble->graphics;
    g.clear();
    g.lineStyle(2, 0x000000, 0.5);
    g.beginFill(0xFFFFFF, 0.9);
    // The pointer leaves the right edge at half height and reaches 20 towards the fixed point. For
    // height 100: right 280, mid 50, dx 160, dy 70, length about 174.6, so the tip is at about
    // (298.3, 58).
    const double right = contentWidth + textShift, mid = height / 2;
    const double dx = questionPointerX - right, dy = questionPointerY - mid;
    const double length = std::hypot(dx, dy);
    const double tip[4] = {right, mid, right + 20 * dx / length, mid + 20 * dy / length};
    bubblePath(g, right, height + textShift, roundness, tip);
    g.endFill();
}

std::shared_ptr<rt::Container> DialogueScreen::makeBubble(double height, unsigned fill) const {
    auto bubble = std::make_shared<rt::Container>();
    rt::Graphics& g = bubble->graphics;
    g.lineStyle(2, 0x000000, 0.5);
    g.beginFill(fill, 0.9);
    bubblePath(g, contentWidth + textShift, height + textShift, roundness, nullptr);
    g.endFill();
    return bubble;
}

// Walks the list backwards and stacks upwards from y = 495, so the answer listed last stands
// lowest and responses holds them in that reversed order.
void DialogueScreen::drawResponses(const std::vector<int>& listed) {
    for (auto& record : responses) record.disp->removeEventListeners(rt::events::MOUSE_DOWN);
    responses.clear();
    responsesArea->clearAll();
    const int gender = leaderGender();
    double y = stageHeight;
    // An answer's label is kept from the last drawing while its words stay the same: laying
    // out text is most of what drawing a long menu costs.
    std::map<std::string, std::shared_ptr<EngineText>> kept;
    kept.swap(answerLabels);
    auto add = [&](int id, int text, std::size_t listedAt) {
        const std::string words = fillAnswerPlaceholders(Texts::fetch(text, gender), listedAt);
        const std::string key = std::to_string(id) + "\n" + words;
        std::shared_ptr<EngineText> label;
        // A label is taken out of kept when used, so a response listed twice with the same words
        // gets a second label instead of pulling the first out of its bubble. Labels nobody claims
        // go away with kept.
        if (const auto found = kept.find(key); found != kept.end()) {
            label = found->second;
            kept.erase(found);
            label->removeFromParent();
        } else {
            label = std::make_shared<EngineText>(words, 0x000000, 13, "left", -2, -2, contentWidth, std::nan(""), true,
                                                 true);
            label->setHeight(label->textHeight() + 5);
            label->mouseEnabled = false;
        }
        answerLabels.emplace(key, label);
        const double h = label->textHeight();
        // The outline adds 10 above and 10 below the text, and an answer placed after the first
        // gets a gap of 10. Two labels 16 high go to 495 - 36 = 459 and 459 - 46 = 413.
        y -= h + 20 + (responses.empty() ? 0 : 10);
        auto bubble = makeBubble(h, answerColour);
        bubble->addChild(label);
        bubble->buttonMode = true;
        bubble->mouseChildren = false;
        bubble->addEventListener(rt::events::MOUSE_DOWN, [this, id](rt::Event&) { clickResponse(id); });
        responses.push_back({label, bubble, id});
        responsesArea->addContent(bubble, 295 - 285, y, std::nan(""), h + 25, true);
    };
    for (std::size_t at = listed.size(); at-- > 0;) {
        const int id = listed[at];
        const DialogueResponse* r = Dialogues::response(id);
        if (!r) {
            note("entry " + std::to_string(currentEntry) + " lists response " + std::to_string(id) +
                 ", which does not exist; it is left out");
            continue;
        }
        bool offered = true;
        // A condition that fails to run hides its answer, whatever value it left behind.
        if (r->conditions && !runLogic(r->conditions, &offered)) offered = false;
        if (!GD) return; // a condition ended the conversation
        if (offered) add(id, r->text, at);
    }
    // Hidden and missing answers can leave none at all, and the player would have no way out.
    if (responses.empty()) {
        note("entry " + std::to_string(currentEntry) + " offers no answer; a stand-in answer leaves");
        add(standInResponse, standInText, 0);
    }
    responsesArea->updateSize();
    // The scrollbar's state is settled only by updateSize; without one the column moves 10 to the
    // right.
    responsesArea->x = responsesArea->verticalScrollbar->visible ? 570 : 580;
}

// The leader's name is filled in for every entry. The rest goes by entry number, so another
// entry's placeholder stays as written until it gets a case here.
std::string DialogueScreen::fillQuestionPlaceholders(std::string text) const {
    text = Texts::replace(text, yourName, leaderName());
    if (!Story) return text;
    const auto& s = *Story;
    auto put = [&](const char* placeholder, const std::string& value) {
        text = Texts::replace(text, placeholder, value);
    };
    switch (currentEntry) {
    case 277: put("@number@", rt::numberToString(s.KukulsPriceForContact)); break;
    case 302: put("@weight@", MathFunctions::NumberFormat(s.KukulsPriceForContact, 1, true) + " Kg"); break;
    case 358:
        put("@amount1@", MathFunctions::NumberFormat(s.cleaversToBring, 1, true));
        put("@amount2@", MathFunctions::NumberFormat(s.boltsToBring, 1, true));
        break;
    case 364: {
        const GameDate date = GD->makeDate(s.meetLoisTime);
        put("@time@", std::to_string(date.Hour) + ":" + date.Minute2d);
        break;
    }
    case 1440: put("@townname@", townName(s.escortWFMCaravanTo)); break;
    case 1442: put("@money@", money(s.wfmReward, 2)); break;
    case 1449:
    case 1450:
        // The character's name is held as a text number in a string; an empty string gives an
        // empty name instead of fetching text 0.
        put("@name@",
            s.wfmDeliverCharacterName.empty() ? "" : Texts::fetch(std::atoi(s.wfmDeliverCharacterName.c_str())));
        put("@town@", townName(s.wfmDeliverToTown));
        break;
    case 1944: put("@money@", money(s.warehousePrice, 0)); break;
    case 2052:
    case 2055:
        put("@town1@", townName(s.qgMissionTown1));
        put("@town2@", townName(s.qgMissionTown2));
        break;
    case 2053:
    case 2054:
    case 2056:
    case 2057:
    case 2058:
    case 2059: put("@townname@", townName(s.qgMissionTown1)); break;
    case 2060: put("@money@", money(s.qgMissionCashReward, 0)); break;
    default: break;
    }
    return text;
}

std::string DialogueScreen::fillAnswerPlaceholders(std::string text, std::size_t listedAt) const {
    text = Texts::replace(text, yourName, leaderName());
    if (!Story) return text;
    const auto& s = *Story;
    if (currentEntry == 471) text = Texts::replace(text, "@money@", money(s.priceToFreeOlaf, 2));
    if (currentEntry == 1022 && GD && !GD->Caravans.empty() && GD->Caravans[0])
        text = Texts::replace(text, "@money@", money(GD->Caravans[0]->money, 2));
    if (currentEntry == 1317) text = Texts::replace(text, "@number@", rt::numberToString(s.janubiBanditsToKill));
    // listedAt is the zero-based place in the entry's own list, so hidden answers do not shift it.
    // With a price of 5000 the second answer gets 5000 and the third 10000; reordering the entry's
    // responses would put the sums on the wrong answers.
    if (currentEntry == 1950 && listedAt == 1) text = Texts::replace(text, "@money@", money(s.warehousePrice, 0));
    if (currentEntry == 1950 && listedAt == 2) text = Texts::replace(text, "@money@", money(2 * s.warehousePrice, 0));
    return text;
}

} // namespace q2
