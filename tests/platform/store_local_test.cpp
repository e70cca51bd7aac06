#include "platform/serial/Amf3.h"
#include "platform/serial_print.h"
#include "platform/store/LocalStore.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef Q2_TEST_OUT
#define Q2_TEST_OUT "/tmp"
#endif

namespace {

namespace fs = std::filesystem;
using rt::Bytes;
using rt::LocalStore;
using rt::StoreOrigin;
using rt::Value;

// A clean folder per test.
std::string freshDir(const std::string& name) {
    const fs::path dir = fs::path(Q2_TEST_OUT) / "stores" / name;
    fs::remove_all(dir);
    return dir.string();
}

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The real file steps, with one of them made to fail on chosen calls.
struct FailingFiles : rt::PosixStoreFiles {
    std::string step; // which step fails; empty: none
    int from = 0, to = 0; // its failing calls, counted from 1
    std::map<std::string, int> calls;

    rt::Status check(const char* name) {
        const int n = ++calls[name];
        if (step == name && n >= from && n <= to)
            return rt::Status::failure(std::string("injected ") + name + " failure");
        return rt::Status::success();
    }
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        if (rt::Status s = check("write"); !s) return s;
        return PosixStoreFiles::write(p, b);
    }
    rt::Status sync(const std::string& p) override {
        if (rt::Status s = check("sync"); !s) return s;
        return PosixStoreFiles::sync(p);
    }
    rt::Status rename(const std::string& a, const std::string& b) override {
        if (rt::Status s = check("rename"); !s) return s;
        return PosixStoreFiles::rename(a, b);
    }
    rt::Status syncDir(const std::string& d) override {
        if (rt::Status s = check("syncDir"); !s) return s;
        return PosixStoreFiles::syncDir(d);
    }
    rt::Status makeDirs(const std::string& d) override {
        if (rt::Status s = check("makeDirs"); !s) return s;
        return PosixStoreFiles::makeDirs(d);
    }
};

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
            int heard = 0;
            s.onStatus = [&](const rt::StoreStatus& st) {
                ++heard;
                EXPECT_TRUE(st.ok) << st.message;
            };
            const rt::StoreStatus st = s.flush();
            ASSERT_TRUE(st.ok) << st.message;
            EXPECT_EQ(heard, 1);
            expected = s.data();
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

struct StepFailure {
    const char* what;
    const char* step;
    int from, to;
    int generationOnDisk; // what opening finds afterwards
    StoreOrigin origin;
};

TEST(LocalStore, AFlushFailingAtAnyStepLeavesTheLastGoodDataLoadable) {
    const StepFailure cases[] = {
        {"folder cannot be made", "makeDirs", 1, 1, 1, StoreOrigin::Main},
        {"write fails", "write", 1, 1, 1, StoreOrigin::Main},
        {"sync fails", "sync", 1, 1, 1, StoreOrigin::Main},
        {"moving the old file to the backup fails", "rename", 1, 1, 1, StoreOrigin::Main},
        {"moving the new file in fails", "rename", 2, 2, 1, StoreOrigin::Main},
        {"moving in and putting back both fail", "rename", 2, 9, 1, StoreOrigin::Backup},
        {"folder sync fails after the new file is in", "syncDir", 1, 1, 2, StoreOrigin::Main},
    };
    for (const StepFailure& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshDir("fail");
        auto files = std::make_shared<FailingFiles>();
        LocalStore s("savedData", dir, files);
        s.set("saves", slots(1));
        ASSERT_TRUE(s.flush().ok);

        files->step = c.step;
        files->from = c.from;
        files->to = c.to;
        files->calls.clear();
        s.set("saves", slots(2));
        std::vector<rt::StoreStatus> heard;
        s.onStatus = [&](const rt::StoreStatus& st) { heard.push_back(st); };
        const rt::StoreStatus st = s.flush();
        EXPECT_FALSE(st.ok);
        EXPECT_NE(st.message.find("injected"), std::string::npos) << st.message;
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_FALSE(heard[0].ok);
        EXPECT_FALSE(fs::exists(s.path() + ".tmp"));

        LocalStore reopened("savedData", dir);
        EXPECT_EQ(reopened.origin(), c.origin);
        EXPECT_EQ(reopened.get("saves"), slots(c.generationOnDisk));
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
    s.data() = Value(5);
    EXPECT_FALSE(s.flush().ok);
    EXPECT_EQ(readAll(s.path()), before);
}

// Ways a file can be found spoilt on disk.
Bytes flipPayloadByte(Bytes b) {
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
    b[4] = 9;
    return b;
}
Bytes emptied(Bytes) { return {}; }

TEST(LocalStore, ADamagedFileFallsBackToItsBackup) {
    for (auto damage : {flipPayloadByte, cutShort, wrongMagic, newerFormat, emptied}) {
        const std::string dir = freshDir("damaged");
        {
            LocalStore s("savedData", dir);
            s.set("saves", slots(1));
            ASSERT_TRUE(s.flush().ok);
            s.set("saves", slots(2));
            ASSERT_TRUE(s.flush().ok);
        }
        const std::string path = dir + "/savedData.store";
        writeAll(path, damage(readAll(path)));

        LocalStore s("savedData", dir);
        EXPECT_EQ(s.origin(), StoreOrigin::Backup);
        EXPECT_FALSE(s.openStatus().ok);
        EXPECT_NE(s.openStatus().message.find("savedData"), std::string::npos);
        EXPECT_EQ(s.get("saves"), slots(1));

        // The next flush replaces the damaged file and keeps the good backup.
        s.set("saves", slots(3));
        ASSERT_TRUE(s.flush().ok);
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
        ASSERT_TRUE(s.flush().ok);
    }
    writeAll(dir + "/savedData.store", {1, 2, 3});
    writeAll(dir + "/savedData.store.bak", cutShort(readAll(dir + "/savedData.store.bak")));

    LocalStore s("savedData", dir);
    EXPECT_EQ(s.origin(), StoreOrigin::Reset);
    EXPECT_FALSE(s.openStatus().ok);
    EXPECT_NE(s.openStatus().message.find("empty"), std::string::npos) << s.openStatus().message;
    EXPECT_TRUE(s.data().isObject());
    EXPECT_EQ(s.data().size(), 0u);

    s.set("saves", slots(5));
    ASSERT_TRUE(s.flush().ok);
    EXPECT_EQ(LocalStore("savedData", dir).get("saves"), slots(5));
}

TEST(LocalStore, NamesCannotReachOutsideTheFolder) {
    for (const char* name : {"", "../up", "a/b", ".hidden", "name with space"})
        EXPECT_THROW(LocalStore(name, freshDir("names")), std::invalid_argument) << name;
}

} // namespace
