/*
 * Tests how a LocalStore keeps its data on disk through failing steps, damaged files and contents
 * it refuses. The central tests lay files of known generations in a clean folder, open a store
 * over them, flush or damage, then open again to see which generation comes back. storeFileOf and
 * generationIn write and read those generations through real stores, while FailingFiles stands
 * between a store and the disk and makes chosen calls fail. Further helpers build store files by
 * hand and measure one opening in a child process.
 */
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "platform/serial_print.h"
#include "platform/store/LocalStore.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef Q2_TEST_OUT
// Used only when the build names no output folder.
#define Q2_TEST_OUT "/tmp"
#endif

namespace {

namespace fs = std::filesystem;
using rt::Bytes;
using rt::LocalStore;
using rt::StoreOrigin;
using rt::Value;

// A clean folder, apart for each test: the tests run side by side.
std::string freshDir(const std::string& name) {
    const fs::path dir =
        fs::path(Q2_TEST_OUT) / "stores" / testing::UnitTest::GetInstance()->current_test_info()->name() / name;
    // The folder is removed but not made again: a flush makes its own folders, and tests that
    // write files directly must create them first. Reusing a name within a test wipes what was
    // there.
    fs::remove_all(dir);
    return dir.string();
}

Bytes readAll(const std::string& path) {
    // A file that cannot be opened reads as empty bytes, so callers that need it to exist check
    // the size or the content.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The real file steps, with chosen calls of chosen steps made to fail.
struct Fault {
    // Must match the name the FailingFiles override passes to fails(), such as "rename" or
    // "syncDir".
    const char* step;
    // Both ends are included. {"write"} fails the first write, {"write", 2, 2} the second alone,
    // and {"rename", 1, 9} the first nine.
    int from = 1, to = 1; // its failing calls, counted from 1
};

// Counts the calls of each step by name and fails those that a Fault covers; the others reach the
// real file system. Faults can be changed between calls, so a store can open undisturbed and then
// flush under faults.
struct FailingFiles : rt::PosixStoreFiles {
    std::vector<Fault> faults;
    bool partialWrites = false; // a failing write leaves half the file behind
    std::map<std::string, int> calls;

    // Counts the call whether or not a fault names the step, so the numbers in a Fault run from
    // the last time calls was cleared. A step not yet seen starts at 0, which makes its first call
    // number 1.
    bool fails(const char* name) {
        const int n = ++calls[name];
        for (const Fault& f : faults)
            if (f.step == std::string(name) && n >= f.from && n <= f.to) return true;
        return false;
    }
    static rt::Status injected(const char* name) {
        return rt::Status::failure(std::string("injected ") + name + " failure");
    }
    // There is no error to return here, so an injected failure looks like a missing file.
    bool exists(const std::string& p) override { return !fails("exists") && PosixStoreFiles::exists(p); }
    rt::Result<Bytes> read(const std::string& p, std::size_t max) override {
        if (fails("read")) return rt::Result<Bytes>::failure("injected read failure");
        return PosixStoreFiles::read(p, max);
    }
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        if (!fails("write")) return PosixStoreFiles::write(p, b);
        // Goes straight to the base class, so the half write is not counted as a further call. Its
        // own result is dropped because the step is reported as failed anyway.
        if (partialWrites) PosixStoreFiles::write(p, b.first(b.size() / 2));
        return injected("write");
    }
    rt::Status sync(const std::string& p) override {
        return fails("sync") ? injected("sync") : PosixStoreFiles::sync(p);
    }
    rt::Status rename(const std::string& a, const std::string& b) override {
        return fails("rename") ? injected("rename") : PosixStoreFiles::rename(a, b);
    }
    rt::Status link(const std::string& a, const std::string& b) override {
        return fails("link") ? injected("link") : PosixStoreFiles::link(a, b);
    }
    rt::Status syncDir(const std::string& d) override {
        return fails("syncDir") ? injected("syncDir") : PosixStoreFiles::syncDir(d);
    }
    rt::Status remove(const std::string& p) override {
        return fails("remove") ? injected("remove") : PosixStoreFiles::remove(p);
    }
    rt::Status makeDirs(const std::string& d) override {
        return fails("makeDirs") ? injected("makeDirs") : PosixStoreFiles::makeDirs(d);
    }
};

// Makes saves that differ by generation in time, bytes and slot. Generation 4 goes to index 1 (4 %
// 3) of an empty array, with 1000 bytes of value 4.
Value slots(int generation) {
    Value saves = Value::array();
    Value slot = Value::object();
    slot.set("name", "Autosave");
    slot.set("time", 2509568400.0 + generation);
    slot.set("save", Value::byteArray(Bytes(1000, std::uint8_t(generation))));
    saves.set(std::size_t(generation % 3), slot);
    return saves;
}

TEST(LocalStore, KeepsItsDataAcrossOpenings) {
    for (bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "compressed" : "plain");
        // The nested folders do not exist yet, so the first flush has to make them.
        const std::string dir = freshDir(compress ? "roundtrip-z" : "roundtrip-plain") + "/nested/folder";
        Value expected;
        {
            LocalStore s("savedData", dir);
            EXPECT_EQ(s.origin(), StoreOrigin::Fresh);
            EXPECT_TRUE(s.openStatus().ok);
            EXPECT_TRUE(s.data().isObject());
            s.compress = compress;
            s.set("saves", slots(4));
            s.set("language", 3);
            // A flush reports through the callback as well as its return value, and must do so
            // exactly once.
            int heard = 0;
            s.onStatus = [&](const rt::StoreStatus& st) {
                ++heard;
                EXPECT_TRUE(st.ok) << st.message;
            };
            const rt::StoreStatus st = s.flush();
            ASSERT_TRUE(st.ok) << st.message;
            EXPECT_EQ(heard, 1);
            expected = s.data();
            // Byte 5 of the header follows the four magic bytes and the version; storeFile below
            // writes the same layout.
            EXPECT_EQ(readAll(s.path())[5], compress ? 1 : 0); // the packed flag
        }
        LocalStore again("savedData", dir);
        EXPECT_EQ(again.origin(), StoreOrigin::Main);
        EXPECT_TRUE(again.openStatus().ok);
        EXPECT_EQ(again.data(), expected);
        EXPECT_FALSE(fs::exists(again.path() + ".tmp"));
        LocalStore other("config", dir); // stores of one folder are apart
        EXPECT_EQ(other.origin(), StoreOrigin::Fresh);
    }
}

