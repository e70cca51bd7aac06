/*
 * Runs the screen where the player pays to heal people and animals, repair carts and vehicles, and
 * mend eye, arm or leg injuries. setFacility fills the strip with targets; picking one sets
 * currHeal, the health level to buy, and update limits it to what the money covers and redraws.
 * Dragging the pointer moves currHeal, and heal charges for the whole points between present
 * health and that level. Purchases finish with refill, which hands the strip a fresh list. Health
 * is counted in whole points throughout, so that the price shown matches the points bought.
 */
#include "IsoEngine/town/HealingFacility.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/KitSettings.h"
#include "Interface/MathFunctions.h"
#include "Interface/ScrollableArea.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

constexpr int healthCaption = 50, conditionText = 1153, healText = 1363, repairText = 1364;
// The surgery's number, starting at 1 for the eye, is added to surgeryText, so the first caption
// is text 1375.
constexpr int healInfoText = 1365, repairInfoText = 1366, surgeryText = 1374;
constexpr int surgeryPriceText = 1378, cannotPayText = 1379, surgeryQuestion = 1380;
constexpr int woundedText = 3511, healAllText = 3514, repairAllText = 3515, allPriceText = 3516;
// Both question numbers are used with the category added as it stands, while woundedText takes the
// category less one.
constexpr int healAllQuestion = 3517, levellingQuestion = 3520;

// Layout: the bar in the middle of the panel, its buttons to both sides.
constexpr double barX = 250, barY = 250, barHeight = 16;
constexpr double frameX = barX - 10, frameY = barY - 14;
// pointerTipX is how far the tip lies from the left edge of the pointer picture; placing and
// dragging both have to allow for it.
constexpr double pointerTipX = 9, pointerY = barY - 22;
constexpr double pictureBox = 104, pictureX = 388, pictureY = 94, pictureScale = 0.4;
constexpr double surgeryY = 62, surgeryWidth = 170, surgeryHeight = 22, surgeryGap = 10;
constexpr double totalsY = 300, stripY = 338;
constexpr unsigned beige = 0xD8B57A, blue = 0x3F7FA8, ink = 0x1E1610;

using screenParts::upper;

// Rounds halves upward: 2.5 becomes 3 and -2.5 becomes -2, where std::round would give -3.
double halfUp(double v) { return std::floor(v + 0.5); }
std::string cents(double v) { return MathFunctions::NumberFormat(v, 2) + " €"; }

// A list object holds a person, a transport unit or nothing. Nothing counts as health 0 of 0, so
// the callers need no test of their own.
double healthOf(const ListObject& t) {
    if (const Character* p = t.person()) return p->health();
    if (const TransportUnit* u = t.transport()) return u->health();
    return 0;
}
double maxHealthOf(const ListObject& t) {
    if (const Character* p = t.person()) return p->maxHealth();
    if (const TransportUnit* u = t.transport()) return u->maxHealth();
    return 0;
}
void setHealthOf(const ListObject& t, double v) {
    if (Character* p = t.person()) p->setHealth(v);
    if (TransportUnit* u = t.transport()) u->setHealth(v);
}

// A surgery's button: a filled block with its caption knocked out, or the caption in an
// outline when the target has nothing to mend.
rt::ContainerPtr surgeryCard(const std::string& caption, bool filled) {
    auto card = std::make_shared<rt::Container>();
    auto& g = card->graphics;
    if (filled) g.beginFill(beige);
    else g.lineStyle(1, beige, 0.7);
    g.drawRoundRect(0, 0, surgeryWidth, surgeryHeight, 6, 6);
    if (filled) g.endFill();
    card->addChild(std::make_shared<EngineText>(caption, filled ? ink : beige, 12, "center", 0, 3, surgeryWidth, NAN,
                                                false, false, "", "bold"));
    // The caption takes no mouse events, so a click on the words reaches the card and its handler.
    card->mouseChildren = false;
    // Hidden until updateSurgeries gives it a place in the row.
    card->visible = false;
    return card;
}

} // namespace

HealingFacility::HealingFacility(GameData* game) : FacilityPanel(game) {
    // The widgets are built first, so that the boxes lie above them and the pointer exists when
    // its listener is added below.
    buildScreen();
    addBoxes();
    // The listener's handle is kept because remove needs it to detach the frame handler.
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { EF(); });
    pointer->addEventListener(rt::events::MOUSE_DOWN, [this](rt::Event&) { startDragging(); });
    // Listens on the whole panel and not on the pointer, so a drag also ends when the button is
    // released beside it.
    addEventListener(rt::events::MOUSE_UP, [this](rt::Event&) { stopDragging(); });
}

