// Saved-game files through the game's own panel: exports that import back, names that
// cannot be files, writes that fail, and hostile files refused with the running game as it was.

#include <unistd.h>

#include "Data/CatalogueLoader.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/game/GameData.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "platform/store/StoreFiles.h"
#include "shell/LoadSaveDialogue.h"
#include "shell/PickList.h"
#include "shell/SaveFilePanel.h"
#include "shell_fixture.h"

namespace {

using q2::SaveFilePanel;
namespace fs = shellfx::fs;

// The real file layer, failing the named step as the system would.
struct RefusingFiles : rt::PosixStoreFiles {
    // Names the one step to fail: "write", "sync", "rename" or "read". Any other value, the empty
    // string included, passes every call on to the real files.
    std::string failStep, reason = "Permission denied";
    // The refusal comes before the real call, so a failed write leaves the disk as it was. With
    // "sync" or "rename" the earlier write has really happened, and the caller has something to
    // clean up.
    rt::Status write(const std::string& p, std::span<const std::uint8_t> b) override {
        return failStep == "write" ? rt::Status::failure("cannot create " + p + ": " + reason)
                                   : PosixStoreFiles::write(p, b);
    }
    rt::Status sync(const std::string& p) override {
        return failStep == "sync" ? rt::Status::failure("cannot sync " + p + ": " + reason) : PosixStoreFiles::sync(p);
    }
    rt::Status rename(const std::string& f, const std::string& t) override {
        return failStep == "rename" ? rt::Status::failure("cannot rename " + f + ": " + reason)
                                    : PosixStoreFiles::rename(f, t);
    }
    rt::Result<rt::Bytes> read(const std::string& p, std::size_t max) override {
        if (failStep == "read") return rt::Result<rt::Bytes>::failure("cannot open " + p + ": " + reason);
        return PosixStoreFiles::read(p, max);
    }
};

class SaveFiles : public shellfx::ShellRun {
protected:
    std::unique_ptr<q2::GameData> world;
    std::shared_ptr<q2::LoadSaveDialogue> dialogue;
    // Holds the global clock function while the tests run on a fixed time, so that TearDown can
    // put it back.
    std::function<std::tm()> realClock;

