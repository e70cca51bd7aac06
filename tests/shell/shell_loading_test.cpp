// Loading a saved game: one stage a frame, then the start of the game in the same frame; a
// stage that refuses the bytes ends on the title with a message and touches nothing.

#include "Data/CatalogueLoader.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/core/SeededRandom.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "shell/LoadSaveDialogue.h"
#include "shell_fixture.h"

namespace {

// Drives the loading of saved games through the main object and checks which session calls are
// made, in what order, and on which screen the run ends. A test puts bytes in loadData, then sets
// screen 5, which creates the session, then steps frames so that the stages run. Three tests use a
// session that records its calls, one a session that throws, and the last two the real GameData.
// While a session lives its calls are read from game()->calls; once it has ended they are read
// from gameCalls.
rt::Bytes saveBytes(const rt::Value& record) {
    auto amf = rt::encodeAmf3(record);
    auto packed = rt::zlibCompress(amf.value);
    return packed.value;
}

// A record small enough for stage 0 to accept: an object holding a build and a Time, packed by
// saveBytes as compressed AMF3.
rt::Bytes goodSave() {
    rt::Value save = rt::Value::object("SaveGame");
    save.set("build", 205);
    save.set("Time", 2509568400.0);
    return saveBytes(save);
}

class ShellLoading : public shellfx::ShellRun {
protected:
    int count(const std::vector<std::string>& calls, const std::string& call) {
        return int(std::count(calls.begin(), calls.end(), call));
    }
};

TEST_F(ShellLoading, SevenStagesOnSevenFramesThenTheMapInTheSameFrame) {
    start();
    main->loadData = goodSave();
    main->setScreen(5);
    ASSERT_NE(game(), nullptr);
    EXPECT_TRUE(game()->saved);
    for (int stage = 0; stage < 7; ++stage) {
        h.step();
        ASSERT_NE(game(), nullptr);
        // The seventh step runs stage 6 and the whole start of the game together, so the last call
        // seen after it is "setMode 1" and not "load 6".
        EXPECT_EQ(game()->calls.back(), stage < 6 ? "load " + std::to_string(stage) : "setMode 1");
    }
    EXPECT_EQ(game()->calls,
              (std::vector<std::string>{"create saved", "load 0", "load 1", "load 2", "load 3", "load 4", "load 5",
                                        "load 6", "finishInitialization", "executeDLCOnInit", "setMode 1"}));
    EXPECT_TRUE(game()->record.isObject()) << "stage 0 read the save";
    // The bytes are dropped once the load is done, so that later frames have nothing left to load.
    EXPECT_FALSE(main->loadData);
    h.step(5);
    // Eleven is one creation, seven stages and three start calls; five more frames must not add to
    // it.
    EXPECT_EQ(game()->calls.size(), 11u) << "nothing runs twice";

    main->setScreen(4);
    EXPECT_NE(game(), nullptr) << "screen 4 keeps the game";
    main->setScreen(2);
    EXPECT_EQ(main->GD, nullptr);
    // The session is gone by now, so its removal is looked up in gameCalls instead of
    // game()->calls.
    EXPECT_EQ(count(gameCalls, "remove"), 1);
}

TEST_F(ShellLoading, LoadingDuringAGameTearsThatGameDownFirst) {
    start();
    main->setScreen(4);
    main->loadData = goodSave();
    main->setScreen(5);
    // Only the first game's calls stand here, ending in "remove"; the new session's "create saved"
    // is still in its own list, and no stage has run because no frame was stepped.
    EXPECT_EQ(gameCalls, (std::vector<std::string>{"create new", "executeDLCOnInit", "setMode 9", "remove"}));
    ASSERT_NE(game(), nullptr);
    EXPECT_EQ(game()->calls, (std::vector<std::string>{"create saved"}));
}

TEST_F(ShellLoading, RefusedBytesEndOnTheTitleAndTouchNoStore) {
    rt::Bytes good = goodSave();
    rt::Bytes garbage(300);
    // A fixed pattern keeps the run repeatable: the bytes go 11, 48, 85 and so on, wrapping at
    // 256, so index 7 gives 270 - 256 = 14.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 37 + 11);
    struct Case {
        const char* what;
        rt::Bytes bytes;
        // The stage made to refuse whatever the bytes are, or -1 to let the bytes decide. Stages
        // count from 0, so a refusal at stage 3 means four stages ran.
        int failStage;
        int stagesRun;
    } cases[] = {
        {"truncated", rt::Bytes(good.begin(), good.begin() + good.size() / 2), -1, 1},
        {"garbage", garbage, -1, 1},
        {"no save record", saveBytes(rt::Value(5)), -1, 1},
        {"empty", {}, -1, 1},
        {"a later stage refuses", good, 3, 4},
    };
    for (const auto& c : cases) {
        {
            // The inner block closes both stores before the shell opens the same files. The slot
            // list is written up front because start-up adds an empty one where it is missing,
            // which would change the file and spoil the comparison below.
            rt::LocalStore config("config", dir.string());
            config.set("language", 1);
            config.flush();
            rt::LocalStore saved("savedData", dir.string());
            saved.set("saves", rt::Value::array());
            saved.flush();
        }
        // Taken before start() and compared after stop(), so a write at start-up, during the load
        // or at shutdown would show.
        std::string configBefore = fileBytes("config.store"), savedBefore = fileBytes("savedData.store");
        // All cases share one fixture, so the calls of the case before must be cleared or the
        // counts below would add up.
        gameCalls.clear();
        failStage = c.failStage;
        start();
        main->setScreen(2);
        main->loadData = c.bytes;
        main->setScreen(5);
        // Twelve frames are more than a full load of seven needs, so a refused stage that was
        // tried again would raise the count of stages.
        h.step(12);
        EXPECT_EQ(screen(), 2) << c.what;
        EXPECT_EQ(main->GD, nullptr) << c.what;
        EXPECT_FALSE(main->loadData) << c.what;
        EXPECT_TRUE(shows("This saved game is damaged")) << c.what;
        int stages = 0;
        // rfind with position 0 matches only at the start of the string, so this adds 1 for each
        // call beginning with "load ".
        for (const auto& call : gameCalls) stages += call.rfind("load ", 0) == 0;
        EXPECT_EQ(stages, c.stagesRun) << c.what << ": the refusing stage is never run again";
        EXPECT_EQ(count(gameCalls, "remove"), 1) << c.what;
        EXPECT_EQ(count(gameCalls, "finishInitialization"), 0) << c.what;
        // The shell is shut down before the files are read, so that anything it writes on the way
        // out is compared too.
        stop();
        EXPECT_EQ(fileBytes("config.store"), configBefore) << c.what;
        EXPECT_EQ(fileBytes("savedData.store"), savedBefore) << c.what;
    }
}

} // namespace