// Ways a file can be found spoilt on disk.
Bytes flipPayloadByte(Bytes b) {
    // The payload ends the file, so the third byte from the end lies in it and the header stays
    // intact. The checksum has to tell this damage.
    b[b.size() - 3] ^= 0x10;
    return b;
}
Bytes cutShort(Bytes b) {
    b.resize(b.size() / 2);
    return b;
}
Bytes wrongMagic(Bytes b) {
    b[0] = 'X';
    return b;
}
Bytes newerFormat(Bytes b) {
    // Byte 4 is the format version, which storeFile sets to 1.
    b[4] = 9;
    return b;
}
// An existing file of no length, which must count as damaged rather than as a store never written.
Bytes emptied(Bytes) { return {}; }

// Store files of known generations, and a way to tell which one a file holds.
Value generation(int g) {
    // The number sits at the top level so that generationIn can tell files apart without comparing
    // the saves.
    Value data = Value::object();
    data.set("generation", g);
    data.set("saves", slots(g));
    return data;
}

Bytes storeFileOf(int g) {
    // Wiped on each call, so the flush is always the first in its folder and its main file holds
    // generation g.
    const std::string dir = freshDir("generations");
    LocalStore s("savedData", dir);
    s.data() = generation(g);
    EXPECT_TRUE(s.flush().ok);
    return readAll(s.path());
}

// The generation a file holds: 0 when there is none, -1 when it does not open.
int generationIn(const std::string& path) {
    if (!fs::exists(path)) return 0;
    // The file is probed as a copy in a folder without a backup. Beside its own backup, a damaged
    // file would open from that one and look good; here, whatever does not open as the main file
    // gives -1. The file under test is not touched.
    const std::string dir = freshDir("probe");
    fs::create_directories(dir);
    fs::copy_file(path, dir + "/probe.store");
    LocalStore probe("probe", dir);
    if (probe.origin() != StoreOrigin::Main) return -1;
    return int(probe.get("generation").asInt());
}

// What lies on disk before a store opens. A main file holds generation 2, a backup generation 1.
enum class Start { Fresh, Main, MainAndBackup, DamagedMainAndBackup, OnlyBackup };

