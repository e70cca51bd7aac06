// The extension list dialogue against the local service: what it shows, what it posts on
// closing, and what it then removes and loads.

#include "Interface/Switch.h"
#include "Interface/YesNoDialogue.h"
#include "dlc_fixture.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string text(int id) { return q2::Texts::fetch(id); }

// Runs the dialogue against the local service. A test sets the catalogue first and then calls
// open, which starts the service, waits for the first loads and shows the list.
class DLCDialogueRun : public dlcfx::DLCRun {
protected:
    // Alpha (1) on, Beta (2) on, Gamma (3) off, Delta (4) off and needing build 206.
    json threeAndANewOne() {
        return {{"extensions",
                 {extension(1, "Alpha", true, {"alpha.pkg"}), extension(2, "Beta", true, {"beta.pkg"}),
                  extension(3, "Gamma", false, {"gamma.pkg"}), extension(4, "Delta", false, {"delta.pkg"}, 206)}}};
    }
    void open() {
        // Each package holds its own name, which is what the loader's events report on loading, as
        // in "load alpha". Removal is reported by id instead, as in "remove 1".
        for (const char* name : {"alpha", "beta", "gamma", "delta"}) service.package(std::string(name) + ".pkg", name);
        startService();
        settle();
        dialogue().resetDLCList();
        dialogue().visible = true;
    }
    q2::DLCDialogue& dialogue() { return *main->dlcDialogue; }
    // Presses the switch directly, without a mouse click. Rows count from 0, and a row that does
    // not exist throws.
    void tick(std::size_t row) { dialogue().enabledBoxes.at(row)->pressed(); }
    // The last "dlcaction.php" post, as "ids / values".
    std::string lastPost() {
        // Each matching request overwrites the one before, so the last one stays. "none" means
        // nothing was posted at all, which differs from a post with empty lists, "1:  / ".
        std::string out = "none";
        for (const auto& r : service.requests())
            if (r["page"] == "dlcaction.php")
                out = r["fields"]["action"].get<std::string>() + ": " + r["fields"]["ids"].get<std::string>() + " / " +
                      r["fields"]["values"].get<std::string>();
        return out;
    }
    std::vector<bool> boxes() {
        std::vector<bool> out;
        for (auto& b : dialogue().enabledBoxes) out.push_back(b->position);
        return out;
    }
};