HealingFacility::~HealingFacility() = default;

// --- building -----------------------------------------------------------------------------------

void HealingFacility::buildScreen() {
    locationName = text(16, "left", 20, 14, NAN, true);
    townName = text(16, "right", rt::stageWidth - 20 - 400, 14, 400, true);
    signHolder->x = rt::stageWidth / 2;
    signHolder->y = 34;
    buildSurgeries();

    D->drawRectangle(pictureX, pictureY, pictureBox, pictureBox);
    pictureHolder = D->make<rt::Container>();
    pictureHolder->x = pictureX + 2;
    pictureHolder->y = pictureY + 2;
    targetName = text(14, "left", 20, 110, 360, true);
    // Starts 8 right of the picture box; the width is worked out so that the text ends 20 short of
    // the stage edge.
    healthText = text(14, "right", pictureX + pictureBox + 8, 110, rt::stageWidth - 20 - pictureX - pictureBox - 8);
    infoText = text(13, "center", 0, 204, rt::stageWidth, true);

    buildBar();

    // The base class made this button; here it moves to the left of the bar. 206 is the button
    // width, as in the centring of healAllButton below, and 14 is the gap to the bar.
    exitButton->x = barX - 14 - 206;
    exitButton->y = barY - 5;
    healButton = std::make_shared<Button>(
        2, [this] { heal(); }, upper(healText));
    healButton->x = barX + barLength + 14;
    healButton->y = exitButton->y;
    D->addChild(healButton);

    D->drawHorizontalLine(totalsY - 12);
    totalWoundedText = text(13, "left", 20, totalsY + 4, 300);
    healAllPriceText = text(13, "right", rt::stageWidth - 20 - 300, totalsY + 4, 300);
    healAllButton = std::make_shared<Button>(
        2, [this] { healAll(); }, upper(healAllText));
    healAllButton->x = (rt::stageWidth - 206) / 2;
    healAllButton->y = totalsY;
    D->addChild(healAllButton);

    strip = makeStrip(stripY, [this](const ListObject& o) { selectHealTarget(o); });
}

void HealingFacility::buildBar() {
    // Children are drawn in the order they are added: ground, the two fills, the scale, the frame
    // and the pointer on top. Changing the order would hide parts of the bar.
    auto ground = D->make<rt::Shape>();
    ground->graphics.beginFill(0x231710);
    ground->graphics.drawRect(barX, barY, barLength, barHeight);
    ground->graphics.endFill();
    healthFill = D->make<rt::Shape>();
    healFill = D->make<rt::Shape>();
    scale = D->make<rt::Shape>();
    auto& g = scale->graphics;
    // A mid tone, so the scale reads on the dark ground and on both fills.
    g.lineStyle(1, 0x8C6A48);
    // Draws 51 marks, one for each 2% of the bar, and a longer one at each 10%: 16 * 0.6 = 9.6
    // high against 4.8.
    for (int i = 0; i <= 50; ++i) {
        const double x = barX + std::round(barLength * i / 50.0);
        const double length = i % 5 == 0 ? barHeight * 0.6 : barHeight * 0.3;
        g.moveTo(x, barY + barHeight);
        g.lineTo(x, barY + barHeight - length);
    }
    frame = std::make_shared<ImportedBitmap>("HealingFrame.png");
    frame->x = frameX;
    frame->y = frameY;
    // The frame lies over the bar, so it must let the mouse through.
    frame->mouseEnabled = false;
    D->addChild(frame);
    pointer = D->make<rt::Container>();
    pointer->addChild(std::make_shared<ImportedBitmap>("HealingFramePointer.png"));
    pointer->y = pointerY;
    pointer->buttonMode = true;
}

void HealingFacility::buildSurgeries() {
    // Each surgery gets two cards in the same slot, a clickable one and an outline;
    // updateSurgeries shows one of them at most. The handler captures s by value, since the loop
    // variable is gone when the click comes.
    for (int s = eye; s <= leg; ++s) {
        const std::string caption = upper(surgeryText + s);
        auto button = surgeryCard(caption, true);
        button->buttonMode = true;
        button->addEventListener(rt::events::CLICK, [this, s](rt::Event&) { clickSurgeryButton(s); });
        auto blank = surgeryCard(caption, false);
        blank->mouseEnabled = false;
        D->addChild(button);
        D->addChild(blank);
        surgeryButtons[std::size_t(s - 1)] = button;
        surgeryBlanks[std::size_t(s - 1)] = blank;
    }
}

