/*
 * Tests the file layer beneath the stores: writes that go to a temp file first and are then
 * renamed over the target, folder listing, and the block files a LocalStore keeps. The tests work
 * in folders wiped and made anew, so the counts of directory entries hold from run to run.
 * Subclasses of PosixStoreFiles override single steps, to fail them or to record them, and pass
 * the rest to the real file system.
 */
#include "platform/store/FileFolders.h"
#include "platform/store/LocalStore.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using rt::Bytes;

fs::path freshDir() {
    // The folder is named after the running test, so this works only inside a test, and a second
    // call in the same test empties what the first one held.
    const fs::path dir =
        fs::path(Q2_TEST_OUT) / "folders" / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

Bytes readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Fails one step of a write; the rest is the real file system.
struct FailingStep : rt::PosixStoreFiles {
    // The step to fail: "write", "sync" or "rename". While it is empty, nothing fails.
    std::string step;
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        if (step == "write") {
            PosixStoreFiles::write(p, b.first(b.size() / 2)); // a half-written temp file
            return rt::Status::failure("cannot write: No space left on device");
        }
        return PosixStoreFiles::write(p, b);
    }
    rt::Status sync(const std::string& p) override {
        return step == "sync" ? rt::Status::failure("cannot sync: Input/output error") : PosixStoreFiles::sync(p);
    }
    rt::Status rename(const std::string& f, const std::string& t) override {
        return step == "rename" ? rt::Status::failure("cannot rename: Read-only file system")
                                : PosixStoreFiles::rename(f, t);
    }
};

TEST(FileFolders, AFailedWriteLeavesTheOldFileWholeAndNoTempBehind) {
    const fs::path dir = freshDir();
    const fs::path file = dir / "game.q2s";
    // The temporary shared_ptr lives to the end of the full expression, so the reference stays
    // valid for the whole call.
    ASSERT_TRUE(rt::writeFileAtomically(*std::make_shared<rt::PosixStoreFiles>(), file.string(), Bytes{1, 2, 3}));
    for (const char* step : {"write", "sync", "rename"}) {
        SCOPED_TRACE(step);
        FailingStep files;
        files.step = step;
        // The new content differs from the old in both size and bytes, so a file replaced in part
        // would show below.
        rt::Status s = rt::writeFileAtomically(files, file.string(), Bytes(1000, 7));
        EXPECT_FALSE(s.ok);
        EXPECT_NE(s.error.find(": "), std::string::npos) << "the system's reason: " << s.error;
        EXPECT_EQ(readAll(file), (Bytes{1, 2, 3}));
        // One entry means that only game.q2s is there: the temp file is gone, even the one the
        // failing write left with 500 of its 1000 bytes.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    // The longest plain name still has room for the temp file.
    const fs::path longest = dir / std::string(255, 'n');
    // Common file systems take names of at most 255 bytes, so a temp name made by adding to the
    // target's name would be refused here.
    EXPECT_TRUE(rt::writeFileAtomically(*std::make_shared<rt::PosixStoreFiles>(), longest.string(), Bytes{9}));
    EXPECT_EQ(readAll(longest), Bytes{9});
}

TEST(FileFolders, EachWriteHasATempFileOfItsOwn) {
    struct Recording : rt::PosixStoreFiles {
        std::vector<std::string> written;
        rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
            written.push_back(p);
            return PosixStoreFiles::write(p, b);
        }
    } files;
    const fs::path dir = freshDir();
    // The name a.q2s comes twice on purpose: a temp name derived from the target alone would
    // repeat, and the set below would hold two paths instead of three.
    for (const char* name : {"a.q2s", "b.q2s", "a.q2s"})
        ASSERT_TRUE(rt::writeFileAtomically(files, (dir / name).string(), Bytes{1}));
    ASSERT_EQ(files.written.size(), 3u);
    std::set<std::string> temps;
    for (const std::string& p : files.written) {
        // The temp file has to sit beside its target, because a rename replaces a file in one step
        // only within one file system.
        EXPECT_EQ(fs::path(p).parent_path(), dir) << p;
        EXPECT_EQ(fs::path(p).filename().string()[0], '.') << "hidden from the file panel: " << p;
        temps.insert(p);
    }
    EXPECT_EQ(temps.size(), 3u) << "no two writes share a temp file";
    // Three writes went to two names, so just a.q2s and b.q2s remain.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "and none is left";
}