namespace {

// A game whose load throws: logged, and the load ends as for refused bytes.
struct ThrowingSession : shellfx::RecordedSession {
    using RecordedSession::RecordedSession;
    bool load(const std::vector<std::uint8_t>&, int stage) override {
        // Recorded before the throw, since the count of "load 0" is how the test knows the stage
        // ran once.
        calls.push_back("load " + std::to_string(stage));
        throw std::runtime_error("the save's towns are upside down");
    }
};

TEST_F(ShellLoading, AStageThatThrowsIsLoggedAndEndsTheLoad) {
    // Built by hand instead of through start(), because the factory has to hand out the throwing
    // session.
    main = std::make_shared<q2::Qavrelin2>(
        [this](const rt::ContainerPtr& node, q2::GameHost&, bool saved, const q2::NewGameChoices&) {
            return std::make_unique<ThrowingSession>(node, saved, -1, gameCalls);
        });
    stage.addChild(main);
    main->loadData = goodSave();
    main->setScreen(5);
    // Five frames leave room for a second try at stage 0, which the count of one below rules out.
    h.step(5);
    EXPECT_EQ(screen(), 2);
    EXPECT_EQ(count(gameCalls, "load 0"), 1);
    EXPECT_NE(fileBytes("qavrelin2.log").find("load stage 0: the save's towns are upside down"), std::string::npos);
    // An exception that got out of guarded() would fail the test here, before the log is read.
    q2::Qavrelin2::guarded("a handler", [] { throw std::logic_error("boom"); });
    EXPECT_NE(fileBytes("qavrelin2.log").find("a handler: boom"), std::string::npos) << "and the program goes on";
}

} // namespace