// --- opening and selecting ----------------------------------------------------------------------

List::Objects HealingFacility::targets() const {
    // Lists the targets of the current category, healthy ones included; updateTotals and level
    // leave out those at full health themselves. People come straight from the caravan, while
    // transport units are filtered: animals for the animal category, carts and vehicles otherwise.
    // Without a player caravan the list is empty.
    List::Objects out;
    const Caravan* you = player();
    if (!you) return out;
    if (facilityCategory == people) return List::objects(you->People);
    for (const auto& unit : you->Transport) {
        if (!unit) continue;
        const int c = unit->category();
        const bool wanted = facilityCategory == animals
                                ? c == TransportCategory::animal
                                : c == TransportCategory::cart || c == TransportCategory::vehicle;
        if (wanted) out.emplace_back(unit);
    }
    return out;
}

// Opens the screen for one location. The category must be stored before targets is called, because
// it decides what gets listed and how the buttons are worded.
void HealingFacility::setFacility(Town* town_, TownLocation* location, rt::DisplayObjectPtr sign, int category) {
    town = town_;
    facility = location;
    facilityCategory = category;
    setSign(std::move(sign));
    locationName->setText(location ? rt::toUpper(Texts::fetch(location->name)) : "");
    townName->setText(town ? rt::toUpper(town->name()) : "");

    const List::Objects all = targets();
    // Brings health to whole points on entry, so later differences are whole too: 46.5 becomes 47.
    for (const ListObject& t : all) setHealthOf(t, halfUp(healthOf(t)));
    // Scroll back to the start, as the strip may still stand where the last visit left it.
    if (strip->scrollableArea) strip->scrollableArea->Content->x = 0;
    strip->update(all);

    const bool vehicles_ = facilityCategory == vehicles;
    healButton->buttonText->setText(upper(vehicles_ ? repairText : healText));
    healAllButton->buttonText->setText(upper(vehicles_ ? repairAllText : healAllText));
    update();
}

void HealingFacility::selectHealTarget(const ListObject& target) {
    selectedTarget = target;
    // Start by offering a full cure; update lowers the level if the money does not reach that far.
    currHeal = target ? maxHealthOf(target) : 0;
    update();
}

void HealingFacility::refill() { strip->update(targets()); }

// --- prices -------------------------------------------------------------------------------------

double HealingFacility::healPrice(const ListObject& target) const {
    // An empty argument stands for the selected target, which is why updateHealLevel and heal can
    // call this without one.
    const ListObject& t = target ? target : selectedTarget;
    // Without a location the base price applies unchanged.
    const double rel = facility ? facility->relPrice : 1;
    if (const Character* p = t.person()) {
        // The person with role 1 is healed free in a town of type companionTown. affordablePoints
        // has to allow for this zero price.
        if (p->specialPurpose == 1 && town && town->type == companionTown) return 0;
        return GameData::healPersonPrice * rel;
    }
    if (const TransportUnit* u = t.transport()) {
        switch (u->category()) {
        case TransportCategory::animal: return GameData::healAnimalPrice * rel;
        case TransportCategory::cart: return GameData::repairCartPrice * rel;
        default: return GameData::repairCarPrice * rel;
        }
    }
    return 0;
}

double HealingFacility::surgeryPrice(int surgery) const {
    // A number that is neither eye nor arm gets the leg price, so callers pass only those three.
    const double base = surgery == eye   ? GameData::eyeSurgeryPrice
                        : surgery == arm ? GameData::armSurgeryPrice
                                         : GameData::legSurgeryPrice;
    // Charged and shown to the cent.
    return halfUp(base * (facility ? facility->relPrice : 1) * 100) / 100;
}

double HealingFacility::eyeSurgeryPrice() const { return surgeryPrice(eye); }
double HealingFacility::armSurgeryPrice() const { return surgeryPrice(arm); }
double HealingFacility::legSurgeryPrice() const { return surgeryPrice(leg); }

double HealingFacility::affordablePoints(const ListObject& target) const {
    // How many whole points the player can pay for: with 47 in hand and a price of 5 it is
    // floor(9.4) = 9.
    const double price = healPrice(target);
    const Caravan* you = player();
    // Free healing has no limit, and leaving here also avoids a division by zero.
    if (price <= 0) return std::numeric_limits<double>::infinity();
    // In debt the player can buy nothing, not sell health back.
    return std::max(0.0, std::floor((you ? you->money : 0) / price));
}

