// The save slots: where a save lands, what a delete renumbers, what a failed flush leaves,
// and the dialogue refusing bad bytes before anything is torn down.

#include <set>

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "platform/store/StoreFiles.h"
#include "shell/LoadSaveDialogue.h"
#include "shell_fixture.h"

namespace {

namespace slots = q2::saveslots;
using shellfx::fs::path;

// The real file layer, with one step made to fail from the n-th call on.
struct FailingFiles : rt::PosixStoreFiles {
    std::string failStep;
    int calls = 0;
    // Fails each call of the step named in failStep for as long as it is set; other steps go
    // through. Until a test sets it, no step matches and the store works normally.
    rt::Status fail(const std::string& step) {
        if (step == failStep) return rt::Status::failure("no room left");
        return rt::Status{};
    }
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        auto s = fail("write");
        // A failing step returns before the base class is called, so that call changes nothing on
        // disk.
        return s.ok ? PosixStoreFiles::write(p, b) : s;
    }
    rt::Status sync(const std::string& p) override {
        auto s = fail("sync");
        return s.ok ? PosixStoreFiles::sync(p) : s;
    }
    rt::Status rename(const std::string& f, const std::string& t) override {
        auto s = fail("rename");
        return s.ok ? PosixStoreFiles::rename(f, t) : s;
    }
    rt::Status syncDir(const std::string& d) override {
        auto s = fail("syncDir");
        return s.ok ? PosixStoreFiles::syncDir(d) : s;
    }
};

// The real file layer until the program is cut off after `steps` calls: from then on
// nothing reaches the disk, as when the game is killed (a write cut off leaves half its file).
struct CutFiles : rt::PosixStoreFiles {
    // High enough that nothing is cut until a test lowers it.
    int steps = 1 << 30;
    bool cut = false;
    // Each file call uses up one step. With steps = 2, two calls pass; the third finds 0, sets cut
    // and leaves steps at -1. Later calls take it further down, so -1 marks the first refused call
    // alone.
    bool alive() {
        if (steps-- > 0) return true;
        cut = true;
        return false;
    }
    static rt::Status dead() { return rt::Status::failure("the program was cut off"); }
    // There is no status to return here, so after the cut a file simply seems absent. The question
    // still costs a step.
    bool exists(const std::string& p) override { return alive() && PosixStoreFiles::exists(p); }
    rt::Result<rt::Bytes> read(const std::string& p, std::size_t max) override {
        return alive() ? PosixStoreFiles::read(p, max) : rt::Result<rt::Bytes>::failure(dead().error);
    }
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        if (alive()) return PosixStoreFiles::write(p, b);
        // Relies on alive() having just run: only when the write itself is the first refused call
        // does it leave half its bytes. A write after the cut leaves nothing.
        if (steps == -1) PosixStoreFiles::write(p, b.first(b.size() / 2));
        return dead();
    }
    rt::Status sync(const std::string& p) override { return alive() ? PosixStoreFiles::sync(p) : dead(); }
    rt::Status rename(const std::string& f, const std::string& t) override {
        return alive() ? PosixStoreFiles::rename(f, t) : dead();
    }
    // Each operation has to ask alive() itself; one passed straight to the base class would still
    // change the disk after the cut.
    rt::Status link(const std::string& f, const std::string& t) override {
        return alive() ? PosixStoreFiles::link(f, t) : dead();
    }
    rt::Status syncDir(const std::string& d) override { return alive() ? PosixStoreFiles::syncDir(d) : dead(); }
    rt::Status remove(const std::string& p) override { return alive() ? PosixStoreFiles::remove(p) : dead(); }
    rt::Status makeDirs(const std::string& d) override { return alive() ? PosixStoreFiles::makeDirs(d) : dead(); }
};

// The block files the list names. Holes and records that hold their bytes inline have no file name
// and are skipped. When this equals blockFiles(), no file is orphaned and none is missing.
std::set<std::string> referencedBlocks(const rt::LocalStore& s) {
    std::set<std::string> out;
    for (const auto& record : s.get("saves").elements())
        if (record.isObject() && !record.getString("file").empty()) out.insert(record.getString("file"));
    return out;
}

