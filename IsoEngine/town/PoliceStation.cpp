/*
 * Trades the player's prisoners for money at a town. setFacility stores the station's faction and
 * reward factor, gathers the prisoners that qualify and fills the strip with them. A selection on
 * the strip sets selectedTarget and rewardSum, which update draws and claimReward quotes in its
 * question. Confirming it runs handOver, which moves the person out of the caravan, pays
 * rewardSum, shifts relations and reputation, and gathers the list anew.
 */
#include "IsoEngine/town/PoliceStation.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int rewardText = 2855, handOverText = 2857, nobodyText = 2858, handOverQuestion = 2859;

constexpr double signY = 40, signScale = 1.5;
constexpr double portraitBox = 104, portraitY = 104, portraitScale = 0.4;
constexpr double nameY = 220, rewardY = 244, buttonsY = 284, stripY = 330, buttonWidth = 206;

using screenParts::upper;

// Halves go towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
double halfUp(double v) { return std::floor(v + 0.5); }

} // namespace

PoliceStation::PoliceStation(GameData* game) : FacilityPanel(game) {
    buildScreen();
    addBoxes();
}

PoliceStation::~PoliceStation() = default;

void PoliceStation::buildScreen() {
    title = text(16, "center", 0, 12, rt::stageWidth, true);
    signHolder->x = rt::stageWidth / 2;
    signHolder->y = signY + 30;
    signHolder->scaleX = signHolder->scaleY = signScale;

    const double boxX = (rt::stageWidth - portraitBox) / 2;
    portraitFrame = D->make<rt::Container>();
    auto& g = portraitFrame->graphics;
    g.lineStyle(1, 0x231710);
    g.moveTo(boxX, portraitY + portraitBox);
    g.lineTo(boxX, portraitY);
    g.lineTo(boxX + portraitBox, portraitY);
    // The left and top edges are dark and the other two light, so the portrait looks sunk into the
    // panel.
    g.lineStyle(1, 0xF1E2C0, 0.6);
    g.lineTo(boxX + portraitBox, portraitY + portraitBox);
    g.lineTo(boxX, portraitY + portraitBox);
    portraitHolder = D->make<rt::Container>();
    portraitHolder->x = boxX + 2;
    portraitHolder->y = portraitY + 2;

    nameLine = text(14, "center", 0, nameY, rt::stageWidth, true);
    rewardLine = text(13, "center", 0, rewardY, rt::stageWidth);
    exitButton->y = buttonsY;
    handOverButton = std::make_shared<Button>(
        2, [this] { claimReward(); }, upper(handOverText));
    handOverButton->x = rt::stageWidth - 30 - buttonWidth;
    handOverButton->y = buttonsY;
    D->addChild(handOverButton);
    strip = makeStrip(stripY, [this](const ListObject& o) { selectTarget(o); });
}

// The test is strict: a prisoner from a faction with relation 0 does not qualify. It also keeps
// -relation positive when rewardFor is called for a listed prisoner.
bool PoliceStation::qualifies(const Character& person) {
    return person.category == PersonCategory::prisoner && GD->getFactionRelations(faction, person.oldFaction) < 0;
}

// Keeps the caravan's order and skips null entries. Without a player caravan the list ends up
// empty.
void PoliceStation::buildValidList() {
    validList.clear();
    if (const Caravan* you = player())
        for (const auto& p : you->People)
            if (p && qualifies(*p)) validList.push_back(p);
}

void PoliceStation::setFacility(double faction_, double reward, const std::string& title_, rt::DisplayObjectPtr sign) {
    // Both values must be stored before the list is built and shown, because qualifies and
    // rewardFormula read them.
    faction = faction_;
    rewardSize = reward;
    title->setText(title_);
    setSign(std::move(sign));
    buildValidList();
    strip->update(List::objects(validList));
}