// --- refresh ------------------------------------------------------------------------------------

void HealingFacility::update() {
    // The game pointer is null once the panel has been removed, and then there is nothing to draw
    // from.
    if (!GD) return;
    pictureHolder->removeChildren();
    const bool has = bool(selectedTarget);
    // The bar's ground and scale stay visible without a target; only the parts that show a level
    // are hidden.
    pointer->visible = healthFill->visible = healFill->visible = has;
    updateSurgeries();
    if (!has) {
        targetName->setText("");
        healthText->setText("");
        infoText->setText("");
    } else {
        const double h = halfUp(healthOf(selectedTarget)), m = halfUp(maxHealthOf(selectedTarget));
        rt::DisplayObjectPtr picture;
        if (Character* p = selectedTarget.person()) {
            picture = std::make_shared<rt::Bitmap>(p->generatePortrait(), true);
            targetName->setText(rt::toUpper(p->name));
        } else if (TransportUnit* u = selectedTarget.transport()) {
            picture = u->picture();
            targetName->setText(rt::toUpper(u->name()));
        }
        if (picture) {
            // Portraits and transport pictures are shrunk alike to fit the picture box.
            picture->scaleX = picture->scaleY = pictureScale;
            pictureHolder->addChild(picture);
        }
        const std::string label =
            facilityCategory == vehicles ? rt::toUpper(Texts::abbreviation(conditionText)) : upper(healthCaption);
        healthText->setText(label + ": " + rt::numberToString(h) + " / " + rt::numberToString(m));
        healthFill->graphics.clear();
        healthFill->graphics.beginFill(beige);
        healthFill->graphics.drawRect(barX, barY, barPosition(h), barHeight);
        healthFill->graphics.endFill();
        const double affordable = affordablePoints(selectedTarget);
        // Must come before updateHealLevel, which draws and prices currHeal. At health 50, a
        // maximum of 80 and 9 affordable points, the level drops from 80 to 59. An infinite limit
        // leaves it as it is.
        if (currHeal - healthOf(selectedTarget) > affordable) currHeal = healthOf(selectedTarget) + affordable;
    }
    updateHealLevel();
    updateTotals();
    updateBottomLine();
}

void HealingFacility::updateSurgeries() {
    // Hide all six cards first, so a change of target leaves none from the last one.
    for (std::size_t i = 0; i < 3; ++i) surgeryButtons[i]->visible = surgeryBlanks[i]->visible = false;
    const Character* p = selectedTarget.person();
    if (facilityCategory != people || !p || !facility || !facility->surgeries) return;
    std::vector<int> row;
    // Numbers outside eye to leg are dropped, because they would index past the card arrays.
    for (int s : *facility->surgeries)
        if (s >= eye && s <= leg) row.push_back(s);
    // Centres the row. Each card takes 180 with its gap and the last gap is subtracted, so three
    // cards are 3 * 180 - 10 = 530 wide.
    double x = (rt::stageWidth - (double(row.size()) * (surgeryWidth + surgeryGap) - surgeryGap)) / 2;
    for (int s : row) {
        // An injury shows the filled card that can be clicked; a sound part shows the outline,
        // which takes no mouse.
        const bool injured = s == eye ? p->eyeDamage : s == arm ? p->armDamage : p->legDamage;
        auto& shown = injured ? surgeryButtons[std::size_t(s - 1)] : surgeryBlanks[std::size_t(s - 1)];
        shown->x = x;
        shown->y = surgeryY;
        shown->visible = true;
        x += surgeryWidth + surgeryGap;
    }
}

// Turns a health value of the selected target into a length along the bar: 30 of 60 gives half of
// barLength. Values outside the range are clamped, and a maximum of 0 gives 0 instead of a
// division by zero.
double HealingFacility::barPosition(double health) const {
    const double m = halfUp(maxHealthOf(selectedTarget));
    return m > 0 ? std::clamp(health / m, 0.0, 1.0) * barLength : 0;
}

// The tip is measured from the bar's left end, so the picture is shifted left by the distance from
// its edge to the tip.
void HealingFacility::placePointer(double tip) { pointer->x = barX + tip - pointerTipX; }