TEST_F(DLCDialogueRun, ClosingPostsTheChangesThenRemovesAndLoadsInListOrder) {
    // Ticks are rows from 0, so {2, 0} turns on the entry with id 3 and then turns off the one
    // with id 1. The post still follows list order: ids 1|3 with values 0|1. A box ticked twice is
    // back where it began and is left out, but closing posts even when nothing changed.
    struct Case {
        const char* what;
        std::vector<std::size_t> ticks;
        std::string posted;
        std::vector<std::string> after; // the loader's events after closing
    } cases[] = {
        {"no change", {}, "1:  / ", {}},
        {"entry 3 on, entry 1 off", {2, 0}, "1: 1|3 / 0|1", {"remove 1", "load gamma"}},
        {"on and off again", {2, 2}, "1:  / ", {}},
        {"build 206: no change either way", {3}, "1:  / ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stop();
        // A new installation each time: the service keeps the last case's switches under the old token.
        for (const char* f : {"service.store", "service.store.bak"}) fs::remove(dir / f);
        events.clear();
        service.catalogue(threeAndANewOne());
        open();
        ASSERT_EQ(events, (std::vector<std::string>{"load alpha", "load beta"}));
        // Forgets the loads made at start, so that the events compared below come from closing
        // alone.
        events.clear();
        for (auto row : c.ticks) tick(row);
        dialogue().close();
        settle();
        EXPECT_FALSE(dialogue().visible);
        EXPECT_EQ(lastPost(), c.posted);
        EXPECT_EQ(events, c.after);
        expectTokenHidden();
    }
}

TEST_F(DLCDialogueRun, ANewerBuildWarnsAndKeepsItsBox) {
    service.catalogue(threeAndANewOne());
    open();
    // The second round shows that the first press left nothing behind: a box that had kept its
    // flip would be caught here, and the warning, hidden at the end of each round, has to come up
    // again.
    for (int click = 0; click < 2; ++click) {
        tick(3);
        EXPECT_TRUE(dialogue().warning->visible);
        // The entry needs build 206, which the user sees under its version name, 1.4.
        EXPECT_EQ(dialogue().warning->text->text(), "Delta: " + q2::Texts::replace(text(6912), "@versionname@", "1.4"));
        EXPECT_EQ(boxes(), (std::vector<bool>{true, true, false, false}));
        EXPECT_FALSE(main->DLCList[3].enabled);
        dialogue().warning->visible = false;
    }
    h.step();
}

TEST_F(DLCDialogueRun, ShowsTheServiceStateInPlaceOfTheList) {
    service.catalogue(threeAndANewOne());
    open();
    // Without a token the same text is shown whatever the error. With one, the error picks the
    // text, and 4 joins two of them on separate lines. Errors 3 and 0 leave the list in place.
    struct Case {
        bool token;
        int dlcError;
        std::string shown; // "" the list
    } cases[] = {
        {false, 0, text(6908)}, {false, 4, text(6908)},
        {false, 6, text(6908)}, {true, 4, text(6904) + "\n" + text(6906)},
        {true, 5, text(6910)},  {true, 2, text(6911)},
        {true, 6, text(6999)},  {true, 3, ""},
        {true, 0, ""},
    };
    // A copy of the token, because the cases below clear it and set it again.
    const std::string kept = *main->ac;
    for (const auto& c : cases) {
        if (c.token) main->ac = kept;
        else main->ac.reset();
        main->dlcError = c.dlcError;
        dialogue().update();
        EXPECT_EQ(dialogue().errorText->visible, !c.shown.empty()) << c.dlcError;
        if (!c.shown.empty()) {
            EXPECT_EQ(dialogue().errorText->text(), c.shown);
            // A message must also clear the rows. The last two cases then expect four boxes again,
            // so update has to rebuild the list and not merely hide the text.
            EXPECT_TRUE(dialogue().enabledBoxes.empty());
        } else {
            EXPECT_EQ(dialogue().enabledBoxes.size(), 4u) << c.dlcError;
        }
    }
    main->ac = kept;
}

TEST_F(DLCDialogueRun, RefreshRemovesEveryLoadedModuleBeforeAskingAgain) {
    auto catalogue = threeAndANewOne();
    // Gamma is switched on as well, so three modules are loaded and the order of removal can be
    // seen.
    catalogue["extensions"][2]["enabled"] = true;
    service.catalogue(catalogue);
    open();
    ASSERT_EQ(main->loadedDLCIds(), (std::vector<int>{1, 2, 3}));
    events.clear();
    // The number of requests so far is also the index of the next one, used below to pick out the
    // first request made by the refresh.
    std::size_t before = service.requests().size();
    dialogue().reloadDLCList();
    // Checked before settle: the removals are done by the time reloadDLCList returns, while the
    // loads come only with the service's answer.
    EXPECT_EQ(events, (std::vector<std::string>{"remove 1", "remove 2", "remove 3"}));
    EXPECT_TRUE(main->loadedDLCIds().empty());
    settle();
    auto seen = service.requests();
    ASSERT_GT(seen.size(), before);
    EXPECT_EQ(seen[before]["page"], "getdlclist.php");
    EXPECT_EQ(events,
              (std::vector<std::string>{"remove 1", "remove 2", "remove 3", "load alpha", "load beta", "load gamma"}));
}

// The list comes back in another order with other flags: the changes are measured by id
// against the new list, so nothing is posted wrongly and nothing loads twice.
TEST_F(DLCDialogueRun, ARefreshThatReordersAndEnablesPostsTheRightIdsAndLoadsOnce) {
    service.catalogue(threeAndANewOne());
    open();
    auto reordered = threeAndANewOne();
    std::swap(reordered["extensions"][0], reordered["extensions"][2]); // Gamma, Beta, Alpha, Delta
    // After the swap, index 0 is Gamma, so all but Delta are now on.
    reordered["extensions"][0]["enabled"] = true;
    service.catalogue(reordered);
    dialogue().reloadDLCList();
    settle();
    // Drops the events of the refresh itself, so that what remains comes from closing.
    events.clear();
    ASSERT_EQ(main->DLCList[0].name, "Gamma");
    tick(1); // Beta off
    dialogue().close();
    settle();
    // Only Beta differs from the new list. Gamma changed from off to on since the first list, but
    // its box already agrees with the service, so it is neither posted nor loaded again.
    EXPECT_EQ(lastPost(), "1: 2 / 0");
    EXPECT_EQ(events, std::vector<std::string>{"remove 2"});
    // The ids follow the new list order, Gamma before Alpha, with Beta gone.
    EXPECT_EQ(main->loadedDLCIds(), (std::vector<int>{3, 1}));
}

} // namespace