    void SetUp() override {
        ASSERT_TRUE(q2::CatalogueLoader::reload().empty());
        start();
        main->setScreen(2);
        world = std::make_unique<q2::GameData>(nullptr, main.get());
        SaveFilePanel::pickedFolder = (dir / "picked").string();
        fs::create_directories(dir / "picked");
        realClock = q2::saveslots::localNow;
        // Default export names are made from the clock, so a fixed time makes them predictable.
        q2::saveslots::localNow = shellfx::march9th2031;
    }
    // The clock is global and must not stay fixed for later tests. The dialogue is dropped before
    // the world, because it was built with a raw pointer to it.
    void TearDown() override {
        q2::saveslots::localNow = realClock;
        if (dialogue) dialogue->remove();
        dialogue.reset();
        world.reset();
    }
    // Opens a new dialogue for saving or loading and goes on to its file panel. The reference is
    // good only until the next call, which replaces the dialogue holding the panel.
    SaveFilePanel& openPanel(bool exporting) {
        if (dialogue) dialogue->remove();
        dialogue = std::make_shared<q2::LoadSaveDialogue>(world.get(), main.get(), exporting);
        main->currentScreen->addChild(dialogue); // under the shell's message boxes, as in the game
        dialogue->fileAction();
        return *dialogue->filePanel;
    }
    fs::path exports() const { return dir / "exports"; }
    // Puts a file on disk without going through the panel, so its content can be anything. The
    // folder is made first because opening a stream does not create it.
    void writeFile(const fs::path& p, const rt::Bytes& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Selects the first entry with this name as a click on its row would, and gives false when the
    // panel does not list it. A successful pick thus also proves that the file was offered.
    bool pick(SaveFilePanel& panel, const std::string& name) {
        for (std::size_t i = 0; i < panel.entries.size(); ++i)
            if (panel.entries[i].name == name) {
                panel.list->pick(int(i));
                return true;
            }
        return false;
    }
    // A message box on the top layer holding this text.
    bool told(const std::string& part) {
        // Searches the top layer depth first and stops at the first text field containing the
        // part. The lambda is kept in a std::function so that it can call itself.
        std::function<bool(rt::DisplayObject&)> find = [&](rt::DisplayObject& o) {
            if (auto* t = dynamic_cast<rt::TextField*>(&o); t && t->text().find(part) != std::string::npos) return true;
            if (auto* c = dynamic_cast<rt::Container*>(&o))
                for (auto& ch : c->children())
                    if (find(*ch)) return true;
            return false;
        };
        return find(main->topLayer());
    }
    // Only feeds failure messages: when an expected text is missing, the report shows what was on
    // the layer instead.
    std::string allText() {
        std::string out;
        std::function<void(rt::DisplayObject&)> walk = [&](rt::DisplayObject& o) {
            if (auto* t = dynamic_cast<rt::TextField*>(&o)) out += t->text() + " | ";
            if (auto* c = dynamic_cast<rt::Container*>(&o))
                for (auto& ch : c->children()) walk(*ch);
        };
        walk(main->topLayer());
        return out;
    }
    static std::vector<std::string> names(const fs::path& folder) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SaveFiles, AnExportImportsBackEqual) {
    SaveFilePanel& panel = openPanel(true);
    EXPECT_TRUE(dialogue->overBlack->visible) << "the dialogue under the panel is covered";
    // The minutes are set off by a dash, so the fixed time 09:05 appears as 09-05.
    EXPECT_EQ(panel.nameField->text(), "2031-03-09 09-05.q2s");
    h.renderNow();
    h.save(shellfx::outPath("files-export-panel.png"));
    panel.nameField->setText("desert run");
    panel.approve();
    EXPECT_FALSE(dialogue->visible) << "a written export closes the dialogue";
    EXPECT_FALSE(dialogue->overBlack->visible);
    // Generated after the export and compared byte for byte, which relies on an unchanged world
    // giving the same bytes each time it is saved.
    const rt::Bytes expected = world->generateSave();
    EXPECT_EQ(names(exports()), std::vector<std::string>{"desert run.q2s"}) << "no temp file is left";
    EXPECT_EQ(shellfx::ShellRun::fileBytes("exports/desert run.q2s"), std::string(expected.begin(), expected.end()));

    SaveFilePanel& again = openPanel(true);
    // This time the ending is typed as well. It must not be doubled, or the name would miss the
    // existing file and no question would come.
    again.nameField->setText("desert run.q2s");
    again.approve();
    ASSERT_TRUE(again.confirmDialogue->visible) << "an existing file asks first";
    h.renderNow();
    h.save(shellfx::outPath("files-overwrite-question.png"));
    EXPECT_EQ(again.confirmDialogue->text->text(), q2::Texts::fetch(1443));
    again.confirmDialogue->onApprove();
    EXPECT_FALSE(dialogue->visible);

    SaveFilePanel& in = openPanel(false);
    ASSERT_TRUE(pick(in, "desert run.q2s"));
    h.renderNow();
    h.save(shellfx::outPath("files-import-panel.png"));
    in.approve();
    // An accepted import does not load at once: the shell keeps the bytes in loadData and goes to
    // screen 5.
    EXPECT_EQ(screen(), 5);
    ASSERT_TRUE(main->loadData);
    EXPECT_EQ(*main->loadData, expected);
}

// The title's own dialogue is torn down by the screen change its import starts.
TEST_F(SaveFiles, AnImportFromTheTitleStartsTheLoad) {
    const rt::Bytes good = world->generateSave();
    writeFile(exports() / "from title.q2s", good);
    q2::LoadSaveDialogue* title = nullptr;
    // The title screen carries its own dialogue among its direct children, so it is looked up
    // there and not made by openPanel.
    for (auto& child : main->currentScreen->children())
        if (auto* d = dynamic_cast<q2::LoadSaveDialogue*>(child.get())) title = d;
    ASSERT_NE(title, nullptr);
    title->fileAction();
    ASSERT_TRUE(pick(*title->filePanel, "from title.q2s"));
    // After this call the title pointer may no longer be used, which is why the checks below ask
    // only main.
    title->filePanel->approve();
    EXPECT_EQ(screen(), 5);
    ASSERT_TRUE(main->loadData);
    EXPECT_EQ(*main->loadData, good);
}

TEST_F(SaveFiles, HostileFilesAreRefusedAndTheGameIsUntouched) {
    const rt::Bytes good = world->generateSave();
    rt::Bytes flipped = good;
    // One bit changes in the middle of the file and the length stays the same, so the damage can
    // be found only by reading the content.
    flipped[flipped.size() / 2] ^= 0x20;
    rt::Value foreignRecord = world->saveRecord();
    // The record is otherwise a real one, encoded and compressed again, so it unpacks cleanly and
    // can be refused only for its story name.
    foreignRecord.set("storyClass", "Data::SomebodyElsesStory");
    rt::Bytes foreign = rt::zlibCompress(rt::encodeAmf3(foreignRecord).value).value;
    // 80 << 20 is 83,886,080 zero bytes, which compress to a tiny fraction of that. On disk the
    // file is small, so it is expected to be refused as damaged and not as too large.
    rt::Bytes bomb = rt::zlibCompress(rt::Bytes(std::size_t(80) << 20, 0)).value;
    const std::string text = "just some words";
    struct Case {
        const char* file;
        rt::Bytes bytes;
        const char* failStep; // of the file layer, or ""
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty.q2s", {}, "", "empty"},
        {"text.q2s", rt::Bytes(text.begin(), text.end()), "", "damaged"},
        {"truncated.q2s", rt::Bytes(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3)), "", "damaged"},
        {"flipped.q2s", flipped, "", "damaged"},
        {"bomb.q2s", bomb, "", "damaged"},
        {"foreign.q2s", foreign, "", "story this game does not know"},
        {"locked.q2s", good, "read", "Permission denied"},
    };
    // Kept to check that a refused import never leaves another game as the current one.
    q2::GameData* const running = world.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(exports() / c.file, c.bytes);
        SaveFilePanel& panel = openPanel(false);
        auto files = std::make_shared<RefusingFiles>();
        files->failStep = c.failStep;
        // Swapped in after the panel has opened, so the folder was listed by the usual file layer
        // and only the reading on approve meets the failure.
        panel.files = files;
        ASSERT_TRUE(pick(panel, c.file));
        panel.approve();
        EXPECT_TRUE(told(c.message)) << "refused with its reason: " << allText();
        EXPECT_EQ(screen(), 2);
        EXPECT_FALSE(main->loadData);
        EXPECT_EQ(q2::GameData::currentGame, running) << "the running game stays the current one";
        // good was taken before the first case, so equal bytes show that none of the refusals so
        // far has changed the world.
        EXPECT_EQ(world->generateSave(), good) << "the running game is as it was";
        EXPECT_TRUE(panel.visible) << "the panel stays usable";
        if (std::string(c.file) == "foreign.q2s") {
            h.renderNow();
            h.save(shellfx::outPath("files-refused.png"));
        }
        // Four cases expect the word "damaged", so a box left from one would satisfy the next even
        // if nothing had been reported.
        main->topLayer().removeChildren();
        fs::remove(exports() / c.file);
    }

