// The way through the shell screens, run by run, over a data folder of the test's own.

#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/Switch.h"
#include "shell/IntroVideo.h"
#include "shell_fixture.h"

namespace {

// Walks through the shell's screens as a player would: the clip, the language choice, the intro
// text, the title and the credits. Tests jump to a screen with setScreen(), act by clicks or by
// letting frames run, and then read the screen number or the state of the main object. Because the
// config lies in the test's own folder, restart() can play a second run that finds what the first
// one stored.
class ShellFlow : public shellfx::ShellRun {
protected:
    void clickOn(rt::DisplayObject& o, double localX = 10, double localY = 10) {
        rt::Point p = o.localToGlobal({localX, localY});
        h.click(p.x, p.y);
    }
    // Returns null when the language is not listed. The pointer leads into buttonsArray, whose
    // contents change with the tick box, so look a row up again instead of keeping it.
    q2::Qavrelin2::LanguageButton* row(int ind) {
        for (auto& b : main->buttonsArray)
            if (b.ind == ind) return &b;
        return nullptr;
    }
    void proceed() { h.click(440, 449); } // PROCEED of the language choice, SET OUT of the intro text
};

TEST_F(ShellFlow, FirstRunChoosesALanguageAndALaterRunSkipsTheChoice) {
    start();
    EXPECT_EQ(screen(), 0);
    main->setScreen(11);
    h.step(199);
    EXPECT_EQ(screen(), 11) << "the clip runs to its frame 201";
    runClip();
    EXPECT_EQ(screen(), 1) << "no language stored yet";

    // A row changes the texts at once, but only PROCEED stores the choice.
    ASSERT_NE(row(3), nullptr);
    clickOn(*row(3)->hit);
    EXPECT_EQ(q2::Texts::language, 3);
    EXPECT_TRUE(row(3)->inverse->visible);
    EXPECT_FALSE(row(1)->inverse->visible);
    // The store is read afresh from the folder here, so this sees what is on disk and not what the
    // shell holds in memory.
    EXPECT_FALSE(configOnDisk().has("language"));
    proceed();
    EXPECT_EQ(screen(), 9);
    EXPECT_EQ(configOnDisk().get("language").asNumber(), 3);
    proceed();
    EXPECT_EQ(screen(), 2);

    // Texts::language is static and would still be 3 after the restart. Resetting it means the 3
    // below has to come from the stored config.
    q2::Texts::language = q2::Texts::english;
    restart();
    EXPECT_EQ(q2::Texts::language, 3) << "the stored language is in force from the start";
    main->setScreen(11);
    runClip();
    EXPECT_EQ(screen(), 9);
    proceed();
    EXPECT_EQ(screen(), 2);
}

TEST_F(ShellFlow, TheTickBoxListsTheUnfinishedLanguagesToo) {
    start();
    main->setScreen(1);
    EXPECT_EQ(main->buttonsArray.size(), 10u);
    clickOn(*main->languageCheckbox, 7, 7);
    EXPECT_EQ(main->buttonsArray.size(), 45u);
    EXPECT_NE(row(38), nullptr) << "a disabled language";
    clickOn(*main->languageCheckbox, 7, 7);
    EXPECT_EQ(main->buttonsArray.size(), 10u);
}

// Two languages of our own, so the row captions and the credits show which one was used.
class ShellTwoLanguages : public ShellFlow {
protected:
    // The fixture's constructor has already emptied and recreated the folder, so the texts written
    // here survive. Numbers 1 and 3 are the language indices that row() looks for.
    ShellTwoLanguages() {
        auto texts = dir / "texts";
        shellfx::fs::create_directories(texts / "en");
        shellfx::fs::create_directories(texts / "es");
        std::ofstream(texts / "languages.json") << R"({"1": "en", "3": "es"})";
        std::ofstream(texts / "en" / "t.json") << R"({"6875": "Language", "6886": "Made by"})";
        std::ofstream(texts / "es" / "t.json") << R"({"6875": "Idioma", "6886": "Hecho por"})";
        q2::Texts::load(texts.string());
    }
    // Runs before the fixture's own destructor and drops the texts, which other tests would
    // otherwise share.
    ~ShellTwoLanguages() override { q2::Texts::unload(); }
};

TEST_F(ShellTwoLanguages, RowsSpeakTheirOwnLanguageAndTheCreditsKeepTheFirstOne) {
    {
        // Stores Spanish before the shell starts. The inner block ends the store's life before
        // start() opens the same config.
        rt::LocalStore config("config", dir.string());
        config.set("language", 3);
        config.flush();
    }
    start();
    main->setScreen(1);
    EXPECT_EQ(row(3)->txt->text(), "SPANISH (IBERIAN) - IDIOMA");
    EXPECT_EQ(row(1)->txt->text(), "ENGLISH US / INTERNATIONAL");
    clickOn(*row(1)->hit);
    EXPECT_EQ(q2::Texts::language, 1);
    EXPECT_EQ(row(3)->txt->text(), "SPANISH (IBERIAN) - IDIOMA") << "still in the row's own language";
    // English is in force by now, but the credits still use Spanish, the language this run started
    // with.
    main->setScreen(10);
    EXPECT_EQ(main->creditsTextCenter->text().find("Hecho por:"), 0u) << main->creditsTextCenter->text();
}

TEST_F(ShellFlow, AClickOnTheCreditsShowsTheTitleForGood) {
    struct Case {
        const char* when;
        std::function<bool(q2::Qavrelin2&)> reached;
    } cases[] = {
        {"scroll", [](q2::Qavrelin2& m) { return m.creditsMoving; }},
        {"pause", [](q2::Qavrelin2& m) { return m.creditsPauseCounter > 0 && m.creditsPauseCounter < 100; }},
        {"fade", [](q2::Qavrelin2& m) { return m.creditsFadingScreen->visible && m.creditsFadingScreen->alpha > 0.2; }},
    };
    start();
    for (const auto& c : cases) {
        main->setScreen(10);
        h.step();
        // The cap turns a phase that never comes into a failed check instead of an endless loop.
        for (int i = 0; i < 3000 && !c.reached(*main); ++i) h.step();
        ASSERT_TRUE(c.reached(*main)) << c.when;
        h.click(440, 200);
        EXPECT_EQ(screen(), 2) << c.when;
        auto title = main->currentScreen;
        h.step(300);
        // Compares the screen object, not its number: if the interrupted credits later went to the
        // title again, the number would still be 2 but the object could be a new one.
        EXPECT_EQ(main->currentScreen, title) << c.when << ": the title stays";
    }
}

TEST_F(ShellFlow, TheCreditsEndOnTheTitleByThemselves) {
    start();
    main->setScreen(10);
    for (int i = 0; i < 5000 && screen() == 10; ++i) h.step();
    EXPECT_EQ(screen(), 2);
    // Left visible, the fading screen would lie over the title.
    EXPECT_FALSE(main->creditsFadingScreen->visible);
}

TEST_F(ShellFlow, EveryTitleEntryLeadsSomewhere) {
    start();
    // Starts from the title each time, so an entry does not depend on where the one before it led.
    auto entry = [&](int i) {
        main->setScreen(2);
        h.click(175, 64 + 60 + i * 38 + 15);
    };
    entry(0);
    EXPECT_EQ(screen(), 6);
    EXPECT_EQ(main->setToMode, 1);
    entry(3);
    EXPECT_EQ(screen(), 10);
    entry(7);
    EXPECT_EQ(screen(), 1);
    for (int i : {1, 2}) {
        entry(i);
        EXPECT_EQ(screen(), 2);
        h.step();
        int shown = 0;
        // Adds one for each direct child that is both visible and a dialogue, so hidden dialogues
        // do not count and two open at once would fail.
        for (auto& child : main->currentScreen->children())
            shown += child->visible && dynamic_cast<q2::Dialogue*>(child.get());
        EXPECT_EQ(shown, 1) << "entry " << i << " opens its dialogue";
    }
}

} // namespace
