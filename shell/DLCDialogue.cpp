/*
 * Shows the extension list as rows of a switch and a name, or one centred text in their place,
 * built from the state gameRoot holds. update() discards the old rows and makes new ones, and runs
 * again after a click, so the entry's flag and not the switch decides what is seen. A click
 * changes only that flag; close() compares the flags with storedList, posts the differences and
 * then loads or removes modules. resetDLCList() must take its snapshot before the player clicks,
 * or those clicks do not count as changes.
 */
#include "shell/DLCDialogue.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "shell/DLCServiceSettings.h"
#include "shell/Qavrelin2.h"
#include "shell/ScreenParts.h"
#include "shell/WebLinks.h"

namespace q2 {

using screenParts::upper;

namespace {
constexpr int titleText = 6878, moreText = 7099, refreshText = 7100, doneText = 1229, noServiceText = 6908,
              unreachableText = 6904, refreshHintText = 6906, closedText = 6910, fetchingText = 6911,
              newerBuildText = 6912, statusText = 6999;
constexpr double panelWidth = 500, panelHeight = 380, listX = 30, listY = 50, listWidth = 440, listHeight = 250,
                 rowHeight = 40, boxSize = 15;
} // namespace

DLCDialogue::DLCDialogue(Qavrelin2* gameRoot) : Dialogue(panelWidth, panelHeight), gameRoot(gameRoot) {
    // Centres the panel on a stage of 880 by 495: x is (880 - 500) / 2 = 190 and y is (495 - 380)
    // / 2 = 57.5.
    x = (880 - panelWidth) / 2;
    y = (495 - panelHeight) / 2;
    title_ = std::make_shared<EngineText>(upper(titleText), 0xFFFFFF, 14, "center", 0, 14, panelWidth, NAN, false,
                                          false, "", "bold");
    addToMask(title_);
    drawRectangle(listX - 6, listY - 6, listWidth + 12, listHeight + 12);
    list_ = std::make_shared<ScrollableArea>(listWidth - 16, listHeight, listWidth - 16, listHeight, true, false, true,
                                             3, 10);
    list_->x = listX;
    list_->y = listY;
    addChild(list_);
    errorText = std::make_shared<EngineText>("", 0xFFFFFF, 13, "center", listX + 20, 0, listWidth - 40, NAN, true, true,
                                             "", "bold");
    errorText->setAutoSize(rt::TextFieldAutoSize::Left);
    errorText->visible = false;
    addChild(errorText);

    // Turns a method into a button callback that runs inside Qavrelin2::guarded under the given
    // name. The inner closure copies where and f, because it runs after this constructor has
    // returned.
    auto act = [this](const char* where, void (DLCDialogue::*f)()) {
        return [this, where, f] { Qavrelin2::guarded(where, [&] { (this->*f)(); }); };
    };
    buttons_ = {
        std::make_shared<Button>(
            5, [] { WebLinks::open("shop", "dlc.php?game=" + std::to_string(DLCServiceSettings::current().shopGame)); },
            upper(moreText)),
        std::make_shared<Button>(5, act("extension refresh", &DLCDialogue::reloadDLCList), upper(refreshText)),
        std::make_shared<Button>(5, act("extension list", &DLCDialogue::close), upper(doneText)),
    };
    // The left edges of the three buttons come out at 21, 177 and 333.
    double bx = 21;
    for (auto& b : buttons_) {
        b->x = bx;
        b->y = panelHeight - 52;
        bx += 156;
        addChild(b);
    }
    warning = std::make_shared<YesNoDialogue>(true);
    // Child positions are relative to the panel, so the negative offset puts the warning's origin
    // at the origin of the panel's parent. It is added last and so lies above the list and the
    // buttons.
    warning->x = -x;
    warning->y = -y;
    warning->visible = false;
    addChild(warning);
    update();
}

DLCDialogue::~DLCDialogue() = default;

void DLCDialogue::resetDLCList() {
    storedList.clear();
    for (const auto& e : gameRoot->DLCList) storedList.emplace_back(e.id, e.enabled);
}

void DLCDialogue::clearRows() {
    for (auto& box : enabledBoxes) box->remove();
    for (auto& name : names_) name->remove();
    // A box rebuilds the list from its own handler: it is kept until the next rebuild, so it
    // outlives the handler that is still running.
    retiredBoxes_ = std::move(enabledBoxes);
    // A moved-from vector has no promised content, so it is emptied before update() fills it by
    // row again.
    enabledBoxes.clear();
    names_.clear();
    list_->clearAll(true);
    errorText->visible = false;
}

void DLCDialogue::update() {
    clearRows();
    const int error = gameRoot->dlcError;
    // This test comes before the error numbers, so its text wins over theirs. A number that none
    // of these lines handles falls through to the list. The early returns leave no rows behind,
    // because clearRows() has already run.
    if (!gameRoot->ac) return displayError(Texts::fetch(noServiceText));
    if (error == 4) return displayError(Texts::fetch(unreachableText) + "\n" + Texts::fetch(refreshHintText));
    if (error == 5) return displayError(Texts::fetch(closedText));
    if (error == 2) return displayError(Texts::fetch(fetchingText));
    if (error == 6) return displayError(Texts::fetch(statusText));

    auto rows = std::make_shared<rt::Shape>();
    rows->graphics.lineStyle(1, 0xB9843F, 0.7);
    rows->graphics.moveTo(0, 0.5);
    rows->graphics.lineTo(listWidth - 24, 0.5);
    const auto& list = gameRoot->DLCList;
    for (std::size_t i = 0; i < list.size(); ++i) {
        double top = double(i) * rowHeight;
        // The closure keeps the row number and not a reference to the entry, since the list may
        // change while the box is on screen; clickOnEnabledBox() checks the number against the
        // list as it is then.
        auto click = [this, i] { Qavrelin2::guarded("extension switch", [&] { clickOnEnabledBox(i); }); };
        auto box = std::make_shared<Switch>(5, list[i].enabled, click, click, nullptr, nullptr, boxSize, boxSize);
        box->x = 10;
        // Row 1 starts at 40, so its box of 15 goes to 40 + (40 - 15) / 2 = 52.5.
        box->y = top + (rowHeight - boxSize) / 2;
        // Names from the service are shown as they are: plain text, never markup.
        auto name = std::make_shared<EngineText>(list[i].name, 0xFFFFFF, 13, "left", 40, 0, listWidth - 70, NAN, false,
                                                 false, "", "bold");
        name->centreGlyphsOn(top + rowHeight / 2);
        rows->graphics.moveTo(0, top + rowHeight + 0.5);
        rows->graphics.lineTo(listWidth - 24, top + rowHeight + 0.5);
        list_->addContent(box, NAN, NAN, NAN, NAN, true);
        list_->addContent(name, NAN, NAN, NAN, NAN, true);
        enabledBoxes.push_back(box);
        names_.push_back(name);
    }
    list_->addContent(rows);
    list_->updateSize();
}

// Neither on nor off for an extension that needs a newer build: the box shows the list again.
void DLCDialogue::clickOnEnabledBox(std::size_t row) {
    auto& list = gameRoot->DLCList;
    if (row >= list.size()) return;
    auto& entry = list[row];
    if (Qavrelin2::build < entry.build) {
        warning->setText(entry.name + ": " +
                         Texts::replace(Texts::fetch(newerBuildText), "@versionname@", entry.version));
        warning->visible = true;
    } else {
        entry.enabled = !entry.enabled;
    }
    update();
}

void DLCDialogue::displayError(const std::string& text) {
    errorText->setText(text);
    // A text 50 high goes to 50 + (250 - 50) / 2 = 150. The height is read after setText(), as it
    // depends on how the new text wraps.
    errorText->y = std::round(listY + (listHeight - errorText->textHeight()) / 2);
    errorText->visible = true;
}

void DLCDialogue::close() {
    visible = false;
    // The changes are copied out first, so the loops below do not depend on DLCList staying as it
    // is during the calls they make.
    std::vector<std::pair<int, bool>> changes;
    for (const auto& e : gameRoot->DLCList) {
        auto was = std::find_if(storedList.begin(), storedList.end(), [&](const auto& s) { return s.first == e.id; });
        if (was != storedList.end() && was->second != e.enabled) changes.emplace_back(e.id, e.enabled);
    }
    // If entry 3 was switched on and entry 8 off, ids becomes "3|8" and values "1|0": the same
    // place in both strings belongs to the same extension.
    std::string ids, values;
    for (const auto& [id, on] : changes) {
        ids += (ids.empty() ? "" : "|") + std::to_string(id);
        values += (values.empty() ? "" : "|") + std::string(on ? "1" : "0");
    }
    gameRoot->postDLCAction(ids, values);
    for (const auto& [id, on] : changes) {
        if (on) gameRoot->loadDLC(id);
        else gameRoot->removeLoadedDLC(id);
    }
}

void DLCDialogue::reloadDLCList() {
    // Over what was loaded when asked: a removal that is refused leaves its modules listed.
    for (int id : gameRoot->loadedDLCIds()) gameRoot->removeLoadedDLC(id);
    gameRoot->requestDLCList();
}

void DLCDialogue::remove() {
    // clearRows() moves the boxes into retiredBoxes_, so that vector is emptied after it and not
    // before.
    clearRows();
    retiredBoxes_.clear();
    for (auto& b : buttons_) b->remove();
    buttons_.clear();
    if (warning) warning->remove();
    warning.reset();
    list_->remove();
    // update(), close() and the click handlers use gameRoot without testing it, so none of them
    // may run after this.
    gameRoot = nullptr;
    Dialogue::remove();
}

} // namespace q2