void lay(Start start, const std::string& dir) {
    fs::create_directories(dir);
    const std::string path = dir + "/savedData.store";
    if (start == Start::Main || start == Start::MainAndBackup) writeAll(path, storeFileOf(2));
    if (start == Start::DamagedMainAndBackup) writeAll(path, flipPayloadByte(storeFileOf(2)));
    // Holds for the three starts with a backup, including the one whose main file is damaged.
    if (start != Start::Fresh && start != Start::Main) writeAll(path + ".bak", storeFileOf(1));
}

// On disk before the flush: backup generation 1, main generation 2; the flush writes 3.
struct FlushCase {
    const char* what;
    Start start;
    // In force during the flush only; the opening before it and the checks after it run on real
    // steps.
    std::vector<Fault> faults;
    bool ok;
    int main, backup; // what the files hold afterwards (0 none, -1 damaged)
    bool partialWrites = false;
    // True only where the temp file cannot be removed after a failed write.
    bool tmpLeft = false;
};

// Each case lays the starting files, opens a store, flushes generation 3 under faults, and then
// reads both files independently of that store. A last flush without faults must bring generation
// 3 to disk, whatever the failed one left.
TEST(LocalStore, AFlushNeverLeavesFewerGoodCopiesThanItFound) {
    // The call numbers follow the order of a flush. The new file is the first write, and a backup
    // copied for want of hard links is the second. With a good main file, rename 1 puts the backup
    // in place and rename 2 moves the new file in, so failing rename 2 leaves generation 2 in
    // both. With a damaged or absent main file there is nothing to back up, and the first rename
    // is already the new file's.
    const FlushCase cases[] = {
        {"all steps work", Start::MainAndBackup, {}, true, 3, 2},
        {"folder cannot be made", Start::MainAndBackup, {{"makeDirs"}}, false, 2, 1},
        {"write fails", Start::MainAndBackup, {{"write"}}, false, 2, 1},
        {"write leaves half a file", Start::MainAndBackup, {{"write"}}, false, 2, 1, true},
        {"half a file that cannot be removed",
         Start::MainAndBackup,
         {{"write"}, {"remove", 1, 9}},
         false,
         2,
         1,
         true,
         true},
        {"sync fails", Start::MainAndBackup, {{"sync"}}, false, 2, 1},
        {"no hard links: the backup is copied", Start::MainAndBackup, {{"link"}}, true, 3, 2},
        {"no hard links and the copy cannot be read", Start::MainAndBackup, {{"link"}, {"read"}}, false, 2, 1},
        {"no hard links and the copy cannot be written",
         Start::MainAndBackup,
         {{"link"}, {"write", 2, 2}},
         false,
         2,
         1},
        {"putting the backup in place fails", Start::MainAndBackup, {{"rename", 1, 1}}, false, 2, 1},
        {"moving the new file in fails", Start::MainAndBackup, {{"rename", 2, 2}}, false, 2, 2},
        {"every rename fails", Start::MainAndBackup, {{"rename", 1, 9}}, false, 2, 1},
        {"folder sync fails after the new file is in", Start::MainAndBackup, {{"syncDir"}}, false, 3, 2},
        {"exists says no", Start::MainAndBackup, {{"exists", 1, 9}}, true, 3, 2},
        {"remove fails", Start::MainAndBackup, {{"remove", 1, 9}}, true, 3, 2},
        {"first backup", Start::Main, {}, true, 3, 2},
        {"first backup cannot be put in place", Start::Main, {{"rename", 1, 1}}, false, 2, 0},
        {"moving the new file in fails, first backup", Start::Main, {{"rename", 2, 2}}, false, 2, 2},
        {"damaged main is replaced, backup kept", Start::DamagedMainAndBackup, {}, true, 3, 1},
        {"damaged main, moving the new file in fails", Start::DamagedMainAndBackup, {{"rename"}}, false, -1, 1},
        {"damaged main, write fails", Start::DamagedMainAndBackup, {{"write"}}, false, -1, 1, true},
        {"only a backup", Start::OnlyBackup, {}, true, 3, 1},
        {"only a backup, moving the new file in fails", Start::OnlyBackup, {{"rename"}}, false, 0, 1},
        {"fresh", Start::Fresh, {}, true, 3, 0},
        {"fresh, write fails", Start::Fresh, {{"write"}}, false, 0, 0, true},
        {"fresh, moving the new file in fails", Start::Fresh, {{"rename"}}, false, 0, 0},
    };
    for (const FlushCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshDir("flush");
        lay(c.start, dir);
        auto files = std::make_shared<FailingFiles>();
        LocalStore s("savedData", dir, files);
        // What opening gave, kept for the cases where no good file remains and a reopened store
        // must come up the same.
        const Value before = s.data();
        s.data() = generation(3);

        files->faults = c.faults;
        files->partialWrites = c.partialWrites;
        // Opening went through the same counters. Without this, call 1 of a step might already be
        // spent and a fault would miss the flush.
        files->calls.clear();
        std::vector<rt::StoreStatus> heard;
        s.onStatus = [&](const rt::StoreStatus& st) { heard.push_back(st); };
        const rt::StoreStatus st = s.flush();
        EXPECT_EQ(st.ok, c.ok) << st.message;
        if (!c.ok) {
            // The status has to carry the failing step's own reason, not merely say that the flush
            // failed.
            EXPECT_NE(st.message.find("injected"), std::string::npos) << st.message;
        }
        // One report for each flush, also when several steps fail within it.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].ok, c.ok);

        EXPECT_EQ(generationIn(s.path()), c.main);
        EXPECT_EQ(generationIn(s.backupPath()), c.backup);
        EXPECT_EQ(fs::exists(s.path() + ".tmp"), c.tmpLeft);
        EXPECT_FALSE(fs::exists(s.backupPath() + ".tmp"));
        // Opening again finds the newest good copy, and a flush without faults mends the rest.
        LocalStore reopened("savedData", dir);
        // The main file wins when it is good, then the backup, then the data of the first opening.
        // With main at -1 and backup at 1, generation 1 is expected.
        EXPECT_EQ(reopened.data(), c.main > 0 || c.backup > 0 ? generation(c.main > 0 ? c.main : c.backup) : before);
        files->faults.clear();
        // The store still holds generation 3 in memory after a failed flush, so a retry needs no
        // new data.
        ASSERT_TRUE(s.flush().ok);
        EXPECT_EQ(LocalStore("savedData", dir).data(), generation(3));
        EXPECT_FALSE(fs::exists(s.path() + ".tmp"));
        EXPECT_FALSE(fs::exists(s.backupPath() + ".tmp"));
    }
}