void HealingFacility::updateHealLevel() {
    const double h = selectedTarget ? healthOf(selectedTarget) : 0;
    // The same rounding as in heal, so the points and price shown are those charged. At health 50
    // and a level of 57.4 both give 7 points.
    const double points = selectedTarget ? std::max(0.0, halfUp(currHeal - h)) : 0;
    if (selectedTarget) {
        const double from = barPosition(halfUp(h)), tip = barPosition(halfUp(currHeal));
        placePointer(tip);
        healFill->graphics.clear();
        healFill->graphics.beginFill(blue);
        // The bought part starts where the present health ends; the width is held at zero if the
        // level lies below it.
        healFill->graphics.drawRect(barX + from, barY, std::max(0.0, tip - from), barHeight);
        healFill->graphics.endFill();
    }
    if (!selectedTarget) return;
    std::string info = Texts::fetch(facilityCategory == vehicles ? repairInfoText : healInfoText);
    info = Texts::replace(info, "@number@", rt::numberToString(points));
    info = Texts::replace(info, "@price@", cents(points * healPrice()));
    infoText->setText(rt::toUpper(info));
}

// Adds up what a full cure of the whole list would cost. A target at 40 of 60 with a price of 2
// adds 20 * 2 = 40. healAll relies on both results, so they are recomputed at each update.
void HealingFacility::updateTotals() {
    totalWounded = 0;
    healAllPrice = 0;
    for (const ListObject& t : targets()) {
        const double h = halfUp(healthOf(t)), m = halfUp(maxHealthOf(t));
        if (h >= m) continue;
        ++totalWounded;
        healAllPrice += healPrice(t) * (m - h);
    }
    // Clamping keeps the offset within the three captions even for an unexpected category.
    const int kind = std::clamp(facilityCategory, people, vehicles) - 1;
    totalWoundedText->setText(upper(woundedText + kind) + ": " + rt::numberToString(totalWounded));
    healAllPriceText->setText(upper(allPriceText + (facilityCategory == vehicles ? 1 : 0)) + ": " +
                              MathFunctions::NumberFormat(healAllPrice, 2, true) + " €");
}

// --- dragging -----------------------------------------------------------------------------------

void HealingFacility::startDragging() {
    if (!selectedTarget) return;
    nowDragging = true;
    // Remembering where the pointer was gripped keeps it from jumping to the mouse on the first
    // frame.
    grabOffset = D->mouseX() - pointer->x;
}

void HealingFacility::stopDragging() { nowDragging = false; }

void HealingFacility::EF() {
    // Called on every frame, but it works only during a drag on a visible panel with a target.
    if (!nowDragging || !selectedTarget || !visible) return;
    const double h = halfUp(healthOf(selectedTarget)), m = halfUp(maxHealthOf(selectedTarget));
    if (m <= 0) return;
    const double left = barPosition(h);
    const double affordable = affordablePoints(selectedTarget);
    // The right limit is the health the money can reach. At 50 of 100 with 9 affordable points it
    // is 59% of the bar, rounded down; with infinite points the bar's end wins. The outer max
    // keeps the limit from falling left of present health, since std::clamp needs its lower bound
    // not to exceed the upper.
    const double right = std::max(left, std::min(barLength, std::floor((h + affordable) / m * barLength)));
    const double tip = std::clamp(D->mouseX() - grabOffset + pointerTipX - barX, left, right);
    // The reverse of barPosition. The level may fall between two points here; updateHealLevel and
    // heal do the rounding.
    currHeal = tip / barLength * m;
    updateHealLevel();
}

// --- buying -------------------------------------------------------------------------------------

void HealingFacility::heal() {
    Caravan* you = player();
    if (!selectedTarget || !you) return;
    const double h = healthOf(selectedTarget);
    // Health rises by the points paid for: a level between two points is neither free nor kept.
    const double points = std::max(0.0, halfUp(currHeal - h));
    if (points <= 0) return;
    // The money limit is applied earlier, where update and EF hold currHeal within
    // affordablePoints. Code that sets currHeal elsewhere has to do the same.
    you->money -= points * healPrice();
    setHealthOf(selectedTarget, h + points);
    refill();
}