    // Past the cap: refused by its size before anything is read.
    fs::create_directories(exports());
    { std::ofstream(exports() / "huge.q2s").put('x'); }
    // Grows the one-byte file to a single byte over the limit, the smallest size that must be
    // refused, without writing that much data.
    fs::resize_file(exports() / "huge.q2s", SaveFilePanel::maxFileBytes + 1);
    SaveFilePanel& panel = openPanel(false);
    ASSERT_TRUE(pick(panel, "huge.q2s"));
    panel.approve();
    EXPECT_TRUE(told("too large"));
    EXPECT_FALSE(main->loadData);

    // A folder that looks like a save is a folder to walk into, never a file to read.
    fs::create_directories(dir / "picked" / "x.q2s");
    panel.showPlace(1);
    ASSERT_TRUE(pick(panel, "x.q2s"));
    EXPECT_TRUE(panel.entries[std::size_t(panel.list->picked)].folder);
    // The reader is also called directly, so the refusal does not depend on the panel treating the
    // entry as a folder.
    EXPECT_FALSE(panel.readSaveFile((dir / "picked" / "x.q2s").string()).ok);
}

TEST_F(SaveFiles, NamesThatCannotBeFilesAreRefused) {
    // 251 letters and the four of ".q2s" make 255, the usual limit for a file name. One letter
    // more would need 256 and is refused.
    const std::string longest(251, 'a');
    const struct {
        std::string typed, written;
    } cases[] = {
        {"run", "run.q2s"},
        {"run.q2s", "run.q2s"},
        {"2031-03-09 09-05", "2031-03-09 09-05.q2s"},
        {longest, longest + ".q2s"},
        {longest + "a", ""},
        {"", ""},
        {".q2s", ""},
        {".hidden", ""},
        {"..", ""},
        {"a/b", ""},
        {"../up", ""},
        {std::string("nul\0x", 5), ""},
    };
    // An empty result means the name is refused. The case with a NUL inside gives its length of 5,
    // as a plain literal would end at the NUL and test "nul" instead.
    for (const auto& c : cases) EXPECT_EQ(SaveFilePanel::fileName(c.typed), c.written) << c.typed;

    SaveFilePanel& panel = openPanel(true);
    panel.nameField->setText("../escape");
    panel.approve();
    EXPECT_TRUE(told(q2::Texts::fetch(9533)));
    EXPECT_TRUE(dialogue->visible);
    // Exports go to dir/exports, so "../escape" would have landed here, one level up, had the name
    // been joined to the folder unchecked.
    EXPECT_FALSE(fs::exists(dir / "escape.q2s"));
}

