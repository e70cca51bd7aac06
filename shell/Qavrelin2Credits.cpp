/*
 * Builds the credits as three tall text columns, rolls them up the screen, holds them still for a
 * while and then fades to black before the title returns. buildCredits reads the names and makes
 * the columns and a black sheet; showCredits puts them on the current screen, so it needs them
 * built already. While screen 10 is up the frame handler calls creditsFrame, which tells its phase
 * from creditsMoving, creditsPauseCounter and the sheet's visibility. stopCredits ends whichever
 * phase is running when the screen changes.
 */
#include <algorithm>
#include <cmath>
#include <map>

#include "Data/ContentRows.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Paths.h"
#include "shell/CutOut.h"
#include "shell/Qavrelin2.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr double gap = 10, rollStep = 2, rollEnd = 290;
// Counted in calls of creditsFrame, not in seconds.
constexpr int pauseFrames = 125;

// The people's names, from content/shell/credits.json.
struct CreditNames {
    std::vector<std::string> roles; // the four rows under the first heading
    std::map<int, std::vector<std::string>> translators; // by language number
    std::vector<std::string> testers, thanks;
};

bool namesValue(const nlohmann::json& v, std::vector<std::string>& out) {
    return rows::textsValue(v, nullptr, false, out);
}

CreditNames readCreditNames() {
    const RowSchema<CreditNames> schema = {
        rows::custom<CreditNames>(
            "roles", "a list of four names",
            [](CreditNames& c, const nlohmann::json& v) { return namesValue(v, c.roles) && c.roles.size() == 4; }),
        rows::custom<CreditNames>("translators", "language number -> a list of names",
                                  [](CreditNames& c, const nlohmann::json& v) {
                                      if (!v.is_object()) return false;
                                      for (const auto& [key, names] : v.items()) {
                                          int ind;
                                          // A JSON key is text, so it is parsed as a value of its
                                          // own: "18" gives the number 18. With exceptions
                                          // switched off, a malformed key gives a discarded value
                                          // instead of a throw.
                                          if (!rows::wholeValue(nlohmann::json::parse(key, nullptr, false), 1, 99,
                                                                ind) ||
                                              !namesValue(names, c.translators[ind]))
                                              return false;
                                      }
                                      return true;
                                  }),
        rows::custom<CreditNames>("testers", "a list of names",
                                  [](CreditNames& c, const nlohmann::json& v) { return namesValue(v, c.testers); }),
        rows::custom<CreditNames>("thanks", "a list of names",
                                  [](CreditNames& c, const nlohmann::json& v) { return namesValue(v, c.thanks); }),
    };
    std::vector<std::string> problems;
    auto doc = readContentFile(rt::resourceRoot() + "/content/shell/credits.json", "credits.json", problems);
    CreditNames names;
    if (doc) {
        std::string error;
        if (auto read = readRow(*doc, schema, error)) names = std::move(*read);
        else problems.push_back("credits.json: " + error);
    }
    for (const auto& p : problems) logProblem(p);
    // After a failed read the list is empty, yet buildCredits indexes roles 0 to 3, so it is
    // padded with blank names.
    names.roles.resize(4);
    return names;
}

// Three columns written row by row, so a caption and its name stay level.
struct Columns {
    std::string left, right, centre;
    // Each call adds one line break to all three strings; with no arguments it makes a blank row.
    void row(const std::string& l = "", const std::string& r = "", const std::string& c = "") {
        left += l + "\n";
        right += r + "\n";
        centre += c + "\n";
    }
};

std::string quotedTitle(int id) { return "\"" + Texts::fetch(id) + "\""; }

std::shared_ptr<EngineText> column(const std::string& text, const std::string& align, double x, double width) {
    auto c = std::make_shared<EngineText>(text, 0xFFFFFF, 13, align, x, 0, width, NAN, true, false, "", "bold");
    // creditsFrame takes the end of the roll from this height, so it must cover the whole text.
    c->setHeight(c->textHeight() + 10);
    return c;
}

} // namespace

