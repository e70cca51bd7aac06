// The two stores: what "config" may hold, damaged files, and where a failed flush is told.

#include "shell/LoadSaveDialogue.h"
#include "shell_fixture.h"

namespace {

// Checks what start-up makes of the files it finds and how a failed flush is reported. Most tests
// first write "config" or "savedData" in the test's folder through a LocalStore in an inner block,
// so that it is closed before start() opens the same files. They then look at the main object's
// stores, the language and the messages on screen.
class ShellStores : public shellfx::ShellRun {
protected:
    // Replaces the whole file without going through LocalStore, which is how damage is put in
    // place.
    void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(ShellStores, DamagedStoresStartWithANoticeAndTheBackupsData) {
    {
        rt::LocalStore config("config", dir.string());
        config.set("language", 8);
        config.flush();
        config.flush(); // the first file becomes the backup
    }
    writeFile("config.store", "not a store at all, just noise");
    start();
    EXPECT_EQ(q2::Texts::language, 8) << "the backup's language";
    EXPECT_TRUE(shows(q2::Texts::fetch(9502))) << "told in that language";
    stop();

    writeFile("config.store", "noise");
    // With the backup spoiled as well there is nothing to recover, so the language falls back to
    // English and the key is absent.
    writeFile("config.store.bak", "more noise");
    start();
    EXPECT_EQ(q2::Texts::language, q2::Texts::english);
    EXPECT_TRUE(shows("Your saved data was damaged beyond repair"));
    EXPECT_FALSE(main->config().has("language"));
    EXPECT_TRUE(main->savedData().get("saves").isArray());
}

TEST_F(ShellStores, ConfigHoldsOnlyAKnownLanguageAndTheTutorialMark) {
    {
        rt::LocalStore config("config", dir.string());
        // 77 is no known language and "volume" no known key, so both are dropped at start-up while
        // the tutorial mark stays.
        config.set("language", 77);
        config.set("displayedTutorial", true);
        config.set("volume", 3);
        config.flush();
    }
    start();
    EXPECT_FALSE(main->config().has("language"));
    EXPECT_FALSE(main->config().has("volume"));
    EXPECT_TRUE(main->config().get("displayedTutorial").asBool());
    EXPECT_EQ(q2::Texts::language, q2::Texts::english);
    EXPECT_FALSE(shows("Your saved data")) << "sound stores give no notice";
    // A second store opened on the folder reads what is on disk, not what the main object holds in
    // memory.
    EXPECT_TRUE(rt::LocalStore("savedData", dir.string()).get("saves").isArray()) << "an empty slot list is kept";
}

TEST_F(ShellStores, StartMovesInlineSlotsAndClearsFilesNoSlotNames) {
    {
        rt::LocalStore saved("savedData", dir.string());
        rt::Value list = rt::Value::array();
        // The save's bytes sit inside the list entry itself; start-up must move them to a block of
        // their own.
        list.set(std::size_t(1), shellfx::inlineSlot("from an older build", rt::Value::date(1000), {1, 2, 3}));
        saved.set("saves", list);
        saved.flush();
        saved.writeBlock("slot-999", rt::Bytes(5000, 1)); // a save cut off before its list
    }
    // An ofstream makes no folders, so this has to follow the block write above, which needs
    // savedData.blocks too.
    std::ofstream(dir / "savedData.blocks" / ".writing-77-1.tmp") << "a block write cut off";
    start();
    rt::LocalStore& saved = main->savedData();
    const rt::Value slot = saved.get("saves").elements().at(1);
    EXPECT_FALSE(slot.has("save"));
    EXPECT_EQ(q2::saveslots::bytes(saved, 1).value, (rt::Bytes{1, 2, 3}));
    // Three bytes are the moved save {1, 2, 3}; the 5000 of slot-999 would show here if they had
    // been kept.
    EXPECT_EQ(saved.blockBytes(), 3u) << "only the moved slot's file is left";
    EXPECT_EQ(rt::LocalStore("savedData", dir.string()).get("saves"), saved.get("saves")) << "as on disk";
}

TEST_F(ShellStores, AFailedFlushGoesToTheGameOrElseToAMessage) {
    start();
    main->setScreen(2);
    // The status handler is called by hand, so no real disk error is needed. On the title there is
    // no game to tell, hence the message.
    main->config().onStatus(rt::StoreStatus{false, "disk full"});
    EXPECT_TRUE(shows("Your settings could not be saved"));
    main->setScreen(4);
    ASSERT_NE(game(), nullptr);
    main->savedData().onStatus(rt::StoreStatus{false, "disk full"});
    EXPECT_EQ(game()->calls.back(), "netStatusError");
    main->savedData().onStatus(rt::StoreStatus{true, ""});
    EXPECT_EQ(game()->calls.back(), "netStatusError") << "a good flush is not reported";
    // Counts over the whole list, so one failure must give exactly one report.
    EXPECT_EQ(std::count(game()->calls.begin(), game()->calls.end(), "netStatusError"), 1);
}

} // namespace
