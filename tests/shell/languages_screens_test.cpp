// The game's screens in every language the language choice offers: each caption drawn in a
// fixed-width box fits its box, measured with the real fonts, and pictures of the main
// screens in German and Chinese to look at.
//
// Covered: every single-line text field with a fixed width on the language choice, the
// title, the hero creation, the new-game options, the story's opening, a conversation, the
// travel map with its instrument panel, the in-game menu, the settings window, each page of
// the caravan menu, and a town with its places. That takes in the buttons of every style
// (their label boxes are fixed), the caravan menu's tabs, the lamps and figures of the
// instrument panel, and the column headings of lists.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CatalogueLoader.h"
#include "Data/Texts.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/town/TownMode.h"
#include "IsoEngine/town/TradeWindow.h"
#include "shell/CharacterSetupScreen.h"
#include "shell/GameDataSession.h"
#include "shell_fixture.h"

namespace {

using q2::GameData;
using q2::Texts;

class LanguagesScreens : public shellfx::ShellRun {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(q2::CatalogueLoader::reload().empty()); }
    void TearDown() override { Texts::language = Texts::english; }

    std::vector<std::string> overflows;
    int language = Texts::english;

    // Every visible single-line text of a fixed width under o whose text is wider than its box.
    void walk(rt::DisplayObject& o, const std::string& screen) {
        if (!o.visible) return;
        if (auto* t = dynamic_cast<rt::TextField*>(&o)) {
            if (!t->multiline() && !t->wordWrap() && t->autoSize() == rt::TextFieldAutoSize::None &&
                t->type() != rt::TextFieldType::Input && !t->text().empty()) {
                // The gutters may go: a centred text that is a little wider still shows whole.
                const double needed = t->textWidth() * t->scaleX, room = t->width();
                if (needed > room + 0.5)
                    overflows.push_back("language " + std::to_string(language) + ", " + screen + ": \"" + t->text() +
                                        "\" needs " + std::to_string(int(needed + 0.5)) + " px of " +
                                        std::to_string(int(room)));
            }
        }
        if (auto* c = dynamic_cast<rt::Container*>(&o))
            for (auto& child : c->children()) walk(*child, screen);
    }
    void check(const std::string& screen) {
        h.step();
        walk(*main, screen);
    }
    void shoot(const std::string& name) {
        h.renderNow();
        std::filesystem::create_directories(shellfx::outPath("languages"));
        h.save(shellfx::outPath("languages/" + name + ".png"));
        rt::Headless big(stage, 1920, 1080);
        big.renderNow();
        big.save(shellfx::outPath("languages/" + name + "_1080.png"));
    }

    // The screens a player meets, in one language; pictures named after `prefix` when given.
    void tour(int lang, const std::string& prefix = "") {
        language = lang;
        auto picture = [&](const std::string& name) {
            if (prefix.empty()) return;
            // A tutorial's captions were checked with the screen; the picture shows the screen.
            for (GameData* g = main->GD ? main->GD->game() : nullptr; g && g->tutorialOn;) g->tutorialProceed();
            shoot(prefix + "_" + name);
        };
        {
            rt::LocalStore config("config", dir.string()); // a start after the language was chosen
            config.set("language", lang);
            ASSERT_TRUE(config.flush().ok);
        }
        main = std::make_shared<q2::Qavrelin2>();
        stage.addChild(main);
        ASSERT_EQ(Texts::language, lang);
        main->setScreen(1);
        check("language choice");
        picture("language_choice");
        main->setScreen(2);
        check("title");
        picture("title");
        if (!prefix.empty()) {
            main->setScreen(10); // the credits, rolled up to their translators
            h.step(190);
            picture("credits");
            main->setScreen(2);
        }
        h.click(175, 64 + 60 + 15); // new game
        ASSERT_EQ(screen(), 6);
        check("hero creation");
        picture("hero_creation");
        main->charSetupScreen->theCharacter->name = "Orvek Tamasin";
        h.click(670, 460); // done
        ASSERT_EQ(screen(), 7);
        check("new-game options");
        h.click(542, 420); // start the story
        h.step(2);
        ASSERT_EQ(screen(), 4);
        GameData& g = *main->GD->game();
        check("the story's opening");
        picture("story_opening");

        g.setMode(GameData::conversationMode, 1);
        h.step(3);
        check("conversation");
        picture("conversation");

        g.setMode(GameData::travelMode);
        h.step(5);
        check("travel map");
        picture("travel_map");
        g.mapMode->openDialogue(1);
        check("in-game menu");
        g.mapMode->closeDialogue();
        g.mapMode->openDialogue(7);
        check("settings");
        g.mapMode->closeDialogue();

        g.setMode(GameData::caravanMenuMode);
        h.step();
        for (int tab = 0; tab < q2::CaravanMenu::pageCount; ++tab) {
            const rt::Rect r = g.caravanMenu->categoryButtonBodies.at(std::size_t(tab))->getBounds(&stage);
            h.click(r.x + r.width / 2, r.y + r.height / 2);
            check("caravan menu, page " + std::to_string(tab));
        }
        g.setMode(GameData::townMode, 16, 1);
        h.step(3);
        auto* town = dynamic_cast<q2::TownMode*>(g.currentScreenContainer.get());
        ASSERT_NE(town, nullptr);
        for (int page = 1; page <= q2::TownMode::pages; ++page) {
            town->setScreen(page);
            check("town, page " + std::to_string(page));
        }
        town->setScreen(1);
        picture("town");
        for (int place = 0; place < 12; ++place) {
            town->openTradeLocation(place);
            if (!town->tradeWindow->visible) continue;
            check("trade window, place " + std::to_string(place));
            if (place == 0 || !prefix.empty()) picture("trade");
            town->tradeWindow->visible = false;
        }
        main->remove();
        main.reset();
        Texts::language = Texts::english;
    }
};

TEST_F(LanguagesScreens, EveryFixedWidthCaptionFitsItsBoxInEveryLanguage) {
    for (const q2::LanguageEntry& row : GameData::languages) {
        if (!row.enabled) continue;
        tour(row.ind);
        if (HasFatalFailure()) return;
    }
    std::string all;
    for (const std::string& o : overflows) all += o + "\n";
    EXPECT_TRUE(overflows.empty()) << overflows.size() << " captions overflow:\n" << all;
}

TEST_F(LanguagesScreens, PicturesInGermanAndChinese) {
    tour(8, "german");
    tour(19, "chinese");
    EXPECT_GT(Texts::fetchIn(19, 6875).size(), 0u);
}

} // namespace