// A row without a slot number becomes -1, which sets it apart from the autosave's 0.
std::vector<int> numbers(const std::vector<slots::Row>& rows) {
    std::vector<int> out;
    for (const auto& r : rows) out.push_back(r.slot ? *r.slot : -1);
    return out;
}

// Works in a directory named after the running test and emptied in the constructor, so neither
// another test nor an earlier run leaves saves behind.
class SlotStore : public ::testing::Test {
protected:
    path dir = path(Q2_TEST_OUT) / "slots" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SlotStore() {
        std::error_code ec;
        shellfx::fs::remove_all(dir, ec);
        shellfx::fs::create_directories(dir);
    }
    std::set<std::string> blockFiles() const {
        std::set<std::string> out;
        std::error_code ec;
        // The error_code overloads do not throw. With no blocks directory yet, the loop ends at
        // once and the set is empty.
        for (shellfx::fs::directory_iterator it(dir / "savedData.blocks", ec), end; !ec && it != end; it.increment(ec))
            out.insert(it->path().filename().string());
        return out;
    }
    // Each call builds a new store over the same directory; the tests use a second one to see what
    // reached the disk and not what the first holds in memory.
    rt::LocalStore open(std::shared_ptr<rt::StoreFiles> files = nullptr) {
        return rt::LocalStore("savedData", dir.string(), std::move(files));
    }
    // Writes manual or auto saves at times 1, 2, ... in order.
    static void fill(rt::LocalStore& s, const std::vector<int>& slotNumbers) {
        // Time goes up by one per entry and rows are listed newest first, so {0, 1, 2} shows as 2,
        // 1, 0. A failed ASSERT in here leaves fill, not the test that called it.
        double t = 1;
        for (int n : slotNumbers) {
            if (n == 0) {
                ASSERT_TRUE(slots::writeAutoSave(s, {1, 2}, t++).ok);
            } else {
                // The slot's number is also its single byte of content.
                ASSERT_TRUE(slots::write(s, n, "s" + std::to_string(n), t++, {std::uint8_t(n)}).ok);
            }
        }
    }
};