TEST_F(SaveFiles, AFailedWriteReportsWhyAndLeavesNothing) {
    // Each step fails at a different point: before a file exists, after it is written, and when it
    // should take its final name. All three must end with the same report and an empty folder.
    for (const char* step : {"write", "sync", "rename"}) {
        SCOPED_TRACE(step);
        SaveFilePanel& panel = openPanel(true);
        auto files = std::make_shared<RefusingFiles>();
        files->failStep = step;
        panel.files = files;
        panel.approve();
        EXPECT_TRUE(told(q2::Texts::fetch(9534)));
        EXPECT_TRUE(told("Permission denied")) << "in the system's words";
        EXPECT_TRUE(dialogue->visible);
        EXPECT_TRUE(fs::is_empty(exports()));
        main->topLayer().removeChildren();
    }
    // A folder the system will not let us write into, where it refuses (not as root).
    if (::geteuid() != 0) {
        fs::path locked = dir / "picked" / "locked";
        fs::create_directories(locked);
        // Reading and entering stay allowed, so the panel can still list the folder, but without
        // the write right no file can be created in it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        SaveFilePanel::pickedFolder = locked.string();
        SaveFilePanel& panel = openPanel(true);
        panel.showPlace(1);
        panel.approve();
        EXPECT_TRUE(told(q2::Texts::fetch(9534)));
        EXPECT_TRUE(fs::is_empty(locked));
        fs::permissions(locked, fs::perms::owner_all);
    }
}

TEST_F(SaveFiles, TheOtherFolderIsWalkedAndKeptForTheRun) {
    fs::create_directories(dir / "picked" / "sub");
    writeFile(dir / "picked" / "a.q2s", {1});
    writeFile(dir / "picked" / "notes.txt", {1});
    writeFile(dir / "picked" / ".hidden.q2s", {1});
    SaveFilePanel& panel = openPanel(false);
    panel.showPlace(1);
    std::vector<std::string> shown;
    for (const auto& e : panel.entries) shown.push_back(e.name);
    // The parent comes first, then folders, then saves. Files with another ending and hidden files
    // are left out, even a hidden one that ends in .q2s.
    EXPECT_EQ(shown, (std::vector<std::string>{"..", "sub", "a.q2s"}));
    // Row 1 is "sub" in the list above. Pressing a folder walks into it at once and also updates
    // the static pickedFolder, which later panels start from.
    panel.pressRow(1);
    EXPECT_EQ(panel.folder, (dir / "picked" / "sub").string());
    EXPECT_EQ(SaveFilePanel::pickedFolder, panel.folder);
    panel.cancel();
    EXPECT_FALSE(dialogue->overBlack->visible) << "cancel takes the cover away";

    SaveFilePanel& next = openPanel(false);
    next.showPlace(1);
    EXPECT_EQ(next.folder, (dir / "picked" / "sub").string()) << "kept for the run";
    // Row 0 is "..", which leads back up to the folder the walk began in.
    next.pressRow(0);
    EXPECT_EQ(next.folder, (dir / "picked").string());
    EXPECT_FALSE(configOnDisk().has("folder")) << "config keeps only its own two keys";
}

} // namespace