void HealingFacility::clickSurgeryButton(int surgery) {
    if (KitSettings::soundFXOn) rt::Sound::play("SFXClick");
    Caravan* you = player();
    Character* p = selectedTarget.person();
    if (!you || !p) return;
    // Worked out once and captured below, so the amount in the question is the amount taken.
    const double price = surgeryPrice(surgery);
    const std::string cost = rt::toUpper(Texts::replace(Texts::fetch(surgeryPriceText), "@money@", cents(price)));
    if (price > you->money) {
        tell(cost + "\n\n" + upper(cannotPayText));
        return;
    }
    // The target is captured by value, so the surgery goes to the person asked about even if the
    // selection changes meanwhile. Caravan and patient are looked up again on approval, because
    // the answer comes later.
    ask(cost + "\n\n" + upper(surgeryQuestion), [this, surgery, price, person = selectedTarget] {
        Caravan* payer = player();
        Character* patient = person.person();
        if (!payer || !patient) return;
        payer->money -= price;
        (surgery == eye ? patient->eyeDamage : surgery == arm ? patient->armDamage : patient->legDamage) = false;
        refill();
    });
}

// Offers one of two deals. If the money covers healAllPrice, also exactly, approval brings the
// whole list to its maximum; otherwise it spends what there is through level. Nothing is asked
// when nobody is wounded or no money is left.
void HealingFacility::healAll() {
    Caravan* you = player();
    if (!you || totalWounded == 0 || you->money <= 0) return;
    const int kind = std::clamp(facilityCategory, people, vehicles);
    const std::string price = MathFunctions::NumberFormat(healAllPrice, 2, true) + " €";
    if (healAllPrice <= you->money) {
        ask(rt::toUpper(Texts::replace(Texts::fetch(healAllQuestion + kind), "@money@", price)), [this] {
            Caravan* payer = player();
            if (!payer) return;
            for (const ListObject& t : targets()) setHealthOf(t, halfUp(maxHealthOf(t)));
            // Charged before refill, because a refresh through update recomputes healAllPrice.
            payer->money -= healAllPrice;
            refill();
        });
        return;
    }
    ask(rt::toUpper(Texts::replace(Texts::fetch(levellingQuestion + kind), "@money@", price)), [this] {
        level(targets());
        refill();
    });
}

// A point at a time. Targets already at their maximum are passed over, so a full one at the
// lowest level does not hold the others back.
void HealingFacility::level(List::Objects all) {
    // Raises the lowest first. With targets at 3 and 4 of 5, a price of 1 and money of 2, the
    // first pass lifts 3 to 4, and the second lifts the same target to 5 before the money runs
    // out, leaving 5 and 4.
    Caravan* you = player();
    if (!you) return;
    struct Patient {
        // Ties the entry to its place in the list, since sorting changes the order.
        std::size_t index;
        double health, max, price;
    };
    std::vector<Patient> order;
    for (std::size_t i = 0; i < all.size(); ++i)
        order.push_back({i, healthOf(all[i]), halfUp(maxHealthOf(all[i])), healPrice(all[i])});
    // Sorted by the unrounded health and rounded only afterwards, so of two targets that round to
    // the same value the weaker one still comes first. The stable sort keeps list order for equal
    // ones.
    std::stable_sort(order.begin(), order.end(),
                     [](const Patient& a, const Patient& b) { return a.health < b.health; });
    for (Patient& p : order) p.health = halfUp(p.health);
    bool done = false;
    // The bound guarantees an end even if a target stays below its maximum.
    for (int pass = 0; !done && pass <= levellingPasses; ++pass) {
        double levelNow = std::numeric_limits<double>::infinity();
        for (const Patient& p : order)
            if (p.health < p.max) levelNow = std::min(levelNow, p.health);
        if (std::isinf(levelNow)) break; // nobody can rise
        for (Patient& p : order) {
            // Passes over full targets and those above the lowest level, so a pass gives one point
            // to each target standing at that level.
            if (p.health >= p.max || p.health > levelNow) continue;
            if (you->money < p.price) {
                // The first price the money does not cover ends the levelling for the whole list,
                // not just for this target.
                done = true;
                break;
            }
            p.health += 1;
            you->money -= p.price;
        }
    }
    // Health is changed on the working copies and written back in one go, also for those that only
    // got rounded.
    for (const Patient& p : order) setHealthOf(all[p.index], p.health);
}

void HealingFacility::remove() {
    // Detached first, so that no frame handler runs while the widgets are being released.
    removeEventListener(frameListener_);
    frameListener_ = 0;
    if (strip) strip->remove();
    strip.reset();
    // Loops over the addresses of the members, so that reset clears the members themselves and not
    // copies.
    for (auto* b : {&healButton, &healAllButton}) {
        if (*b) (*b)->remove();
        b->reset();
    }
    selectedTarget = {};
    town = nullptr;
    facility = nullptr;
    // Last, because it releases D, on which this screen's widgets stand, and clears the game
    // pointer.
    removePanel();
}

} // namespace q2
