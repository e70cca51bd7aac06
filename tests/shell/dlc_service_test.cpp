// The extension service's protocol against the local service: each behaviour of the service
// and what the shell makes of it.

#include "dlc_fixture.h"

#include <fstream>

#include "Data/Catalogue.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string text(int id) { return q2::Texts::fetch(id); }
// Initialised before any test runs, so fetch has to work without a fixture's setup. The same two
// lines are expected for a service that is gone, a refused certificate, an oversized or malformed
// list and error digit 4.
const std::string unreachable = text(6904) + "\n" + text(6906);

class DLCService : public dlcfx::DLCRun {};

// Each case starts the shell against one behaviour of the service, lets it settle, and compares
// the error number, the overlay, the pages asked for and what the recording loader did.
TEST_F(DLCService, EachBehaviourOfTheServiceEndsAsItShould) {
    struct Case {
        const char* what;
        json catalogue;
        std::string address; // "" the local service, "down" one that is gone, "untrusted" without its CA
        // 3 when no usable list came, 4 or 5 as the digit the service sent, 6 for an HTTP error
        // status. A module refused for its digest or its address leaves 0, although the overlay
        // does report it.
        int dlcError;
        const char* line1; // "" the overlay hidden
        std::string line2Has;
        // In the order asked. Empty means that no request may get as far as the service, as with
        // an untrusted certificate.
        std::vector<std::string> pages;
        std::vector<std::string> events;
    };
    // A case that expects just this page also proves that no module was asked for after the list.
    const std::vector<std::string> listOnly = {"getdlclist.php"};
    json byId = extension(2, "Beta", true, {"beta.pkg"});
    // An entry marked this way is expected to be fetched through getdlc.php and not at an address
    // of its own.
    byId["byId"] = true;
    json wrong = extension(1, "Alpha", true, {"alpha.pkg"});
    // The package is still fetched and handed to the loader, which compares digests and records
    // "refuse alpha". The next entry in the list must load all the same.
    wrong["digest"] = "wrong";
    json foreign = extension(1, "Alpha", true, {"alpha.pkg"});
    // This address and the plain http one below have to be turned down before anything is sent to
    // them, so their cases expect the list request alone.
    foreign["address"] = "foreign";
    json plain = extension(1, "Alpha", true, {"alpha.pkg"});
    plain["address"] = "http";
    const Case cases[] = {
        {"error reply 4", {{"list", "%4"}}, "", 4, "Extension problem", unreachable, listOnly, {}},
        {"error reply 5", {{"list", "%5"}}, "", 5, "", "", listOnly, {}},
        {"an empty list", {{"list", ""}}, "", 0, "", "", listOnly, {}},
        {"build 206 on beside 205 by id",
         {{"extensions", {extension(1, "Alpha", true, {"alpha.pkg"}, 206), byId}}},
         "",
         0,
         "",
         "",
         {"getdlclist.php", "getdlc.php"},
         {"load beta"}},
        {"two addresses",
         {{"extensions", {extension(1, "Alpha", true, {"alpha.pkg", "gamma.pkg"})}}},
         "",
         0,
         "",
         "",
         {"getdlclist.php", "alpha.pkg", "gamma.pkg"},
         {"load alpha", "load gamma"}},
        {"a trailing partial record",
         {{"extensions", {extension(1, "Alpha", true, {"alpha.pkg"})}}, {"listSuffix", "|9|half"}},
         "",
         0,
         "",
         "",
         {"getdlclist.php", "alpha.pkg"},
         {"load alpha"}},
        {"HTTP 500",
         {{"status", {{"getdlclist.php", 500}}}},
         "",
         6,
         "Extension problem",
         text(6903) + ": 500\n" + text(6905),
         listOnly,
         {}},
        {"service down", {}, "down", 3, "Extension problem", unreachable, {}, {}},
        {"wrong digest, the next entry still loads",
         {{"extensions", {wrong, extension(3, "Gamma", true, {"gamma.pkg"})}}},
         "",
         0,
         "Extension problem",
         "does not match its digest\n\nInfo: \npackage: Alpha\nfile: https://localhost:",
         {"getdlclist.php", "alpha.pkg", "gamma.pkg"},
         {"refuse alpha", "load gamma"}},
        {"foreign address",
         {{"extensions", {foreign}}},
         "",
         0,
         "Extension problem",
         "outside the extension service",
         listOnly,
         {}},
        {"plain http address",
         {{"extensions", {plain}}},
         "",
         0,
         "Extension problem",
         "outside the extension service",
         listOnly,
         {}},
        {"untrusted certificate", {{"list", ""}}, "untrusted", 3, "Extension problem", unreachable, {}, {}},
        {"oversized reply",
         {{"oversized", {{"getdlclist.php", 300000}}}},
         "",
         3,
         "Extension problem",
         unreachable,
         listOnly,
         {}},
        {"a list that breaks the grammar",
         {{"list", "x|Alpha|1|205|1||" + std::string(64, 'a')}},
         "",
         3,
         "Extension problem",
         unreachable,
         listOnly,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's shell ends first, so that nothing it still does can land in the
        // events and the request log cleared next.
        stop();
        events.clear();
        std::error_code ec;
        // Each case compares the whole list of pages, so requests from the case before must not
        // still be on record. With the error code given, a failed removal does not throw.
        fs::remove(service.dir / "requests.log", ec);
        service.catalogue(c.catalogue);
        // The bytes of each package are just its name, which the recording loader turns into
        // events such as "load alpha".
        for (const char* name : {"alpha", "beta", "gamma"}) service.package(std::string(name) + ".pkg", name);
        // The settings object is shared and the untrusted case blanks this path, so it is set anew
        // for each case.
        settings().caFile = c.address == "untrusted" ? "" : service.caFile();
        // Nothing is expected to listen on port 1, so the connection fails. An empty string makes
        // startService take the local service.
        std::string address = c.address == "down" ? "https://localhost:1/" : "";
        startService(address);
        settle();
        EXPECT_EQ(main->dlcError, c.dlcError);
        // The first character of line1 is zero exactly when the string is empty, which in this
        // table means a hidden overlay.
        EXPECT_EQ(overlay().disp->visible, *c.line1 != 0);
        if (*c.line1) {
            EXPECT_EQ(overlay().textLine1->text(), c.line1);
            EXPECT_NE(overlay().textLine2->text().find(c.line2Has), std::string::npos) << overlay().textLine2->text();
            EXPECT_TRUE(overlay().closeButton->visible);
        }
        EXPECT_EQ(service.pages(), c.pages);
        EXPECT_EQ(events, c.events);
        // The title stays usable: the overlay's button closes the error and uncovers it.
        main->closeDLCLoadingScreen();
        EXPECT_FALSE(overlay().disp->visible);
        EXPECT_EQ(screen(), 2);
        expectTokenHidden();
    }
}

TEST_F(DLCService, ABuildTooNewIsListedOffAndAModuleFetchedByIdCarriesTheToken) {
    json byId = extension(2, "Beta", true, {"beta.pkg"});
    byId["byId"] = true;
    service.catalogue({{"extensions", {extension(1, "Alpha", true, {"alpha.pkg"}, 206), byId}}});
    service.package("alpha.pkg", "alpha");
    service.package("beta.pkg", "beta");
    startService();
    settle();
    ASSERT_EQ(main->DLCList.size(), 2u);
    // The service sends Alpha as enabled; its build, 206, is what turns it off, while Beta at 205
    // loads.
    EXPECT_FALSE(main->DLCList[0].enabled);
    EXPECT_EQ(main->loadedDLCIds(), std::vector<int>{2});
    auto seen = service.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The list request is seen[0] and the fetch by id is seen[1]. The id travels as text, and both
    // requests carry the same token as their session.
    EXPECT_EQ(seen[1]["fields"]["id"], "2");
    EXPECT_EQ(seen[1]["fields"]["session"], token());
    EXPECT_EQ(seen[0]["fields"]["session"], token());
}

TEST_F(DLCService, TwoFilesLoadInOrderWithOneRunOfProgress) {
    // Each file is held back for 0.2 seconds, so that settle, which pauses 2 ms between frames,
    // gets to see the percentages on the way.
    service.catalogue({{"extensions", {extension(1, "Alpha", true, {"alpha.pkg", "gamma.pkg"})}},
                       {"slow", {{"alpha.pkg", 0.2}, {"gamma.pkg", 0.2}}}});
    service.package("alpha.pkg", "alpha");
    service.package("gamma.pkg", "gamma");
    startService();
    settle();
    EXPECT_EQ(events, (std::vector<std::string>{"load alpha", "load gamma"}));
    // The id stands twice because the recording loader adds one module for each file, under the id
    // of the entry it belongs to.
    EXPECT_EQ(main->loadedDLCIds(), (std::vector<int>{1, 1}));
    // Both files share one run: the first ends at a half, 50%, and the second carries on to 100%.
    // Counted separately, the line would fall back to 0% in the middle. settle notes a value only
    // when it differs from the one before.
    EXPECT_EQ(progress, (std::vector<std::string>{"0%", "50%", "100%"}));
    EXPECT_FALSE(overlay().disp->visible);
}

// A module whose second file fails leaves nothing of the first behind.
TEST_F(DLCService, AFailedSecondFileTakesTheFirstAway) {
    json half = extension(1, "Alpha", true, {"alpha.pkg", "missing.pkg"});
    service.catalogue({{"extensions", {half}}});
    service.package("alpha.pkg", "alpha");
    startService();
    settle();
    // The first file did load, so it has to be taken away again, and removal goes by the entry's
    // id, not by the file.
    EXPECT_EQ(events, (std::vector<std::string>{"load alpha", "remove 1"}));
    EXPECT_TRUE(main->loadedDLCIds().empty());
    EXPECT_EQ(main->dlcError, 6); // the missing file's 404
}

TEST_F(DLCService, AServedPackageLoadsIntoTheGameAndSwitchesOffCleanly) {
    std::ifstream in(std::string(Q2_ROOT_DIR) + "/tests/fixtures/extensions/trade_goods.json", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // An absent fixture would read as empty text and fail further down with a less telling
    // message.
    ASSERT_FALSE(bytes.empty());
    service.package("salt.pkg", bytes);
    service.catalogue({{"extensions", {extension(5, "Salt road goods", true, {"salt.pkg"})}}});
    // Checked beforehand, so that the row found after loading can only have come from the package.
    ASSERT_FALSE(q2::Catalogue::Items.has(300));
    // With true the recording loader is not installed, so events stays empty and the checks look
    // at the game's own tables instead.
    startService("", true);
    settle();
    EXPECT_FALSE(overlay().disp->visible) << overlay().textLine2->text();
    EXPECT_EQ(main->loadedDLCIds(), std::vector<int>{5});
    ASSERT_EQ(q2::GameData::loadedDLC.size(), 1u);
    EXPECT_TRUE(q2::Catalogue::Items.has(300));
    main->removeLoadedDLC(5);
    EXPECT_TRUE(q2::GameData::loadedDLC.empty());
    // Removal must undo the rows the package added as well as drop the module from the list.
    EXPECT_FALSE(q2::Catalogue::Items.has(300));
}

// The real loader under an entry whose package carries another id: a second file that fails
// takes the first file's module out of the one list the game and the queue both read.
TEST_F(DLCService, AnEntryThatFailsHalfwayLeavesNoModuleWhateverItsPackagesId) {
    std::ifstream in(std::string(Q2_ROOT_DIR) + "/tests/fixtures/extensions/trade_goods.json", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    service.package("salt.pkg", bytes);
    // The entry's id is 7 but the package carries 5, as the last check of this test shows. Looking
    // for a module with id 7 would find nothing to remove after the second file fails.
    service.catalogue({{"extensions", {extension(7, "Salt road goods", true, {"salt.pkg", "missing.pkg"})}}});
    startService("", true);
    settle();
    EXPECT_EQ(main->dlcError, 6);
    EXPECT_TRUE(q2::GameData::loadedDLC.empty());
    EXPECT_TRUE(main->loadedDLCIds().empty());
    EXPECT_FALSE(q2::Catalogue::Items.has(300));
    // Asked again, it loads again: nothing says it is still there.
    service.catalogue({{"extensions", {extension(7, "Salt road goods", true, {"salt.pkg"})}}});
    main->requestDLCList();
    settle();
    EXPECT_EQ(main->loadedDLCIds(), std::vector<int>{5});
}

TEST_F(DLCService, NoAddressMeansNoTokenNoRequestAndNoOverlay) {
    // start is called directly here, because startService replaces an empty address with that of
    // the local service.
    settings().address = "";
    start();
    main->setScreen(2);
    // A few frames give a request that should not exist the chance to show itself before the
    // checks.
    h.step(3);
    EXPECT_FALSE(main->ac.has_value());
    EXPECT_EQ(main->dlcError, 1);
    EXPECT_FALSE(overlay().disp->visible);
    EXPECT_FALSE(main->serviceBusy());
    // The store that token() reads must not even have been written.
    EXPECT_FALSE(fs::exists(dir / "service.store"));
}

TEST_F(DLCService, TheTokenIsMadeOnceAndKept) {
    service.catalogue({{"list", ""}});
    startService();
    settle();
    std::string first = token();
    // Holds only if the token consists of lower-case hex digits and nothing else.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    // A shell started again has to find the kept token and use it, not make a new one.
    restart();
    settle();
    EXPECT_EQ(token(), first);
    EXPECT_EQ(*main->ac, first);
}

TEST_F(DLCService, KeepAliveGoesOutOnlyAfterTwoQuietMinutes) {
    double now = 1000;
    // The clock reads a variable of this test, in milliseconds, so the minutes pass without any
    // waiting.
    rt::setClock([&] { return now; });
    service.catalogue({{"list", ""}});
    startService(); // the list request carries the token at 1000
    settle();
    // Counts from the start of the shell, so the expected numbers add up over the steps.
    auto keepAlives = [&] {
        auto p = service.pages();
        return std::count(p.begin(), p.end(), "keepalive.php");
    };
    struct Step {
        double at;
        bool refresh; // a list request, which carries the token too
        long expected;
    } steps[] = {
        {121000, false, 0}, {121001, false, 1}, {121002, false, 1},
        {200000, true, 1},  {320000, false, 1}, {320001, false, 2},
    };
    // The limit is strict. The token went out at 1000, so 121000 is exactly 120000 ms later and
    // sends nothing, while 121001 does. The list request at 200000 starts the count again, which
    // makes 320001 the next moment to send.
    for (const auto& s : steps) {
        now = s.at;
        if (s.refresh) main->requestDLCList();
        // Steps at least one frame, in which a due keep-alive can go out, and then waits for its
        // answer.
        settle();
        EXPECT_EQ(keepAlives(), s.expected) << "at " << s.at;
    }
    // The clock refers to the local variable now, so it has to be put back before the test
    // returns.
    rt::setClock({});
}

TEST_F(DLCService, ListAndQueueStatesShowOnTheOverlayWhileTheTitleIsShown) {
    // The delays hold the list and then the module back for 0.3 seconds each, long enough to look
    // at the overlay in both states.
    service.catalogue({{"extensions", {extension(1, "Alpha", true, {"alpha.pkg"})}},
                       {"slow", {{"getdlclist.php", 0.3}, {"alpha.pkg", 0.3}}}});
    service.package("alpha.pkg", "alpha");
    startService();
    h.step();
    EXPECT_TRUE(overlay().disp->visible);
    EXPECT_EQ(overlay().textLine1->text(), text(6902));
    // The number 2 stands while the list is awaited and is not a failure; an error-free run passes
    // through it.
    EXPECT_EQ(main->dlcError, 2);
    // Ends when the list has arrived or when nothing is under way, so a failed list cannot keep it
    // going for ever. Alpha's file is still being held back at that point, which is when its name
    // shows.
    while (main->DLCList.empty() && main->serviceBusy()) {
        h.step();
        usleep(2000);
    }
    EXPECT_EQ(overlay().textLine1->text(), text(6901) + ": Alpha");
    settle();
    EXPECT_FALSE(overlay().disp->visible);
}

} // namespace