TEST(LocalStore, OpeningTrustsWhatItReadsOverWhatExistsSays) {
    struct Case {
        const char* what;
        Start start;
        std::vector<Fault> faults;
        StoreOrigin origin;
        // Doubles as the switch for the expected value below: 0 stands for an empty object.
        int generation; // the data it comes up with; 0 for empty
    };
    // The main file is read first, so failing read 1 alone leaves the backup readable. Files that
    // are there but cannot be read give Reset, not Fresh, so the loss is not passed off as a first
    // start.
    const Case cases[] = {
        {"exists says no to everything", Start::MainAndBackup, {{"exists", 1, 9}}, StoreOrigin::Main, 2},
        {"the main file cannot be read", Start::MainAndBackup, {{"read", 1, 1}}, StoreOrigin::Backup, 1},
        {"neither can be read", Start::MainAndBackup, {{"read", 1, 9}}, StoreOrigin::Reset, 0},
        {"only a backup", Start::OnlyBackup, {}, StoreOrigin::Backup, 1},
        {"only a backup, exists says no", Start::OnlyBackup, {{"exists", 1, 9}}, StoreOrigin::Backup, 1},
        {"nothing there", Start::Fresh, {}, StoreOrigin::Fresh, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshDir("opening");
        lay(c.start, dir);
        auto files = std::make_shared<FailingFiles>();
        // Set before the store is made, because here the opening itself is under test; lay wrote
        // the files without going through this object.
        files->faults = c.faults;
        LocalStore s("savedData", dir, files);
        EXPECT_EQ(s.origin(), c.origin);
        // Coming up from a backup or starting over is reported as a fault, even though the store
        // is usable.
        EXPECT_EQ(s.openStatus().ok, c.origin == StoreOrigin::Main || c.origin == StoreOrigin::Fresh);
        EXPECT_EQ(s.data(), c.generation ? generation(c.generation) : Value::object());
    }
}

TEST(LocalStore, DataThatCannotBeWrittenIsReportedAndChangesNothing) {
    const std::string dir = freshDir("unwritable");
    LocalStore s("config", dir);
    s.set("language", 2);
    ASSERT_TRUE(s.flush().ok);
    const Bytes before = readAll(s.path());
    Value bad = Value::object();
    bad.set("", 1); // an empty member name has no wire form
    s.set("bad", bad);
    EXPECT_FALSE(s.flush().ok);
    // This replaces the whole data and the bad member with it, so the second refusal has its own
    // cause: the top level is not an object.
    s.data() = Value(5);
    EXPECT_FALSE(s.flush().ok);
    // Compared byte for byte after both refused flushes.
    EXPECT_EQ(readAll(s.path()), before);
}

// A store file around a payload of our own making.
std::uint32_t crc32Of(const Bytes& b) {
    // The common CRC-32, one bit at a time: start from all ones, invert at the end. Empty input
    // gives 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t byte : b) {
        c ^= byte;
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// The header takes 16 bytes: magic, version, packed flag, two zero bytes, then the payload's
// length and CRC-32, high byte first. A payload of 12 bytes gives the length 0, 0, 0, 12. Both
// figures cover the payload as stored, so a packed one must be passed in already packed; the flag
// only marks it.
Bytes storeFile(const Bytes& payload, bool compressed) {
    Bytes f = {'Q', '2', 'S', 'T', 1, std::uint8_t(compressed ? 1 : 0), 0, 0};
    for (std::uint32_t v : {std::uint32_t(payload.size()), crc32Of(payload)})
        for (int shift = 24; shift >= 0; shift -= 8) f.push_back(std::uint8_t(v >> shift));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// These files have a correct header, length and checksum, so what gets them refused is their
// content.
TEST(LocalStore, AFileThatCannotBeWrittenBackIsNotTakenAsGood) {
    // {x: an anonymous object whose traits list one member with an empty name}
    const Bytes emptyName = {0x0A, 0x0B, 0x01, 0x03, 'x', 0x0A, 0x13, 0x01, 0x01, 0x04, 0x01, 0x01};
    // {a: 16 million holes}: 16 MiB of zeros that pack into some 16 KB
    Bytes holes = {0x0A, 0x0B, 0x01, 0x03, 'a', 0x09, 0x88, 0x80, 0x80, 0x01, 0x01, 0x01};
    // The zeros go in before the last of the twelve bytes, which still has to close the value.
    holes.insert(holes.begin() + 11, std::size_t(1) << 24, 0x00);
    const Bytes packedHoles = rt::zlibCompress(holes).value;
    // The case means something only while the file is small against what it unpacks to.
    ASSERT_LT(packedHoles.size(), std::size_t(100000));
    // [{n: 1}, ...] where every object spells out a long member name in full: our writer
    // would name it once and refer back, and so need far fewer bytes than reading costs.
    const std::string longName(10000, 'n');
    Bytes spelt = {0x0A, 0x0B, 0x01, 0x03, 'a', 0x09, 0xAE, 0x71, 0x01};
    // Each round adds 10009 bytes, some 30 MB in all, nearly all of it the repeated name.
    for (int i = 0; i < 3000; ++i) {
        spelt.insert(spelt.end(), {0x0A, 0x0B, 0x01, 0x81, 0x9C, 0x21});
        spelt.insert(spelt.end(), longName.begin(), longName.end());
        spelt.insert(spelt.end(), {0x04, 0x01, 0x01});
    }
    spelt.push_back(0x01);

    struct Case {
        const char* what;
        Bytes file;
        // A piece of the message that must appear in the opening status, so a file refused for
        // some other reason fails the test.
        const char* reason;
    };
    const Case cases[] = {
        {"a member name only the reader takes", storeFile(emptyName, false), "empty name"},
        {"a small file that unpacks into far more values than it justifies", storeFile(packedHoles, true), "justifies"},
        {"names spelt out in full every time", storeFile(spelt, false), "written back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool withBackup : {true, false}) {
            const std::string dir = freshDir("unwritable-file");
            // Lays no main file in either case; the hand-made one is written next, beside a backup
            // of generation 1 or alone.
            lay(withBackup ? Start::OnlyBackup : Start::Fresh, dir);
            writeAll(dir + "/savedData.store", c.file);
            LocalStore s("savedData", dir);
            EXPECT_EQ(s.origin(), withBackup ? StoreOrigin::Backup : StoreOrigin::Reset);
            EXPECT_NE(s.openStatus().message.find(c.reason), std::string::npos) << s.openStatus().message;
            EXPECT_EQ(s.data(), withBackup ? generation(1) : Value::object());
            // A refused main file must not block saving.
            EXPECT_TRUE(s.flush().ok);
        }
    }
}

// What opening a store costs, measured in a child process so the figures are the opening's
// own and not the test run's.
struct OpeningCost {
    // Stays negative when nothing was measured, which the caller must check before using the
    // figures.
    double ms = -1;
    long peakGrowthKb = -1;
};

// The first two numbers of statm are the total and the resident pages. With pages of 4096 bytes,
// 1000 resident pages give 4000 KB. Without that file the result is 0.
long residentKb() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Forks, opens the store in the child and sends the figures back through a pipe. Peak memory is
// counted for a whole process over its life, so measured here it would include the peaks of
// earlier tests.
OpeningCost openingCost(const std::string& dir) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        OpeningCost cost;
        // The child starts with the memory it shares with the test run, so this is taken off the
        // peak later.
        const long before = residentKb();
        const auto start = std::chrono::steady_clock::now();
        { LocalStore s("savedData", dir); }
        cost.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // On Linux ru_maxrss is in kilobytes, the unit residentKb returns.
        cost.peakGrowthKb = usage.ru_maxrss - before;
        // The raw struct can cross the pipe because both ends are the same program. The child then
        // leaves by _exit, so exit handlers and buffered output inherited from the test run are
        // not run twice.
        const bool sent = ::write(pipeEnds[1], &cost, sizeof cost) == ssize_t(sizeof cost);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    OpeningCost cost;
    // The parent has closed its own write end, so if the child dies without writing, the read
    // meets the end of the pipe instead of waiting forever, and the cost goes back to its negative
    // defaults.
    if (::read(pipeEnds[0], &cost, sizeof cost) != ssize_t(sizeof cost)) cost = {};
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return cost;
}

TEST(LocalStore, ASmallFileThatUnpacksFarIsRefusedWhileItInflates) {
    // 95 KB that inflate into an array of a hundred million holes: refused at the array's
    // header, not after the hundred megabytes are out.
    const fs::path kept =
        fs::path(Q2_ROOT_DIR) / "tests/fuzz/regressions/local_store" / "a-hundred-million-holes-from-95-kb.store";
    const Bytes bomb = readAll(kept.string());
    // A missing file would read as empty and be refused for the wrong reason, so the size is
    // checked first.
    ASSERT_EQ(bomb.size(), 97241u);
    const std::string dir = freshDir("bomb");
    fs::create_directories(dir);
    writeAll(dir + "/savedData.store", bomb);

    const OpeningCost cost = openingCost(dir);
    ASSERT_GE(cost.ms, 0) << "the child reported nothing";
    std::printf("refused in %.0f ms, %ld KB more at its peak\n", cost.ms, cost.peakGrowthKb);
    // The bound lies well under the hundred megabytes a full inflate would take, so inflating
    // first and refusing afterwards would exceed it.
    EXPECT_LT(cost.peakGrowthKb, 64 * 1024);

    // The child sent back only figures, so the store is opened again here to see its origin and
    // message.
    LocalStore s("savedData", dir);
    EXPECT_EQ(s.origin(), StoreOrigin::Reset);
    EXPECT_NE(s.openStatus().message.find("past the limit"), std::string::npos) << s.openStatus().message;
    EXPECT_EQ(readAll(dir + "/savedData.store"), bomb) << "opening changes nothing";
}

TEST(LocalStore, DataThatPacksFarSmallerThanItReadsIsStoredPlain) {
    const std::string dir = freshDir("plain-fallback");
    LocalStore s("config", dir);
    s.compress = true;
    Value nulls = Value::array();
    // Three million nulls pack into very little, the kind of file the reader refuses for unpacking
    // into more than its size justifies. Packed, this data could not be read back.
    nulls.resize(3000000);
    s.set("nulls", nulls);
    ASSERT_TRUE(s.flush().ok);
    // The packed flag is 0 although compress is set: the choice is made for the data at hand.
    EXPECT_EQ(readAll(s.path())[5], 0); // not packed
    LocalStore again("config", dir);
    EXPECT_EQ(again.origin(), StoreOrigin::Main);
    EXPECT_EQ(again.get("nulls").size(), 3000000u);
}

TEST(LocalStore, ADamagedFileFallsBackToItsBackup) {
    // The damage functions share one signature, so the list holds plain function pointers.
    for (auto damage : {flipPayloadByte, cutShort, wrongMagic, newerFormat, emptied}) {
        const std::string dir = freshDir("damaged");
        {
            LocalStore s("savedData", dir);
            s.set("saves", slots(1));
            ASSERT_TRUE(s.flush().ok);
            // The second flush turns generation 1 into the backup; without it there would be
            // nothing to fall back to.
            s.set("saves", slots(2));
            ASSERT_TRUE(s.flush().ok);
        }
        const std::string path = dir + "/savedData.store";
        writeAll(path, damage(readAll(path)));

        LocalStore s("savedData", dir);
        EXPECT_EQ(s.origin(), StoreOrigin::Backup);
        EXPECT_FALSE(s.openStatus().ok);
        EXPECT_NE(s.openStatus().message.find("savedData"), std::string::npos);
        // The newest save is lost with the damaged file, and the one before it comes back.
        EXPECT_EQ(s.get("saves"), slots(1));

        // The next flush replaces the damaged file and keeps the good backup.
        s.set("saves", slots(3));
        ASSERT_TRUE(s.flush().ok);
        // Damaging the main file again shows what the backup holds. Had the flush backed up the
        // damaged file it found, generation 1 would be gone and nothing good would remain.
        writeAll(path, damage(readAll(path)));
        LocalStore later("savedData", dir);
        EXPECT_EQ(later.get("saves"), slots(1));
    }
}

TEST(LocalStore, AFlushCutOffBetweenItsRenamesIsRecovered) {
    const std::string dir = freshDir("interrupted");
    {
        LocalStore s("config", dir);
        s.set("displayedTutorial", true);
        ASSERT_TRUE(s.flush().ok);
    }
    // Sets up by hand the state with a backup and no main file, which opening must take as data to
    // recover and not as a fresh store.
    fs::rename(dir + "/config.store", dir + "/config.store.bak");
    LocalStore s("config", dir);
    EXPECT_EQ(s.origin(), StoreOrigin::Backup);
    EXPECT_TRUE(s.get("displayedTutorial").asBool());
}

TEST(LocalStore, BothCopiesDamagedStartsEmptyAndSaysSo) {
    const std::string dir = freshDir("both");
    {
        LocalStore s("savedData", dir);
        s.set("saves", slots(1));
        ASSERT_TRUE(s.flush().ok);
        // The first flush finds no main file to back up, so it takes a second one to have both
        // copies on disk.
        ASSERT_TRUE(s.flush().ok);
    }
    // Three bytes are fewer than the header needs.
    writeAll(dir + "/savedData.store", {1, 2, 3});
    writeAll(dir + "/savedData.store.bak", cutShort(readAll(dir + "/savedData.store.bak")));

    LocalStore s("savedData", dir);
    // Reset differs from Fresh: files were there, but none could be used.
    EXPECT_EQ(s.origin(), StoreOrigin::Reset);
    EXPECT_FALSE(s.openStatus().ok);
    EXPECT_NE(s.openStatus().message.find("empty"), std::string::npos) << s.openStatus().message;
    EXPECT_TRUE(s.data().isObject());
    EXPECT_EQ(s.data().size(), 0u);

    // After a reset the store must still save, and the new file must open in place of the damaged
    // one.
    s.set("saves", slots(5));
    ASSERT_TRUE(s.flush().ok);
    EXPECT_EQ(LocalStore("savedData", dir).get("saves"), slots(5));
}

TEST(LocalStore, NamesCannotReachOutsideTheFolder) {
    // The name becomes part of the file names, so an empty one, separators, a leading dot and
    // spaces are refused by the constructor, before any store exists to write with.
    for (const char* name : {"", "../up", "a/b", ".hidden", "name with space"})
        EXPECT_THROW(LocalStore(name, freshDir("names")), std::invalid_argument) << name;
}

} // namespace
