/*
 * Builds one fixed panel in the constructor and wires its buttons and switches to small handlers
 * that change the screen's own counters and flags. Most handlers then report through addLog(),
 * which appends a row to the scrolling log, and those that change supplies also call showCounts()
 * to rewrite the two labels. SET OUT goes through askToSetOut(), which fills a single reused
 * confirmation box from the current state. The handlers capture a bare this pointer, so the screen
 * has to outlive any click that can still reach them. remove() takes the widgets down and drops
 * the references to them.
 */
#include "shell/PlaceholderScreen.h"

#include <cmath>

#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"

namespace q2 {

namespace {
constexpr unsigned parchment = 0xF1E2C0, ink = 0x443311;
constexpr double logX = 30, logY = 84, logWidth = 330, logHeight = 330;
} // namespace

PlaceholderScreen::PlaceholderScreen() {
    panel_ = std::make_shared<Dialogue>(880, 495);
    addChild(panel_);
    printed("THE OUTFITTER AT SEVEN WELLS", 22, 0, 16, "center", 880);
    panel_->drawHorizontalLine(58, 20, 859);
    panel_->drawVerticalLine(395, 70, 470);
    panel_->drawVerticalLine(640, 70, 470);

    // The journey's log, a scrolling list that grows as the player acts.
    printed("LOG OF THE CARAVAN", 13, logX, 66);
    // The frame leaves 2 units around the list and 10 more in width and height. It runs from x =
    // 28 to 28 + 344 = 372, which keeps it left of the divider at 395.
    panel_->drawRectangle(logX - 2, logY - 2, logWidth + 10 + 4, logHeight + 10 + 4);
    log_ = std::make_shared<ScrollableArea>(logWidth, logHeight, logWidth, logHeight, true, true, false, 3, 10);
    log_->x = logX;
    log_->y = logY;
    panel_->addChild(log_);
    // addLog() returns at once while log_ is empty, so these lines can only be added after the
    // list has been made.
    for (const char* line : {"Arrived from the salt flats at noon.", "The well master asks 3 € a skin.",
                             "Two camels limp; the smith can shoe them.", "Rumour: bandits on the eastern road.",
                             "A trader offers rope and lamp oil.", "The wind turns to the south at dusk."})
        addLog(line);

    // Supplies: counts with their plus and minus keys, and the trade buttons.
    const double sx = 415;
    printed("SUPPLIES", 13, sx, 66);
    // Both labels start empty because showCounts() supplies their text at the end of this section,
    // and again after each change.
    waterText_ = printed("", 14, sx, 96);
    saltText_ = printed("", 14, sx, 128);
    // A step that would take a count below zero is dropped without a log line: at 0, "-" gives -1
    // and returns, while at 1 it gives 0 and is logged. There is no upper limit here. The click
    // handlers below each keep a copy of this lambda, so it may go out of scope with the
    // constructor.
    auto step = [this](int& count, int by, const char* what) {
        if (count + by < 0) return;
        count += by;
        showCounts();
        addLog(std::string(by > 0 ? "Loaded one more " : "Unloaded one ") + what + ".");
    };
    struct Row {
        int* count;
        const char* what;
        double y;
    };
    for (Row r : {Row{&water_, "skin of water", 92}, Row{&salt_, "sack of salt", 124}}) {
        // The handlers copy this pointer and the text, not the Row, which is gone after the loop.
        // The pointer leads to water_ or salt_ in the screen itself, so a click changes the real
        // count.
        int* count = r.count;
        const char* what = r.what;
        button(8, "-", sx + 160, r.y)->clickFunction = [=] { step(*count, -1, what); };
        button(8, "+", sx + 188, r.y)->clickFunction = [=] { step(*count, 1, what); };
    }
    button(6, "BUY TEN SKINS", sx, 164)->clickFunction = [this] {
        water_ += 10;
        showCounts();
        addLog("Bought ten skins of water for 30 €.");
    };
    button(9, "SELL SALT", sx, 196)->clickFunction = [this] {
        // The check stands before the decrement so that salt_ cannot go below zero. With no salt
        // left, the press only leaves a line in the log.
        if (salt_ == 0) return addLog("There is no salt left to sell.");
        --salt_;
        showCounts();
        addLog("Sold a sack of salt to the tanner for 25 €.");
    };
    button(10, "REST", sx, 228)->clickFunction = [this] { addLog("The caravan rests until the heat breaks."); };
    auto left = std::make_shared<Button>(
        7, [this] { addLog("Looked back along the road."); }, std::make_shared<RepeatedGraphics>(1, ink));
    auto right = std::make_shared<Button>(
        7, [this] { addLog("Looked ahead to the dunes."); }, std::make_shared<RepeatedGraphics>(2, ink));
    // The two arrows share everything but their x: 415 for the left and 435 for the right, with
    // the caption after them at 457.
    for (auto& [b, x] : {std::pair{left, sx}, std::pair{right, sx + 20}}) {
        b->x = x;
        b->y = 268;
        panel_->addChild(b);
        buttons_.push_back(b);
    }
    printed("LOOK ALONG THE ROAD", 11, sx + 42, 268);
    showCounts();

    // Orders for the crossing.
    const double ox = 660;
    printed("ORDERS", 13, ox, 66);
    struct Order {
        int style;
        const char* label;
        double y;
        bool on;
        std::function<void(Switch&)> flip;
    };
    // The third-from-last value in a row is the switch's starting position, read once while the
    // table is built. Sound effects write straight to the global flag that the rest of the game
    // reads, guards and night march write to members that askToSetOut() uses later, and the lamps
    // have no state outside their switch.
    const std::vector<Order> orders = {
        {1, "SOUND EFFECTS", 92, GameData::soundFXOn, [](Switch& s) { GameData::soundFXOn = s.position; }},
        {5, "HIRE GUARDS", 126, guards_,
         [this](Switch& s) {
             guards_ = s.position;
             addLog(guards_ ? "Four guards ride with the caravan." : "The guards are paid off.");
         }},
        {4, "MARCH BY NIGHT", 156, nightMarch_,
         [this](Switch& s) {
             nightMarch_ = s.position;
             addLog(nightMarch_ ? "The caravan will march by night." : "The caravan will march by day.");
         }},
        {3, "LAMPS LIT", 188, false, [this](Switch& s) { addLog(s.position ? "Lamps lit." : "Lamps out."); }},
    };
    for (const auto& o : orders) {
        // One handler serves both callback arguments, which is why the handlers read s.position
        // instead of assuming a direction. Style 5 is given a square of 15 by 15, the other styles
        // 36 by 18.
        auto s = std::make_shared<Switch>(o.style, o.on, o.flip, o.flip, nullptr, nullptr, o.style == 5 ? 15 : 36,
                                          o.style == 5 ? 15 : 18);
        s->x = ox;
        s->y = o.y;
        panel_->addChild(s);
        switches_.push_back(s);
        printed(o.label, 12, ox + 60, o.y);
    }

    button(2, "SET OUT", 660, 440)->clickFunction = [this] { askToSetOut(); };
    // The counts are read when the button is pressed, not when it is built, so the line matches
    // the labels at that moment.
    button(5, "CHECK THE HOLD", 415, 440)->clickFunction = [this] {
        addLog("In the hold: " + std::to_string(water_) + " skins of water, " + std::to_string(salt_) +
               " sacks of salt.");
    };
    statusText_ = std::make_shared<EngineText>("", parchment, 12, "left", 415, 300, 205, 120, true, true);
    panel_->addChild(statusText_);
    statusText_->setText("Fill the skins, load the salt and give the orders. The road east is long.");

    // Made once and kept hidden. askToSetOut() changes its text and shows it, so repeated presses
    // don't pile up dialogues.
    confirm_ = std::make_shared<YesNoDialogue>();
    confirm_->visible = false;
    addChild(confirm_);
}

// A negative width, the default, is passed on as NAN to mean that no width was given; the title
// passes 880 to be centred across the panel. The text belongs to the panel's mask, and a caller
// needs to keep the returned pointer only if the text will change.
std::shared_ptr<EngineText> PlaceholderScreen::printed(const std::string& text, double size, double x, double y,
                                                       const std::string& align, double width) {
    auto t = std::make_shared<EngineText>(text, 0xFFFFFF, size, align, x, y, width < 0 ? NAN : width, NAN, false, false,
                                          "", "bold");
    panel_->addToMask(t);
    return t;
}

// The button is made without a handler, so the caller has to set clickFunction on the result. It
// is also stored in buttons_, which is how remove() reaches it later.
std::shared_ptr<Button> PlaceholderScreen::button(int style, const std::string& label, double x, double y) {
    auto b = std::make_shared<Button>(style, nullptr, label.empty() ? ButtonLabel() : ButtonLabel(label));
    b->x = x;
    b->y = y;
    panel_->addChild(b);
    buttons_.push_back(b);
    return b;
}

void PlaceholderScreen::addLog(const std::string& line) {
    if (!log_) return;
    auto t = std::make_shared<EngineText>(line, parchment, 12, "left");
    // Rows are 20 units apart, starting at 4: the first line lands at 4, the second at 24, the
    // seventh at 124. logLines_ only grows, so a row's place is never used twice.
    log_->addContent(t, 4, 4 + 20 * logLines_++);
    // Follow the newest line; updateSize holds the content in range.
    log_->Content->y = -1e9;
    log_->updateSize();
}

// The checks let this run when a label does not exist, as after remove().
void PlaceholderScreen::showCounts() {
    if (waterText_) waterText_->setText("WATER: " + std::to_string(water_));
    if (saltText_) saltText_->setText("SALT: " + std::to_string(salt_));
}

// Text and callbacks are set on each call, so the question reflects the latest orders. With the
// starting values it reads "Set out east with 40 skins of water and 12 sacks of salt, guarded,
// marching by day?". Either answer only adds a log line; the supplies stay as they are. confirm_
// must exist, so this may not be called after remove().
void PlaceholderScreen::askToSetOut() {
    confirm_->setText("Set out east with " + std::to_string(water_) + " skins of water and " + std::to_string(salt_) +
                      " sacks of salt" + (guards_ ? ", guarded" : ", without guards") +
                      (nightMarch_ ? ", marching by night?" : ", marching by day?"));
    confirm_->onApprove = [this] { addLog("The caravan sets out for the eastern road."); };
    confirm_->onCancel = [this] { addLog("The caravan stays another night."); };
    confirm_->visible = true;
}

// Each widget's own remove() runs while the screen still holds it; only then are the children
// detached and the pointers dropped. Clearing the lists and pointers means a second call finds no
// widgets to take down again.
void PlaceholderScreen::remove() {
    removeAllEventListeners();
    for (auto& b : buttons_) b->remove();
    for (auto& s : switches_) s->remove();
    if (confirm_) confirm_->remove();
    if (log_) log_->remove();
    if (panel_) panel_->remove();
    removeChildren();
    buttons_.clear();
    switches_.clear();
    confirm_.reset();
    log_.reset();
    panel_.reset();
    waterText_.reset();
    saltText_.reset();
    statusText_.reset();
}

} // namespace q2