void Qavrelin2::buildCredits() {
    CreditNames names = readCreditNames();
    Columns c;
    c.row("", "", Texts::fetch(6886) + ":");
    c.row();
    c.row(Texts::fetch(6885) + ":", names.roles[0]);
    c.row(quotedTitle(2077) + ", " + quotedTitle(4998) + ":", names.roles[1]);
    c.row(quotedTitle(1985) + ":", names.roles[2]);
    c.row(Texts::fetch(6887) + ":", names.roles[3]);
    c.row();
    c.row();
    c.row("", "", Texts::fetch(6888) + ":");
    c.row();
    const auto& table = GameData::languages;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (!table[i].enabled) continue;
        // Looked up by the language's number, not its place in the table. A language without names
        // gets an empty list here and still shows its caption.
        const auto& people = names.translators[table[i].ind];
        c.row(table[i].name + ":", people.empty() ? "" : people[0]);
        // The first name shares the caption's row. Three names make one captioned row, two rows
        // with a name only, and the three blank rows below.
        for (std::size_t p = 1; p < people.size(); ++p) c.row("", people[p]);
        c.row();
        c.row();
        c.row();
    }
    c.row("", "", Texts::fetch(6890) + ":");
    c.row();
    for (const auto& name : names.testers) c.row("", "", name);
    c.row();
    c.row();
    c.row("", "", Texts::fetch(6889) + ":");
    c.row();
    for (const auto& name : names.thanks) c.row("", "", name);
    for (int i = 0; i < 16; ++i) c.row();
    c.row("", "", Texts::fetch(6891));

    // The gap is shared by both sides: the left column ends at 440 - 5 = 435 and the right one
    // starts at 445.
    creditsTextLeft = column(c.left, "right", 0, 880 / 2 - gap / 2);
    creditsTextRight = column(c.right, "left", 880 / 2 + gap / 2, 880 / 2 - gap / 2);
    creditsTextCenter = column(c.centre, "center", 0, 880);
    creditsFadingScreen = std::make_shared<rt::Shape>();
    creditsFadingScreen->graphics.beginFill(0x000000);
    creditsFadingScreen->graphics.drawRect(0, 0, 880, 495);
    creditsFadingScreen->visible = false;
}

void Qavrelin2::showCredits() {
    auto& screen = *currentScreen;
    auto black = screen.make<rt::Shape>();
    black->graphics.beginFill(0x000000);
    black->graphics.drawRect(0, 0, 880, 495);
    auto roll = screen.make<rt::Container>();
    auto mask = screen.make<rt::Shape>();
    mask->graphics.beginFill(0xFFFFFF);
    mask->graphics.drawRect(0, 0, 880, 495);
    roll->setMask(mask);
    for (auto& col : {creditsTextLeft, creditsTextRight, creditsTextCenter}) {
        // The columns are kept between visits, so each showing has to put them back just below the
        // 495-pixel stage.
        col->y = 495;
        roll->addChild(col);
    }
    creditsFadingScreen->visible = false;
    screen.addChild(creditsFadingScreen);
    // Added last, above the fading sheet, so a click leaves the credits in every phase.
    screen.addChild(CutOut::hitArea(0, 0, 880, 495, [this] {
        guarded("credits", [&] {
            clickSound();
            setScreen(2);
        });
    }));
    creditsMoving = true;
    creditsPauseCounter = 0;
}

// setScreen calls this on every change, even when buildCredits has not yet made the sheet, hence
// the null check.
void Qavrelin2::stopCredits() {
    creditsMoving = false;
    creditsPauseCounter = 0;
    if (creditsFadingScreen) creditsFadingScreen->visible = false;
}

void Qavrelin2::creditsFrame() {
    if (creditsMoving) {
        for (auto& col : {creditsTextLeft, creditsTextRight, creditsTextCenter}) col->y -= rollStep;
        double tallest = std::max({creditsTextLeft->height(), creditsTextRight->height(), creditsTextCenter->height()});
        // With a tallest column of 1000 the limit is 290 - 1000 = -710. Going down from 495 in
        // steps of 2, y first passes it at -711, after 603 frames, with the column's bottom edge
        // at 289.
        if (creditsTextCenter->y < rollEnd - tallest) {
            creditsMoving = false;
            creditsPauseCounter = pauseFrames;
        }
    }
    // This already runs in the call that stops the roll, so the counter goes from 125 to 124 at
    // once. At zero the sheet appears fully transparent, and later calls take the branch below.
    if (creditsPauseCounter > 0 && --creditsPauseCounter == 0) {
        creditsFadingScreen->alpha = 0;
        creditsFadingScreen->visible = true;
    } else if (creditsFadingScreen->visible) {
        // Steps of 0.01 make the fade last about a hundred frames.
        creditsFadingScreen->alpha += 0.01;
        if (creditsFadingScreen->alpha >= 1) {
            creditsFadingScreen->visible = false;
            setScreen(2);
        }
    }
}

} // namespace q2