TEST_F(SlotStore, WhereSavesLandAndHowDeletesRenumber) {
    struct Case {
        const char* what;
        std::vector<int> before;
        std::function<void(rt::LocalStore&)> act;
        std::vector<int> loadRows; // slot numbers, newest first
    };
    // In the third case 3 and 4 move down to 2 and 3 when 2 goes, which gives 3, 2, 1, 0.
    const std::vector<Case> cases = {
        {"fresh: first save in 1", {}, [](auto& s) { slots::write(s, slots::newSlotNumber(s), "a", 10, {1}); }, {1}},
        {"only an autosave: next save in 1",
         {0},
         [](auto& s) { slots::write(s, slots::newSlotNumber(s), "a", 10, {1}); },
         {1, 0}},
        {"deleting manual 2 of 0-4 renumbers, order kept",
         {0, 1, 2, 3, 4},
         [](auto& s) { slots::remove(s, 2); },
         {3, 2, 1, 0}},
        {"deleting the autosave leaves a hole; a save appends",
         {0, 1, 2},
         [](auto& s) {
             // Unlike a manual delete, this leaves 1 and 2 where they are, so the new save gets 3.
             slots::remove(s, 0);
             slots::write(s, slots::newSlotNumber(s), "a", 10, {1});
         },
         {3, 2, 1}},
        {"the next autosave fills the hole",
         {0, 1},
         [](auto& s) {
             // Slot 1 was written at time 2 and the new autosave at 10, so 0 is now listed first.
             slots::remove(s, 0);
             slots::writeAutoSave(s, {1}, 10);
         },
         {0, 1}},
        {"an overwrite keeps its number and goes on top",
         {1, 2, 3},
         [](auto& s) { slots::write(s, 1, "x", 10, {9}); },
         {1, 3, 2}},
        {"one name twice makes two slots",
         {},
         [](auto& s) {
             slots::write(s, slots::newSlotNumber(s), "same", 10, {1});
             slots::write(s, slots::newSlotNumber(s), "same", 11, {1});
         },
         {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The fixture empties the directory once per test, so each further case has to do it
        // again.
        shellfx::fs::remove_all(dir, ec);
        shellfx::fs::create_directories(dir);
        {
            // This store is gone at the end of the block, before the last check opens its own.
            auto s = open();
            s.set("saves", rt::Value::array());
            fill(s, c.before);
            c.act(s);
            EXPECT_EQ(numbers(slots::rows(s, false)), c.loadRows);
        }
        EXPECT_EQ(numbers(slots::rows(open(), false)), c.loadRows) << "as read back from disk";
    }
}

TEST_F(SlotStore, RowsSkipHolesAndSaveModeHidesTheAutosave) {
    auto s = open();
    s.set("saves", rt::Value::array());
    fill(s, {0, 1, 3});
    // Slot 2 is a hole and gets no row. Save mode drops the autosave and puts a row without a
    // number on top, for a new save.
    EXPECT_EQ(numbers(slots::rows(s, true)), (std::vector<int>{-1, 3, 1}));
    // The autosave was written first, so it is the last row; its caption is a text in brackets,
    // not a stored name.
    EXPECT_EQ(slots::rows(s, false).back().name, "[" + q2::Texts::fetch(1445) + "]");
    ASSERT_TRUE(slots::write(s, 4, "", 20, {1}).ok);
    EXPECT_EQ(slots::rows(s, false).front().name, "") << "an empty name is kept";
    // One past the highest slot, 4; the hole at 2 is not filled.
    EXPECT_EQ(slots::newSlotNumber(s), 5);
    EXPECT_FALSE(slots::writeAutoSave(s, {}, 30).ok) << "a game that could not be written stores nothing";
    // The autosave, 1, 3 and 4: the refused autosave neither replaced the old one nor added a row.
    EXPECT_EQ(slots::rows(s, false).size(), 4u);
}

TEST_F(SlotStore, EachSlotKeepsItsBytesInAFileOfItsOwn) {
    auto s = open();
    s.set("saves", rt::Value::array());
    // An older store holds the bytes inside the record; it still loads and can be deleted.
    rt::Value list = rt::Value::array();
    // The index in the list is the slot number, so this is slot 1 and index 0 stays a hole.
    list.set(std::size_t(1), shellfx::inlineSlot("old", rt::Value::date(1), {4, 5, 6}));
    s.set("saves", list);
    ASSERT_TRUE(s.flush().ok);
    EXPECT_EQ(slots::bytes(s, 1).value, (rt::Bytes{4, 5, 6}));
    ASSERT_TRUE(slots::write(s, 2, "a", 2, {1}).ok);
    // Slots 2 and 3 carry the same time, so a file name made from the time alone would let one
    // overwrite the other.
    ASSERT_TRUE(slots::write(s, 3, "b", 2, {2}).ok) << "two saves in one millisecond";
    // Three slots but two files, since slot 1 still holds its bytes inline.
    EXPECT_EQ(blockFiles().size(), 2u);
    ASSERT_TRUE(slots::write(s, 2, "a again", 3, {3}).ok);
    EXPECT_EQ(blockFiles(), referencedBlocks(s)) << "an overwrite drops the old file";
    auto reopened = open();
    EXPECT_EQ(slots::bytes(reopened, 2).value, (rt::Bytes{3}));
    EXPECT_EQ(slots::bytes(reopened, 3).value, (rt::Bytes{2}));
    ASSERT_TRUE(slots::remove(s, 1).ok);
    // The first delete took the inline slot and moved 2 and 3 down to 1 and 2. This one therefore
    // takes the former slot 2, and the bytes {2} of the former slot 3 end up in slot 1.
    ASSERT_TRUE(slots::remove(s, 1).ok);
    EXPECT_EQ(blockFiles(), referencedBlocks(s)) << "a delete drops its file";
    auto after = open();
    EXPECT_EQ(slots::bytes(after, 1).value, (rt::Bytes{2}));
    EXPECT_FALSE(slots::bytes(s, 5).ok);
}

TEST(SaveNames, DefaultNamesAndTwoDigits) {
    const std::tm t = shellfx::march9th2031();
    EXPECT_EQ(slots::defaultName(t), "2031-03-09 09:05");
    // The file form has a hyphen in the time, because Windows does not allow a colon in a file
    // name.
    EXPECT_EQ(slots::defaultName(t, true), "2031-03-09 09-05.q2s");
    // Keeps the last two digits: 123 becomes "23".
    EXPECT_EQ(q2::LoadSaveDialogue::twoChars(123), "23");
    EXPECT_EQ(q2::LoadSaveDialogue::twoChars(12), "12");
}

TEST_F(SlotStore, AFailedFlushLeavesTheListAsOnDisk) {
    for (const char* step : {"write", "sync", "rename", "syncDir"}) {
        for (bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(step) + (deleting ? " after a delete" : " after a save"));
            std::error_code ec;
            shellfx::fs::remove_all(dir, ec);
            shellfx::fs::create_directories(dir);
            auto files = std::make_shared<FailingFiles>();
            auto s = open(files);
            s.set("saves", rt::Value::array());
            fill(s, {0, 1, 2});
            // Set after fill, so the three saves are on disk before anything fails.
            files->failStep = step;
            bool told = false;
            s.onStatus = [&](const rt::StoreStatus& st) { told = !st.ok; };
            auto status = deleting ? slots::remove(s, 1) : slots::write(s, 3, "new", 10, {7});
            EXPECT_FALSE(status.ok);
            EXPECT_TRUE(told) << "the store's listener shows the message";
            auto shown = numbers(slots::rows(s, false));
            // The second list is read through the normal file layer. If memory kept the failed
            // change, the player would see a list that is different at the next start.
            EXPECT_EQ(shown, numbers(slots::rows(open(), false)));
            EXPECT_EQ(blockFiles(), referencedBlocks(open())) << "no slot file is lost or left behind";
            for (int n : shown) EXPECT_TRUE(slots::bytes(s, n).ok) << "slot " << n << " still reads";
            // Past the rename the new file is in place, so the change stands.
            if (std::string(step) != "syncDir") {
                // The list from fill, for a save and a delete alike. For syncDir no fixed list is
                // expected, just that memory and disk agree.
                EXPECT_EQ(shown, (std::vector<int>{2, 1, 0}));
            }
        }
    }
}

TEST_F(SlotStore, ASaveCutOffAtAnyStepLeavesNoUnnamedFileAfterTheNextStart) {
    const struct {
        const char* what;
        std::function<void(rt::LocalStore&)> act;
    } cases[] = {
        {"a new save",
         [](auto& s) {
             slots::write(s, slots::newSlotNumber(s), "new", 10, {7, 7});
         }},
        {"an overwrite",
         [](auto& s) {
             slots::write(s, 1, "again", 10, {8, 8});
         }},
        {"an autosave",
         [](auto& s) {
             slots::writeAutoSave(s, {9, 9}, 10);
         }},
        {"a delete", [](auto& s) { slots::remove(s, 1); }},
    };
    for (const auto& c : cases) {
        bool finished = false;
        // Cuts after 0, 1, 2 and more calls until the action runs through. Each point is tried
        // without knowing how many calls an action takes, and the uncut run is checked as well.
        for (int steps = 0; !finished; ++steps) {
            SCOPED_TRACE(std::string(c.what) + " cut off after " + std::to_string(steps) + " steps");
            std::error_code ec;
            shellfx::fs::remove_all(dir, ec);
            shellfx::fs::create_directories(dir);
            {
                // Set up through the normal file layer, so these saves cannot be cut.
                auto s = open();
                s.set("saves", rt::Value::array());
                fill(s, {0, 1, 2});
            }
            auto files = std::make_shared<CutFiles>();
            {
                auto s = open(files);
                // Lowered after the store is open, so the count starts with the action and not
                // with the calls made while opening.
                files->steps = steps;
                c.act(s);
            }
            // Stays false if any file call was refused, even when the action itself reported
            // nothing.
            finished = !files->cut;
            auto next = open();
            // A cut save can leave a block file that the list does not name; the comparison below
            // counts on tidy to have dropped it.
            slots::tidy(next);
            EXPECT_EQ(blockFiles(), referencedBlocks(next));
            const auto shown = numbers(slots::rows(next, false));
            // Three slots were there and the delete may take one; the others must all survive.
            EXPECT_GE(shown.size(), 2u);
            for (int n : shown) EXPECT_TRUE(slots::bytes(next, n).ok) << "slot " << n << " still reads";
        }
    }
}

TEST_F(SlotStore, TidyingMovesInlineSlotsIntoFilesOfTheirOwn) {
    {
        auto s = open();
        rt::Value list = rt::Value::array();
        // Index 2 is left out, so tidying also meets a hole. With equal times, neither file names
        // nor row order can lean on the time.
        for (std::size_t i : {0u, 1u, 3u}) // one time for all, one of them written as a number
            list.set(i, shellfx::inlineSlot("old " + std::to_string(i), i == 3 ? rt::Value(5.0) : rt::Value::date(5),
                                            {std::uint8_t(i), 9}));
        s.set("saves", list);
        ASSERT_TRUE(s.flush().ok);
    }
    auto s = open();
    // Taken before tidying, to compare number, name, time and order with what a reopened store
    // shows.
    const auto before = slots::rows(s, false);
    slots::tidy(s);
    EXPECT_EQ(blockFiles().size(), 3u);
    EXPECT_EQ(blockFiles(), referencedBlocks(s));
    auto reopened = open();
    for (const auto& record : reopened.get("saves").elements())
        EXPECT_FALSE(record.isObject() && record.has("save")) << "no bytes are left in the list";
    const auto after = slots::rows(reopened, false);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].slot, before[i].slot);
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].time, before[i].time);
        // The first byte is the slot number, so contents swapped between slots would show.
        EXPECT_EQ(slots::bytes(reopened, *after[i].slot).value, (rt::Bytes{std::uint8_t(*after[i].slot), 9}));
    }
}