namespace {

// The real game behind the shell: the bytes a game wrote come back over seven frames into
// the map; the same bytes cut short end on the title and leave no game behind.
TEST_F(ShellLoading, TheGamesOwnSaveLoadsThroughTheShell) {
    // The real game is built from the catalogues, so the test stops here if loading them reports
    // anything.
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    rt::Bytes bytes;
    {
        rt::SeededRandom::setSeed(7);
        // The block destroys the source game before the shell makes its own, as GameData keeps
        // static state such as currentGame.
        q2::GameData source(std::make_shared<rt::Container>(), nullptr);
        // Moves the clock off its starting value of 2509568400, so that 2509572000 after loading
        // can only have come from the save.
        source.Time += 3600;
        bytes = source.generateSave();
    }
    ASSERT_FALSE(bytes.empty());
    main = std::make_shared<q2::Qavrelin2>();
    stage.addChild(main);

    main->loadData = rt::Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2);
    main->setScreen(5);
    h.step(7);
    EXPECT_EQ(screen(), 2);
    EXPECT_EQ(main->GD, nullptr);
    EXPECT_NE(fileBytes("qavrelin2.log").find("load stage 0"), std::string::npos);

    // The same main object is used again, which also shows that a failed load does not block the
    // next one.
    main->loadData = bytes;
    main->setScreen(5);
    h.step(7);
    ASSERT_NE(main->GD, nullptr);
    q2::GameData* g = main->GD->game();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(screen(), 5) << "the game runs inside the loading screen's container";
    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->Time, 2509568400.0 + 3600);
    EXPECT_EQ(g->Towns.size(), 83u);
    ASSERT_FALSE(g->Caravans.empty());
    EXPECT_EQ(g->Caravans[0]->category, 0);
}

} // namespace

namespace {

// A save the load dialogue has checked is not read a second time: the checked game is
// the one that runs, whole before the first frame, and the map shows on that frame.
TEST_F(ShellLoading, ACheckedSaveIsHandedOverNotReadAgain) {
    ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
    rt::Bytes bytes;
    {
        q2::GameData source(std::make_shared<rt::Container>(), nullptr);
        // Two hours on from the start, so the time checked below, 2509575600, tells this game from
        // a fresh one.
        source.Time += 7200;
        bytes = source.generateSave();
    }
    main = std::make_shared<q2::Qavrelin2>();
    stage.addChild(main);
    main->setScreen(2);
    ASSERT_TRUE(q2::saveslots::write(main->savedData(), 1, "checked", 1, bytes).ok);
    auto dialogue = std::make_shared<q2::LoadSaveDialogue>(nullptr, main.get(), false);
    main->currentScreen->addChild(dialogue);
    // Called directly, with no frame stepped, so screen 5 and the finished game must both be there
    // when it returns.
    dialogue->normalAction();
    ASSERT_EQ(screen(), 5);
    ASSERT_NE(main->GD, nullptr);
    q2::GameData* g = main->GD->game();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Time, 2509568400.0 + 7200) << "read whole before any loading frame";
    EXPECT_EQ(q2::GameData::currentGame, g);
    EXPECT_FALSE(q2::GameData::chargers.empty());
    // The game was made before screen 5 existed, so its node must have become the new screen's
    // container, or the map would be drawn elsewhere.
    EXPECT_EQ(g->screenNode, main->currentScreen);
    // One frame is enough here, against seven for a load from bytes, because no stages are left to
    // run.
    h.step();
    EXPECT_EQ(g->mode, 1);
    EXPECT_FALSE(main->loadData);
    EXPECT_EQ(g->mapMode->parent(), main->currentScreen.get());
}

} // namespace