void PoliceStation::selectTarget(const ListObject& object) {
    // An object that holds no person clears the selection and sets the reward to 0, which makes
    // update show the empty state.
    selectedTarget = object.person() ? std::get<std::shared_ptr<Character>>(object.value) : nullptr;
    rewardSum = selectedTarget ? rewardFormula(*selectedTarget) : 0;
    update();
}

double PoliceStation::rewardFormula(const Character& person) {
    return rewardFor(person.price(), rewardSize, GD->getFactionRelations(faction, person.oldFaction));
}

// With rewardSize 100 and relation -30, a price of 15000 gives worth 1000 and r = 0.3, so the
// reward is 30. A price of 30000 gives r = 1.2 and a reward of 100, and 3000 gives r = 0.012 and a
// reward of 1. At r = 0.5 the half rounds up, so the top band starts at 100, not 0.
double PoliceStation::rewardFor(double price, double rewardSize, double relation) {
    const double worth = price / 15;
    const double r = worth * worth * rewardSize * -relation / 10000000000.0;
    double reward = 0;
    if (r < 0.05) reward = halfUp(r * 100);
    else if (r < 0.5) reward = halfUp(r * 10) * 10;
    else reward = halfUp(r) * 100;
    // A station never charges for a prisoner, whatever its relations have come to.
    return std::max(0.0, reward);
}

void PoliceStation::update() {
    // The strip reports its first selection while it is being built.
    if (!GD || !strip) return;
    const bool has = bool(selectedTarget);
    portraitHolder->removeChildren();
    portraitFrame->visible = rewardLine->visible = handOverButton->visible = strip->visible = has;
    // With nobody selected the hand-over button is hidden, so the exit button moves from the left
    // to the centre.
    exitButton->x = has ? 30 : (rt::stageWidth - buttonWidth) / 2;
    if (has) {
        auto portrait = std::make_shared<rt::Bitmap>(selectedTarget->generatePortrait(), true);
        portrait->scaleX = portrait->scaleY = portraitScale;
        portraitHolder->addChild(portrait);
        nameLine->setText(rt::toUpper(selectedTarget->name));
        rewardLine->setText(Texts::fetch(rewardText) + ": " + MathFunctions::NumberFormat(rewardSum, 0) + " €");
    } else {
        nameLine->setText(upper(nobodyText));
    }
    updateBottomLine();
}

void PoliceStation::claimReward() {
    if (!selectedTarget || !GD) return;
    std::string q = Texts::fetch(handOverQuestion, selectedTarget->gender);
    q = Texts::replace(q, "@name@", selectedTarget->name);
    q = Texts::replace(q, "@money@", MathFunctions::NumberFormat(rewardSum, 0) + " €");
    // The prisoner is captured by value, so the answer concerns the person named in the question
    // and he stays alive while it is open.
    ask(rt::toUpper(q), [this, prisoner = selectedTarget] { handOver(prisoner); });
}

void PoliceStation::handOver(const std::shared_ptr<Character>& prisoner) {
    Caravan* you = player();
    if (!you || !GD) return;
    validList.erase(std::remove(validList.begin(), validList.end(), prisoner), validList.end());
    you->removePerson(prisoner.get());
    // Paid before the strip is refreshed, because a selection reported by the strip overwrites
    // rewardSum with the next prisoner's reward.
    you->money += rewardSum;
    GD->affectFactionRelations(1, faction, 0);
    // The better relation spills over to third factions, so who still counts as hostile is
    // worked out again.
    buildValidList();
    strip->update(List::objects(validList));
    GD->affectSpecificReputation(smugglingReputation, -1);
    updateBottomLine();
}

void PoliceStation::remove() {
    // The strip's callback holds a bare this, so the strip goes first. Once it is reset, update
    // returns at once.
    if (strip) strip->remove();
    strip.reset();
    if (handOverButton) handOverButton->remove();
    handOverButton.reset();
    selectedTarget.reset();
    validList.clear();
    removePanel();
}

} // namespace q2