TEST_F(SlotStore, AStoreTakenFromItsBackupIsNotTidied) {
    {
        auto s = open();
        s.set("saves", rt::Value::array());
        fill(s, {1, 2});
    }
    // Replaces the main file with text that is no store, which makes the next open turn to the
    // backup.
    std::ofstream(dir / "savedData.store", std::ios::trunc) << "damaged";
    // The backup does not name this file either, so by the usual rule tidy would drop it.
    std::ofstream(dir / "savedData.blocks" / "slot-77") << "a save only the damaged list named";
    auto s = open();
    // Without this the test could pass on a store that was never read from its backup.
    ASSERT_EQ(s.origin(), rt::StoreOrigin::Backup);
    // A backup can be older than the list that was lost, so a file it does not name may still be
    // someone's save. Tidy has to leave such files alone.
    slots::tidy(s);
    EXPECT_TRUE(blockFiles().count("slot-77"));
}

// --- the dialogue in the shell ---------------------------------------------------------------------

class SaveDialogue : public shellfx::ShellRun {
protected:
    // Clicks 10 pixels in from the object's top left corner, converted to stage coordinates, so
    // the object must be larger than that.
    void clickOn(rt::DisplayObject& o) {
        rt::Point p = o.localToGlobal({10, 10});
        h.click(p.x, p.y);
    }
    // The dialogue is added to main because clicks and pictures go through the stage. The title
    // passes no game, as there is none to save.
    std::shared_ptr<q2::LoadSaveDialogue> dialogue(q2::GameData* game, bool save) {
        auto d = std::make_shared<q2::LoadSaveDialogue>(game, main.get(), save);
        main->addChild(d);
        return d;
    }
    static const rt::Bytes& realSave(q2::GameHost& host) {
        // Built on the first call and kept for the rest of the run; a later call gets the same
        // bytes, whatever host it passes. The catalogue is loaded before the game is made from it.
        static rt::Bytes bytes = [&] {
            EXPECT_TRUE(q2::CatalogueLoader::reload().empty());
            q2::GameData world(nullptr, &host);
            return world.generateSave();
        }();
        return bytes;
    }
};

