#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "IsoEngine/game/DLCContent.h"
#include "platform/script/ScriptResult.h"
#include "platform/script/ScriptState.h"
#include "shell/ExtensionLayers.h"
#include "shell/ExtensionTables.h"

namespace rt {
class DisplayObject;
}

namespace q2 {

class Caravan;
class Character;
class GameData;

// The extension modules of this run. A module is data plus a sandboxed script: its package's
// rows go into layers over the content tables, its script gets the `game` table of the
// extension interface (ExtensionApi) and is called back through the hooks of DLCContent,
// which the host keeps in GameData::loadedDLC. A hook that fails disables its module for the
// rest of the run; the message goes to the log and to onError. One that breaks a limit of its
// script (instructions, time, memory, log) also has its changes taken back: its rows and the
// objects made for it. While a game runs, rows that would go stay until no game runs.
class ExtensionHost {
public:
    struct Module {
        int number = 0; // load order: each loaded module gets the next number
        int id = 0; // the extension's number; several modules may share one
        std::string name, version, label;
        int build = 0;
        std::unique_ptr<rt::ScriptState> script; // none for a package without one
        bool disabled = false;
    };

    explicit ExtensionHost(int gameBuild);
    ~ExtensionHost();
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    // The game now played, or null; hooks and handles that need one ask here.
    std::function<GameData*()> runningGame;
    // A module was disabled: the message for the title's overlay. A refused load is only
    // returned, for its caller to show.
    std::function<void(const std::string& message)> onError;
    // The display switches modules may call.
    std::function<void()> setFullScreen, setWindowMode;

    // Loads one module file. The bytes' SHA-256 must equal `expectedSha256` (64 lower-case
    // hex digits) before anything reads them; then the package is checked, its rows applied
    // (all or none), its script run and its initialize called, and the module joins
    // loadedDLC. Empty on success, else the refusal naming package, table and row.
    std::string loadFromBytes(std::span<const std::uint8_t> bytes, std::string_view expectedSha256);
    // Unloads every module with that id (calling each one's remove) and takes its layers out,
    // so the tables are as if it had never loaded. Refused while a game runs; empty on success.
    // Where another module's row leads to a row that went (an answer's goTo), the removal
    // stands and the first such problem is logged, shown and returned.
    std::string removeDLC(int id);

    // The loaded modules, at the positions of GameData::loadedDLC.
    const std::vector<std::shared_ptr<Module>>& DLCLoaders() const { return modules_; }
    ExtensionTables& tables() { return tables_; }
    ExtensionLayers& layers() { return layers_; }
    int gameBuild() const { return gameBuild_; }
    // Every refusal and failure of this run, oldest first.
    const std::vector<std::string>& problems() const { return problems_; }

    // Runs a function of the module's script; a failure disables the module. Nothing runs
    // for a disabled module or one without the function.
    rt::ScriptResult callHook(Module& module, std::string_view function, const rt::ScriptValues& args = {});

    // Objects handed to scripts, by handle number: display objects the host keeps alive,
    // caravans it only watches. The owner is the module that made or was given them.
    rt::ScriptHandle handleFor(Module& module, std::shared_ptr<rt::DisplayObject> object, const std::string& type);
    // owned: the host keeps the caravan alive (one the module made).
    rt::ScriptHandle handleFor(Module& module, const std::shared_ptr<Caravan>& caravan, bool owned = false);
    // A person the module made; the host keeps it alive until the module goes.
    rt::ScriptHandle handleFor(Module& module, std::shared_ptr<Character> person);
    // What a handle of this module stands for; null for a handle of another module or gone.
    std::shared_ptr<rt::DisplayObject> displayObject(const Module& module, const rt::ScriptHandle& handle) const;
    std::shared_ptr<Caravan> caravan(const Module& module, const rt::ScriptHandle& handle) const;
    std::shared_ptr<Character> person(const Module& module, const rt::ScriptHandle& handle) const;

private:
    struct Held {
        int module = 0;
        std::shared_ptr<rt::DisplayObject> object;
        std::shared_ptr<Caravan> ownedCaravan; // made by createCaravan
        std::weak_ptr<Caravan> caravan;
        std::shared_ptr<Character> person = nullptr; // made by createCharacter
    };

    std::string load(std::string_view bytes);
    std::string start(const std::shared_ptr<Module>& module, const std::string& script);
    void disable(Module& module, std::string_view hook, const rt::ScriptResult& failure);
    void refuse(const std::string& message, bool show = true);
    DLCContent content(const std::shared_ptr<Module>& module);
    void unload(const std::shared_ptr<Module>& module);
    void takeBack(Module& module);
    void releaseObjects(int module);
    void settleTakeBacks();
    void publishLoadedIds();

    int gameBuild_;
    int nextNumber_ = 1;
    ExtensionTables tables_;
    ExtensionLayers layers_;
    std::vector<std::shared_ptr<Module>> modules_;
    std::vector<std::string> problems_;
    std::vector<int> keptRows_; // modules taken back whose rows wait for no game to run
    std::map<std::int64_t, Held> held_;
    std::int64_t nextHandle_ = 1;
};

} // namespace q2
