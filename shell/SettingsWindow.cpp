/*
 * Builds a window of on/off switches over flags of the game and of its first caravan. One table
 * ties a field's name to its getter and setter, and the switch list refers to fields by the same
 * strings, so the two must agree. A press finds the field by name, flips it and sets the switch
 * from the result; the window keeps no copy of the values, so update can realign the switches
 * whenever a field changed elsewhere. Turning on advanced trading the first time goes through a
 * yes/no question.
 */
#include "shell/SettingsWindow.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"

namespace q2 {

using screenParts::upper;

namespace {

constexpr int titleText = 36, closeText = 1229, advancedTradingText = 6813;
constexpr double lineHeight = 26, firstLine = 50, margin = 22, captionGap = 8, columnGap = 30, boxSize = 15;
// Two columns of seven hold the fourteen switches of switchPairs. A fifteenth, index 14, would get
// row 14 % 7 = 0 of the right column and cover index 7, so a longer list needs a larger value
// here.
constexpr std::size_t rowsPerColumn = 7;

// The one table from a field's name to the field, on the game or on the player's caravan.
struct Field {
    std::string_view name;
    bool (*get)(GameData&);
    void (*set)(GameData&, bool);
};

// The first caravan in the list counts as the player's. It is looked up on each call and not kept,
// so a switch follows whatever caravan stands first at that moment, and null means there is none.
Caravan* playersCaravan(GameData& g) { return g.Caravans.empty() ? nullptr : g.Caravans[0].get(); }

// The member is a template argument, not a captured variable, so the lambdas capture nothing and
// can convert to the plain function pointers that Field holds.
template <bool GameData::*member>
Field gameField(std::string_view name) {
    return {name, [](GameData& g) { return g.*member; }, [](GameData& g, bool on) { g.*member = on; }};
}

template <bool Caravan::*member>
Field caravanField(std::string_view name) {
    // With no caravan the getter answers false and the setter does nothing, so a switch bound to a
    // caravan field stays off instead of failing.
    return {name,
            [](GameData& g) {
                Caravan* c = playersCaravan(g);
                return c && c->*member;
            },
            [](GameData& g, bool on) {
                if (Caravan* c = playersCaravan(g)) c->*member = on;
            }};
}

// Built on first use and kept until the program ends, so the pointers findField returns stay
// valid. The order here has no effect on the screen; switchPairs decides that. The two control
// entries go through GameData's functions because there is no plain member to point at.
const std::vector<Field>& fields() {
    static const std::vector<Field> table = {
        gameField<&GameData::pauseOnExitTown>("pauseOnExitTown"),
        gameField<&GameData::interactWithFriendlyCaravans>("interactWithFriendlyCaravans"),
        caravanField<&Caravan::collectForage>("collectForage"),
        caravanField<&Caravan::hunt>("hunt"),
        caravanField<&Caravan::milk>("milk"),
        caravanField<&Caravan::shear>("shear"),
        {"soundFXControl", [](GameData& g) { return g.soundFXControl(); },
         [](GameData& g, bool on) { g.soundFXControl(on); }},
        caravanField<&Caravan::autoFillLubricant>("autoFillLubricant"),
        caravanField<&Caravan::autoFillWater>("autoFillWater"),
        gameField<&GameData::distributeBatteries>("distributeBatteries"),
        gameField<&GameData::transportAsPassengers>("transportAsPassengers"),
        gameField<&GameData::advancedTrading>("advancedTrading"),
        gameField<&GameData::autoSave>("autoSave"),
        {"musicControl", [](GameData& g) { return g.musicControl(); },
         [](GameData& g, bool on) { g.musicControl(on); }},
    };
    return table;
}

// Null for a name that is not in the table. fieldValue then reads false and setField does nothing,
// so a name misspelt in switchPairs shows up as a switch that cannot be turned on.
const Field* findField(std::string_view name) {
    for (const auto& f : fields())
        if (f.name == name) return &f;
    return nullptr;
}

} // namespace

const std::vector<SettingsWindow::SwitchPair> SettingsWindow::switchPairs = {
    {1550, "pauseOnExitTown"},
    {1384, "interactWithFriendlyCaravans"},
    {929, "collectForage"},
    {930, "hunt"},
    {1250, "milk"},
    {6801, "shear"},
    {6892, "soundFXControl"},
    {1251, "autoFillLubricant"},
    {1252, "autoFillWater"},
    {6826, "distributeBatteries"},
    {6836, "transportAsPassengers"},
    {1385, "advancedTrading"},
    {6802, "autoSave"},
    {6893, "musicControl"},
};

SettingsWindow::SettingsWindow(GameData* setGD) : GD(setGD) {
    // Wherever it opens, the window stands over the whole stage darkened by half, which also
    // keeps presses from reaching what lies under it.
    graphics.beginFill(0x000000, 0.5);
    graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    graphics.endFill();
    auto title =
        std::make_shared<EngineText>(upper(titleText), 0xFFFFFF, 16, "left", 0, 12, NAN, NAN, false, false, "", "bold");
    title->setAutoSize(rt::TextFieldAutoSize::Left);
    // Captions are made and measured before the panel, because its width depends on the widest of
    // them and is needed to construct it.
    std::vector<std::shared_ptr<EngineText>> captions;
    double columnWidth = 0;
    for (const auto& pair : switchPairs) {
        auto caption = std::make_shared<EngineText>(upper(pair.caption, captionLength), 0xFFFFFF, 12, "left");
        caption->setAutoSize(rt::TextFieldAutoSize::Left);
        columnWidth = std::max(columnWidth, boxSize + captionGap + caption->width());
        captions.push_back(caption);
    }
    // Both columns get the width of the widest entry. With a widest caption of 177, a column is 15
    // + 8 + 177 = 200 and the panel 2 * 200 + 30 + 2 * 22 = 474, unless the title is wider than
    // the columns.
    const double width = std::ceil(std::max(2 * columnWidth + columnGap, title->width()) + 2 * margin);
    // 50 above the rows, 7 * 26 = 182 for them and 50 below make 282. The last row starts at 50 +
    // 6 * 26 = 206 and the close button at 282 - 38 = 244.
    const double height = firstLine + lineHeight * double(rowsPerColumn) + 50;
    panel = std::make_shared<Dialogue>(width, height);
    panel->x = std::floor((880 - width) / 2);
    panel->y = std::floor((495 - height) / 2);
    title->x = (width - title->width()) / 2;
    panel->addToMask(title);
    panel->drawHorizontalLine(firstLine - 12, margin / 2, width - margin / 2);
    for (std::size_t k = 0; k < switchPairs.size(); ++k) {
        // Index 9, for example, is past the first seven, so it goes to the right column, in row 9
        // % 7 = 2, at y = 50 + 2 * 26 = 102.
        const double x = margin + (k < rowsPerColumn ? 0 : columnWidth + columnGap);
        const double y = firstLine + lineHeight * double(k % rowsPerColumn);
        // k is captured by value, since the loop variable is gone by the time a switch is pressed.
        // The same handler fills both callback places because switchPressed works out the
        // direction from the field itself.
        auto pressed = [this, k] { Qavrelin2::guarded("settings switch", [&] { switchPressed(k); }); };
        auto box = std::make_shared<Switch>(5, fieldValue(switchPairs[k].field), pressed, pressed, nullptr, nullptr,
                                            boxSize, boxSize);
        box->x = x;
        box->y = y + 2;
        panel->addChild(box);
        switches.push_back(box);
        captions[k]->x = x + boxSize + captionGap;
        captions[k]->y = y;
        panel->addToMask(captions[k]);
    }
    closeButton = std::make_shared<Button>(
        5, [this] { Qavrelin2::guarded("settings close", [&] { close(); }); }, upper(closeText));
    closeButton->x = std::floor((width - closeButton->width()) / 2);
    closeButton->y = height - 38;
    panel->addChild(closeButton);
    addChild(panel);
}

SettingsWindow::~SettingsWindow() = default;

// Also false for an unknown name or once remove has cleared the game pointer, so callers need no
// check of their own.
bool SettingsWindow::fieldValue(std::string_view field) const {
    const Field* f = findField(field);
    return GD && f && f->get(*GD);
}

void SettingsWindow::setField(std::string_view field, bool on) {
    if (const Field* f = findField(field); GD && f) f->set(*GD, on);
}

void SettingsWindow::update() {
    for (std::size_t k = 0; k < switches.size(); ++k) switches[k]->setState(fieldValue(switchPairs[k].field));
}

// The switch has already flipped on screen when this runs, so each way through must leave it
// showing the field's value. If the field could not be set, for want of a caravan, reading it
// again puts the switch back to off.
void SettingsWindow::switchPressed(std::size_t k) {
    if (!GD || k >= switchPairs.size()) return;
    const std::string_view field = switchPairs[k].field;
    // Asked once per game, and only on the way on: a press that turns it off needs no warning.
    if (field == "advancedTrading" && !GD->warnedAboutAdvancedTrading && !GD->advancedTrading)
        return askAboutAdvancedTrading(k);
    // From the field, not the switch: a field changed elsewhere is still turned the right way.
    setField(field, !fieldValue(field));
    switches[k]->setState(fieldValue(field));
    // Applies when music is off after the press. The travel music's level is set to 0, and the
    // sound volume follows only while that music is in use.
    if (field == "musicControl" && !GameData::musicOn) {
        GD->travelModeMusicControl = 0;
        if (GD->travelModeMusic) rt::Sound::setMusicVolume(GD->travelModeMusicControl);
    }
}

void SettingsWindow::askAboutAdvancedTrading(std::size_t k) {
    // Marked when the question is put, not when it is answered, so cancelling counts too: the next
    // press turns the field on without asking.
    GD->warnedAboutAdvancedTrading = true;
    warning = std::make_shared<YesNoDialogue>();
    warning->setText(rt::toUpper(Texts::fetch(advancedTradingText, 0)));
    // Shared by both answers. Clearing the member first makes a second call return at once, and
    // the local copy keeps the dialogue alive while it is taken off the window.
    auto done = [this] {
        if (!warning) return;
        auto box = warning;
        warning.reset();
        box->removeFromParent();
    };
    warning->onApprove = [this, k, done] {
        setField("advancedTrading", true);
        switches[k]->setState(true);
        done();
    };
    // The field was never changed, so only the switch, already flipped by the press, has to go
    // back.
    warning->onCancel = [this, k, done] {
        switches[k]->setState(false);
        done();
    };
    addChild(warning);
    screenParts::alignWithStage(*warning);
}

void SettingsWindow::close() {
    visible = false;
    if (onClose) onClose();
}

// Each part is told to remove itself before its pointer is dropped. Every pointer is checked and
// the list emptied, so parts already gone are skipped. With GD null afterwards, fieldValue,
// setField and switchPressed have no effect.
void SettingsWindow::remove() {
    for (auto& s : switches) s->remove();
    switches.clear();
    if (closeButton) closeButton->remove();
    closeButton.reset();
    if (warning) warning->remove();
    warning.reset();
    if (panel) panel->remove();
    panel.reset();
    removeChildren();
    onClose = nullptr;
    GD = nullptr;
}

} // namespace q2
