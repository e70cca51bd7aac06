#pragma once

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Texts.h"
#include "Interface/KitSettings.h"
#include "platform/core/Paths.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"
#include "platform/media/Sound.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextField.h"
#include "shell/Qavrelin2.h"
#include "shell/StandInSession.h"
#include "shell/WebLinks.h"

namespace shellfx {

namespace fs = std::filesystem;

inline std::string outPath(const std::string& name) {
    fs::path dir = fs::path(Q2_TEST_OUT);
    std::error_code ec;
    fs::create_directories(dir, ec);
    return (dir / name).string();
}

// A slot record as older builds wrote it, the save bytes inside it.
inline rt::Value inlineSlot(const std::string& name, rt::Value time, rt::Bytes bytes) {
    rt::Value record = rt::Value::object("SaveSlot");
    record.set("name", name);
    record.set("time", std::move(time));
    record.set("save", rt::Value::byteArray(std::move(bytes)));
    return record;
}

// 9 March 2031, 09:05 local time: the moment the default names are checked at.
inline std::tm march9th2031() {
    std::tm t{};
    t.tm_year = 2031 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 9;
    t.tm_hour = 9;
    t.tm_min = 5;
    return t;
}

// The stand-in game, keeping what it was asked after the shell has dropped it.
struct RecordedSession : q2::StandInSession {
    std::vector<std::string>& out;
    RecordedSession(rt::ContainerPtr node, bool saved, int failStage, std::vector<std::string>& out)
        : StandInSession(std::move(node), saved), out(out) {
        this->failStage = failStage;
    }
    ~RecordedSession() override { out.insert(out.end(), calls.begin(), calls.end()); }
};

// The main object on a headless stage over a data folder of its own; web pages and games
// are recorded.
class ShellRun : public ::testing::Test {
protected:
    fs::path dir;
    rt::Stage stage;
    rt::Headless h{stage};
    std::shared_ptr<q2::Qavrelin2> main;
    std::vector<std::string> opened, gameCalls;
    int failStage = -1;

    ShellRun() {
        dir = fs::path(Q2_TEST_OUT) / "shell" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir);
        rt::setDataDir(dir.string());
        q2::KitSettings::soundFXOn = true;
        q2::Qavrelin2::musicOn = true;
        q2::WebLinks::opener = [this](const std::string& a) {
            opened.push_back(a);
            return true;
        };
    }
    ~ShellRun() override {
        stop();
        rt::setDataDir("");
        q2::WebLinks::opener = q2::WebLinks::desktopOpener;
        rt::TextField::openAddress = nullptr;
        q2::Texts::language = q2::Texts::english;
        rt::Sound::shutdown();
    }

    void start() {
        main = std::make_shared<q2::Qavrelin2>(
            [this](const rt::ContainerPtr& node, q2::GameHost&, bool saved, const q2::NewGameChoices&) {
                auto session = std::make_unique<RecordedSession>(node, saved, failStage, gameCalls);
                session->onLeave = [this] { main->setScreen(2); };
                return session;
            });
        stage.addChild(main);
    }
    void stop() {
        if (!main) return;
        main->remove();
        main.reset();
    }
    // A run ends and the next one starts on the same data folder.
    void restart() {
        stop();
        start();
    }
    q2::StandInSession* game() { return dynamic_cast<q2::StandInSession*>(main->GD.get()); }
    int screen() const { return main->screenNumber(); }
    // Frames until the intro clip has ended (or a cap).
    void runClip() {
        for (int i = 0; i < 260 && screen() == 11; ++i) h.step();
    }
    rt::LocalStore configOnDisk() const { return rt::LocalStore("config", dir.string()); }
    std::string fileBytes(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The first text field under `root` whose text starts with `prefix`.
    static rt::TextField* findText(rt::DisplayObject& root, const std::string& prefix) {
        if (auto* t = dynamic_cast<rt::TextField*>(&root); t && t->text().rfind(prefix, 0) == 0) return t;
        if (auto* c = dynamic_cast<rt::Container*>(&root))
            for (auto& ch : c->children())
                if (auto* t = findText(*ch, prefix)) return t;
        return nullptr;
    }
    // Whether a text starting so is on screen (it and all its holders visible).
    bool shows(const std::string& prefix) {
        auto* t = findText(*main, prefix);
        if (!t) return false;
        for (rt::DisplayObject* o = t; o; o = o->parent())
            if (!o->visible) return false;
        return true;
    }
};

} // namespace shellfx