TEST(FileFolders, ListingAndWalkingUp) {
    const fs::path dir = freshDir();
    fs::create_directories(dir / "b-folder");
    fs::create_directories(dir / ".hidden-folder");
    // The stream is a temporary, closed at the end of the statement, so the files are complete
    // before the listing.
    for (const char* name : {"z.q2s", "a.txt", ".hidden.q2s"}) std::ofstream(dir / name).put('x');
    auto listed = rt::listFolder(dir.string());
    ASSERT_TRUE(listed.ok) << listed.error;
    std::vector<std::string> names;
    for (const auto& e : listed.value) names.push_back(e.name + (e.folder ? "/" : ""));
    // Folders come before files, since by name alone a.txt would precede b-folder. Files are
    // sorted, though z.q2s was made first, and entries starting with a dot are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"b-folder/", "a.txt", "z.q2s"}));
    EXPECT_FALSE(rt::listFolder((dir / "missing").string()).ok);

    // A trailing slash does not count as a level, and the root is its own parent, so walking up
    // comes to rest there.
    const struct { std::string dir, up; } ups[] = {{"/a/b", "/a"}, {"/a/b/", "/a"}, {"/a", "/"}, {"/", "/"}};
    for (const auto& u : ups) EXPECT_EQ(rt::parentFolder(u.dir), u.up) << u.dir;
}

TEST(FileFolders, StoreBlocksAreCountedAndRefuseBadKeys) {
    const fs::path dir = freshDir();
    rt::LocalStore store("savedData", dir.string());
    ASSERT_TRUE(store.writeBlock("slot-1", Bytes(100, 1)).ok);
    ASSERT_TRUE(store.writeBlock("slot-2", Bytes(50, 2)).ok);
    EXPECT_EQ(store.blockBytes(), 150u);
    EXPECT_EQ(store.readBlock("slot-2").value, Bytes(50, 2));
    // A key that climbs out of the block folder is refused even where it points at a store file by
    // name.
    EXPECT_FALSE(store.readBlock("../savedData.store").ok);
    EXPECT_FALSE(store.writeBlock("../escape", Bytes{1}).ok);
    // Blocks lie in savedData.blocks, one level down, so "../escape" would have landed right here.
    EXPECT_FALSE(fs::exists(dir / "escape"));
    ASSERT_TRUE(store.removeBlock("slot-1").ok);
    // The total follows removals too: 150 less the 100 bytes of slot-1.
    EXPECT_EQ(store.blockBytes(), 50u);
}

TEST(FileFolders, BlocksNotNamedAreRemovedWithLeftoverTempFiles) {
    const fs::path dir = freshDir();
    rt::LocalStore store("savedData", dir.string());
    for (const char* key : {"slot-1", "slot-2", "slot-3"}) ASSERT_TRUE(store.writeBlock(key, Bytes(10, 1)).ok);
    const fs::path blocks = dir / "savedData.blocks";
    std::ofstream(blocks / ".writing-4242-7.tmp").put('x'); // a write cut off before its rename
    fs::create_directories(blocks / "a-folder");
    // Naming slot-9, which has no block, is no error; the list says what may stay, not what must
    // exist.
    ASSERT_TRUE(store.removeBlocksExcept({"slot-2", "slot-9"}));
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(blocks)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"slot-2", "a-folder"})) << "only files of ours go";
    // One block of 10 bytes is left, so neither the removed blocks nor the stray temp file are in
    // the total.
    EXPECT_EQ(store.blockBytes(), 10u);
    EXPECT_TRUE(rt::LocalStore("other", dir.string()).removeBlocksExcept({})) << "no block folder at all";
}

} // namespace
