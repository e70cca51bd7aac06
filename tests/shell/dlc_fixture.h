#pragma once

// The shell against the local extension service, with a recording module loader in place
// of the real one: it checks each file's SHA-256 as the loader does and keeps what it did.

#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Interface/EngineText.h"
#include "extensions/LocalService.h"
#include "platform/core/Clock.h"
#include "platform/net/HttpClient.h"
#include "shell/DLCDialogue.h"
#include "shell/DLCLoadingScreen.h"
#include "shell/DLCServiceSettings.h"
#include "shell_fixture.h"

namespace dlcfx {

namespace fs = std::filesystem;

inline std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) hex += {digits[md[i] >> 4], digits[md[i] & 15]};
    return hex;
}

class DLCRun : public shellfx::ShellRun {
protected:
    localservice::LocalService service{dir / "service"};
    std::vector<std::string> events; // "load <module>", "refuse <module>", "remove <id>"
    std::vector<std::string> progress; // overlay line 2 while a module loads

    DLCRun() { settings().caFile = service.caFile(); }
    ~DLCRun() override { q2::DLCServiceSettings::reset(); }

    static q2::DLCServiceSettings& settings() {
        auto& s = q2::DLCServiceSettings::current();
        return s;
    }
    // The shell with the service at `address` (the local one by default), on the title;
    // with `realLoader` the game's own extension host loads what the service serves.
    void startService(const std::string& address = "", bool realLoader = false) {
        settings().address = address.empty() ? service.address() : address;
        settings().listTimeoutMs = settings().moduleTimeoutMs = 8000;
        start();
        if (realLoader) return main->setScreen(2);
        main->dlcModules.load = [this](const std::vector<std::uint8_t>& bytes, const std::string& sha) -> std::string {
            std::string text(bytes.begin(), bytes.end());
            if (sha256Hex(bytes) != sha) {
                events.push_back("refuse " + text);
                return "package " + text + ", file " + text + ".json, row 1: the file does not match its digest";
            }
            events.push_back("load " + text);
            // As the real loader does: the module joins the game's list under its entry's id.
            q2::DLCContent module;
            module.id = main->loadingDLCId().value_or(-1);
            q2::GameData::loadedDLC.push_back(module);
            return "";
        };
        main->dlcModules.removeDLC = [this](const std::string& id) {
            events.push_back("remove " + id);
            std::erase_if(q2::GameData::loadedDLC,
                          [&](const q2::DLCContent& module) { return std::to_string(module.id) == id; });
        };
        main->setScreen(2);
    }
    // Frames until no request is under way (a few seconds at most).
    void settle() {
        for (int i = 0; i < 3000; ++i) {
            h.step();
            auto& line = main->dlcLoadingScreen->textLine2->text();
            if (!line.empty() && line.back() == '%' && (progress.empty() || progress.back() != line))
                progress.push_back(line);
            if (!main->serviceBusy()) return;
            usleep(2000);
        }
        ADD_FAILURE() << "the service did not answer in time";
    }
    q2::DLCLoadingScreen& overlay() { return *main->dlcLoadingScreen; }
    std::string token() const { return rt::LocalStore("service", dir.string()).get("token").asString(); }
    // The token appears only as the session field of requests: not in a URL, another
    // field, a log line or any text on screen.
    void expectTokenHidden() {
        const std::string t = token();
        ASSERT_EQ(t.size(), 32u);
        for (const auto& r : service.requests()) {
            EXPECT_EQ(r["path"].get<std::string>().find(t), std::string::npos);
            for (const auto& [key, value] : r["fields"].items()) {
                if (key == "session") continue;
                EXPECT_EQ(value.get<std::string>().find(t), std::string::npos) << key;
            }
        }
        EXPECT_EQ(fileBytes("qavrelin2.log").find(t), std::string::npos);
        std::function<void(rt::DisplayObject&)> walk = [&](rt::DisplayObject& o) {
            if (auto* f = dynamic_cast<rt::TextField*>(&o)) {
                EXPECT_EQ(f->text().find(t), std::string::npos);
            }
            if (auto* c = dynamic_cast<rt::Container*>(&o))
                for (auto& ch : c->children()) walk(*ch);
        };
        walk(stage);
    }
    static nlohmann::json extension(int id, const std::string& name, bool enabled, std::vector<std::string> files,
                                    int build = 205) {
        return {{"id", id},       {"name", name},       {"version", "1." + std::to_string(id)},
                {"build", build}, {"enabled", enabled}, {"files", files}};
    }
};

} // namespace dlcfx