TEST_F(SaveDialogue, BadBytesAreRefusedBeforeAnythingIsTornDown) {
    start();
    main->setScreen(2);
    rt::Bytes good = realSave(*main);
    ASSERT_FALSE(good.empty());
    rt::Bytes flipped = good;
    // Changes one bit in the middle and keeps the length, so neither the size nor the start of the
    // data gives it away.
    flipped[flipped.size() / 2] ^= 0x40;
    rt::Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    const std::string text = "not a save at all";
    struct Case {
        const char* what;
        rt::Bytes bytes;
    } cases[] = {{"empty", {}},
                 {"text", rt::Bytes(text.begin(), text.end())},
                 {"truncated", truncated},
                 {"a flipped byte", flipped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // checkSave returns a message, and an empty one means the bytes are accepted.
        EXPECT_FALSE(q2::checkSave(c.bytes, *main).empty());
        // slots::write stores even the empty bytes, unlike writeAutoSave, so refusing them is up
        // to the dialogue.
        ASSERT_TRUE(slots::write(main->savedData(), 1, c.what, 5, c.bytes).ok);
        auto d = dialogue(nullptr, false);
        d->normalAction();
        EXPECT_EQ(screen(), 2) << "the title stays";
        EXPECT_FALSE(main->loadData);
        EXPECT_FALSE(d->overBlack->visible) << "the dialogue stays usable";
        d->remove();
    }
    // The counterpart to the cases above: a dialogue that refused everything would pass those.
    EXPECT_TRUE(q2::checkSave(good, *main).empty());
    ASSERT_TRUE(slots::write(main->savedData(), 1, "good", 5, good).ok);
    auto d = dialogue(nullptr, false);
    d->normalAction();
    EXPECT_EQ(screen(), 5);
    ASSERT_TRUE(main->loadData);
    // The shell is handed the slot's bytes unchanged.
    EXPECT_EQ(*main->loadData, good);
}

TEST_F(SaveDialogue, DeleteAsksWithTheNameThenRebuilds) {
    start();
    main->setScreen(2);
    auto& s = main->savedData();
    slots::write(s, 1, "older", 1, {1});
    slots::write(s, 2, "newer", 2, {2});
    auto d = dialogue(nullptr, false);
    // Takes a row, not a slot number: row 0 is "newer" in slot 2, row 1 is "older" in slot 1.
    d->clickOnSlot(1);
    d->deleteAction();
    ASSERT_TRUE(d->confirmDialogue->visible);
    EXPECT_NE(d->confirmDialogue->text->text().find("\"older\""), std::string::npos);
    h.renderNow();
    h.save(shellfx::outPath("slots-delete-question.png"));
    // deleteAction only asks; the slot goes when the question is approved.
    clickOn(*d->confirmDialogue->approveButton);
    ASSERT_EQ(d->slots.size(), 1u);
    EXPECT_EQ(d->slots[0].name, "newer");
    // It was slot 2 and moved down when slot 1 went.
    EXPECT_EQ(*d->slots[0].slot, 1);
    // Row 1 no longer exists, so the selection has to return to a row that does.
    EXPECT_EQ(d->selectedSlot, 0);
    h.renderNow();
    h.save(shellfx::outPath("slots-load-rows.png"));
}

TEST_F(SaveDialogue, APressOnARowPicksIt) {
    start();
    main->setScreen(2);
    for (int i = 1; i <= 3; ++i) slots::write(main->savedData(), i, "journey " + std::to_string(i), i, {1});
    auto d = dialogue(nullptr, false);
    ASSERT_EQ(d->slots.size(), 3u);
    // Row 0 comes last, so each press has to change the selection made by the one before it.
    for (int row : {1, 2, 0}) {
        // A little right of and below the caption's top left corner: on the row's bar.
        const rt::Point at = findText(*d, d->slots[std::size_t(row)].name)->localToGlobal({40, 8});
        stage.pointerDown(at.x, at.y);
        stage.pointerUp(at.x, at.y);
        EXPECT_EQ(d->selectedSlot, row);
        if (row == 1) {
            h.renderNow();
            h.save(shellfx::outPath("slots-load-second-row.png"));
        }
    }
}

TEST_F(SaveDialogue, ALongListScrolls) {
    start();
    main->setScreen(2);
    for (int i = 1; i <= 14; ++i) slots::write(main->savedData(), i, "journey " + std::to_string(i), i, {1});
    auto d = dialogue(nullptr, false);
    ASSERT_EQ(d->slots.size(), 14u);
    EXPECT_EQ(d->slots.back().name, "journey 1");
    h.renderNow();
    h.save(shellfx::outPath("slots-load-scrolling.png"));
    EXPECT_TRUE(shows("journey 14"));
    // Ten rows fit; the wheel brings the oldest into view.
    auto rowTop = [&](const std::string& name) {
        // A std::function, so that the search can call itself for child containers. NAN means not
        // found, since any number could be a real position.
        std::function<double(rt::DisplayObject&)> find = [&](rt::DisplayObject& o) -> double {
            if (auto* t = dynamic_cast<rt::TextField*>(&o); t && t->text() == name)
                return t->localToGlobal({0, 0}).y - d->y;
            if (auto* c = dynamic_cast<rt::Container*>(&o))
                for (auto& ch : c->children())
                    if (double y = find(*ch); !std::isnan(y)) return y;
            return NAN;
        };
        return find(*d);
    };
    // The rows start at 50 and are 20 high, so ten of them end at 250. Unscrolled, the fourteenth
    // would start near 50 + 13 * 20 = 310.
    const double listBottom = 50 + 10 * 20;
    EXPECT_GT(rowTop("journey 1"), listBottom) << "below the visible rows at first";
    rt::Point p = d->localToGlobal({100, 100});
    // A negative turn moves on to the older saves; with ten of fourteen rows in view, four are
    // left to scroll to.
    h.wheel(p.x, p.y, -20);
    EXPECT_LT(rowTop("journey 1"), listBottom);
    EXPECT_LT(rowTop("journey 14"), 50) << "the newest scrolled out above";
    h.step();
    h.renderNow();
    h.save(shellfx::outPath("slots-load-scrolled.png"));
}

TEST_F(SaveDialogue, SavingNamesTheSlotAndWritesTheGame) {
    start();
    main->setScreen(2);
    q2::GameData world(nullptr, main.get());
    auto realClock = slots::localNow;
    // localNow is a replaceable function shared by the whole program. A fixed time makes the
    // suggested name predictable, and the real clock is put back at the end.
    slots::localNow = shellfx::march9th2031;
    auto d = dialogue(&world, true);
    // In save mode this opens the naming box with a suggested name; nothing is written until
    // doSave.
    d->normalAction();
    EXPECT_TRUE(d->nameWriter->visible);
    EXPECT_EQ(d->nameField->text(), "2031-03-09 09:05");
    h.renderNow();
    h.save(shellfx::outPath("slots-naming-box.png"));
    d->doSave();
    EXPECT_FALSE(d->visible);
    auto rows = slots::rows(main->savedData(), false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0].slot, 1);
    EXPECT_EQ(rows[0].name, "2031-03-09 09:05");
    auto written = slots::bytes(main->savedData(), 1);
    ASSERT_TRUE(written.ok) << written.error;
    // The stored bytes pass the same check that loading applies.
    EXPECT_TRUE(q2::checkSave(written.value, *main).empty());
    slots::localNow = realClock;
}

} // namespace
