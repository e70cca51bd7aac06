/*
 * Shows the language screen: a scrolling list of languages, a box that adds the unfinished ones,
 * and a PROCEED button. updateLanguageArea fills the list with rows from languageRow and records
 * them in buttonsArray, which markLanguageRows walks to highlight the current language. A press on
 * a row changes Texts::language at once, but only PROCEED writes the choice to the configuration.
 */
#include <cmath>

#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Event.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextUtil.h"
#include "shell/CutOut.h"
#include "shell/Qavrelin2.h"

namespace q2 {

namespace {

constexpr unsigned parchment = 0xF1E2C0;
// Fetched in each row's own language to follow the language's name in the caption.
constexpr int ownLanguageText = 6875;
constexpr double areaX = 200, areaY = 78, areaWidth = 460, areaHeight = 320, rowHeight = 30, flagWidth = 36;

// Languages whose name needs no word in the language itself.
bool nameSaysItAll(int ind) { return ind == 1 || ind == 2 || ind == 18 || ind == 19 || ind == 20 || ind == 30; }

} // namespace

void Qavrelin2::buildLanguageChoice() {
    auto& screen = *currentScreen;
    screen.addChild(std::make_shared<ImportedBitmap>("TownBG.jpg"));
    auto shade = screen.make<rt::Shape>();
    shade->graphics.beginFill(0x000000, 0.35);
    shade->graphics.drawRect(0, 0, 880, 495);
    auto heading = std::make_shared<EngineText>("PLEASE SELECT YOUR LANGUAGE", 0xFFFFFF, 20, "center", 0, 28, 880, NAN,
                                                false, false, "", "bold");
    screen.addChild(heading);
    auto frame = screen.make<rt::Shape>();
    frame->graphics.beginFill(0x1E1610, 0.8);
    frame->graphics.drawRect(areaX - 8, areaY - 8, areaWidth + 31, areaHeight + 16);
    frame->graphics.endFill();
    frame->graphics.lineStyle(1, 0xB9843F);
    // A stroke one pixel wide is centred on its path, so the path lies on half pixels: the left
    // edge at 200 - 8.5 = 191.5 covers 191 to 192.
    frame->graphics.drawRect(areaX - 8.5, areaY - 8.5, areaWidth + 32, areaHeight + 17);

    languagesArea =
        std::make_shared<ScrollableArea>(areaWidth, areaHeight, areaWidth, areaHeight, true, false, true, 3, 10);
    languagesArea->x = areaX;
    languagesArea->y = areaY;
    screen.addChild(languagesArea);
    // The area has to exist by now, as the list is built straight into it.
    updateLanguageArea();

    // Both callbacks lead to the same handler, which reads the box's position to learn the new
    // state.
    languageCheckbox = std::make_shared<Switch>(
        5, false, [this] { guarded("language list", [&] { switchLanguageChackbox(); }); },
        [this] { guarded("language list", [&] { switchLanguageChackbox(); }); }, nullptr, nullptr, 15, 15);
    languageCheckbox->x = 20;
    languageCheckbox->y = 462;
    screen.addChild(languageCheckbox);
    screen.addChild(std::make_shared<EngineText>("Show unfinished languages", 0xFFFFFF, 11, "left", 42, 461, NAN, NAN,
                                                 false, false, "", "bold"));

    auto proceed = CutOut::plate(170, 34, "PROCEED", 16, parchment);
    proceed->x = 355;
    proceed->y = 432;
    screen.addChild(proceed);
    screen.addChild(CutOut::hitArea(355, 432, 170, 34, [this] {
        guarded("language choice", [&] {
            clickSound();
            // Once this key is stored, the intro clip ends on screen 9 instead of coming back
            // here.
            savedConfig_->set("language", Texts::language);
            flushStore(*savedConfig_);
            languagesArea->remove();
            languagesArea.reset();
            setScreen(9);
        });
    }));
}

// Stacks a plain caption and a highlighted plate at the same place, with the flag and a click area
// above them. For a width of 456 the text gets 456 - 36 - 24 = 396 and the flag stands at x 414.
Qavrelin2::LanguageButton Qavrelin2::languageRow(const LanguageEntry& row, double width) {
    std::string caption = rt::toUpper(row.name);
    if (!nameSaysItAll(row.ind)) caption += " - " + rt::toUpper(Texts::fetchIn(row.ind, ownLanguageText));
    LanguageButton b;
    b.ind = row.ind;
    b.disp = std::make_shared<rt::Container>();
    b.txt = std::make_shared<EngineText>(caption, 0xFFFFFF, 13, "left", 8, 0, width - flagWidth - 24, NAN, false, false,
                                         "", "bold");
    b.txt->centreGlyphsOn(rowHeight / 2);
    b.disp->addChild(b.txt);
    b.inverse = CutOut::plate(width, rowHeight - 2, caption, 13, parchment, "left", 8);
    b.inverse->y = 1;
    b.inverseText = CutOut::caption(*b.inverse);
    b.disp->addChild(b.inverse);
    auto flag = std::make_shared<ImportedBitmap>("flag" + std::to_string(row.ind) + ".png");
    flag->x = width - flagWidth - 6;
    flag->y = (rowHeight - 24) / 2;
    b.flag = flag;
    b.disp->addChild(flag);
    // Copied so that the click handler holds the number and not a reference to the row.
    int ind = row.ind;
    b.hit =
        CutOut::hitArea(0, 0, width, rowHeight, [this, ind] { guarded("language row", [&] { pressLanguage(ind); }); });
    b.disp->addChild(b.hit);
    return b;
}

void Qavrelin2::updateLanguageArea(bool showAll) {
    // The area and buttonsArray are emptied together, or markLanguageRows would go on marking rows
    // no longer shown.
    languagesArea->clearAll(true);
    buttonsArray.clear();
    double y = 0;
    for (const auto& row : GameData::languages) {
        // A skipped language leaves no hole, because y grows only for rows that are added: the
        // third one shown lies at 60.
        if (!row.enabled && !showAll) continue;
        auto b = languageRow(row, areaWidth - 4);
        languagesArea->addContent(b.disp, 0, y, areaWidth - 4, rowHeight, true);
        buttonsArray.push_back(b);
        y += rowHeight;
    }
    languagesArea->updateSize();
    markLanguageRows();
}

// Exactly one of the two captions is visible in each row. If the current language is unfinished
// and left out of the list, no row is highlighted.
void Qavrelin2::markLanguageRows() {
    for (auto& b : buttonsArray) {
        bool current = b.ind == Texts::language;
        b.inverse->visible = current;
        b.txt->visible = !current;
    }
}

void Qavrelin2::pressLanguage(int ind) {
    clickSound();
    Texts::language = ind;
    markLanguageRows();
}

void Qavrelin2::switchLanguageChackbox() { updateLanguageArea(languageCheckbox->position); }

} // namespace q2