// --- how it looks: saved as test-out/dlc-*.png ------------------------------------------------

int luminance(std::uint32_t argb) { return ((argb >> 16 & 0xFF) * 3 + (argb >> 8 & 0xFF) * 6 + (argb & 0xFF)) / 10; }

TEST_F(DLCDialogueRun, LooksOfTheOverlayLoadingAndFailing) {
    auto wrong = extension(1, "Alpha", true, {"alpha.pkg"});
    // The digest cannot match the package, so the load fails and the overlay stays up with its
    // message and close button.
    wrong["digest"] = "wrong";
    service.catalogue({{"extensions", {wrong}}});
    service.package("alpha.pkg", "alpha");
    startService();
    h.step();
    // The progress is set by hand, so the picture shows 40% however far the real load has come.
    overlay().showProgress(text(6901) + ": Alpha", "40%");
    h.step();
    h.save(shellfx::outPath("dlc-overlay-40.png"));
    // Taken while the overlay covers the title. The same pixel is read again after closing and has
    // to be clearly brighter.
    int covered = luminance(h.pixel(700, 300));
    settle();
    h.step();
    h.save(shellfx::outPath("dlc-overlay-error.png"));
    ASSERT_TRUE(overlay().closeButton->visible);
    auto& line2 = *overlay().textLine2;
    EXPECT_GT(overlay().closeButton->y, line2.y + line2.textHeight()); // the button below the message
    double cx = overlay().closeButton->x + 10, cy = overlay().closeButton->y + 4;
    EXPECT_GT(luminance(h.pixel(int(cx), int(cy))), 240); // a white button
    h.click(440, overlay().closeButton->y + 15);
    h.step();
    EXPECT_FALSE(overlay().disp->visible);
    EXPECT_GT(luminance(h.pixel(700, 300)), covered + 10); // the title lay darkened beneath
}

TEST_F(DLCDialogueRun, LooksOfTheListAndItsBuildWarning) {
    service.catalogue(threeAndANewOne());
    open();
    h.step();
    h.save(shellfx::outPath("dlc-dialogue-rows.png"));
    // Rows 40 px apart, each name to the right of its box.
    auto& d = dialogue();
    ASSERT_EQ(d.enabledBoxes.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(d.enabledBoxes[i]->localToGlobal({0, 0}).y - d.enabledBoxes[i - 1]->localToGlobal({0, 0}).y,
                         40);
    EXPECT_TRUE(shows("Gamma"));
    // Taken before any warning is up, to compare with the same pixel once the warning lies over
    // it.
    int beside = luminance(h.pixel(800, 400));
    // A real click on Gamma's box, then on Delta's.
    auto at = [&](std::size_t row) { return d.enabledBoxes[row]->localToGlobal({7, 7}); };
    h.click(at(2).x, at(2).y);
    h.step();
    // Gamma needs no newer build, so one click changes both the list entry and the box. The click
    // on Delta below brings up the warning instead.
    EXPECT_TRUE(main->DLCList[2].enabled);
    EXPECT_TRUE(d.enabledBoxes[2]->position);
    rt::Point delta = at(3);
    h.click(delta.x, delta.y);
    h.step();
    h.save(shellfx::outPath("dlc-dialogue-warning.png"));
    EXPECT_TRUE(shows("Delta: version 1.4"));
    EXPECT_LT(luminance(h.pixel(800, 400)), beside - 10); // the warning dims all beneath it
}

TEST_F(DLCDialogueRun, LooksOfTheListWithoutAService) {
    settings().address = "";
    start();
    main->setScreen(2);
    // This test does not use open: the dialogue has to be reached by a click on the title, as a
    // user would reach it.
    h.click(175, 177 + 38); // the title's extension entry
    h.step();
    h.save(shellfx::outPath("dlc-dialogue-no-service.png"));
    EXPECT_TRUE(dialogue().visible);
    EXPECT_TRUE(shows(text(6908)));
    // The point is measured from the dialogue's corner: 21 + 60 = 81 across and 380 - 40 = 340
    // down. The buttons stand 156 apart, so the third one is hit at 21 + 312 + 60 = 393.
    h.click(dialogue().x + 21 + 60, dialogue().y + 380 - 40); // more extensions
    EXPECT_EQ(opened, std::vector<std::string>{"https://qavrelin2.example.org/extensions/dlc.php?game=2"});
    h.click(dialogue().x + 21 + 156 * 2 + 60, dialogue().y + 380 - 40); // done
    h.step();
    EXPECT_FALSE(dialogue().visible);
}
