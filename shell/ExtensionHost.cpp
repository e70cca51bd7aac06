/*
 * Loads extension modules from verified bytes, lays their rows over the content tables, runs their
 * scripts and calls them back while the game plays. A load passes through the package reader, the
 * layers, a table check and the script's start; success puts the module into modules_ and
 * GameData::loadedDLC at the same index, and the two lists must stay in step. The module number
 * ties rows, held objects and postponed removals to their owner. Script calls go through callHook,
 * where a failure switches the module off. Rows that cannot go during a game wait in keptRows_
 * until a later load, hook or removal finds no game running.
 */
#include "shell/ExtensionHost.h"

#include <algorithm>

#include "Data/Texts.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Container.h"
#include "platform/serial/Sha256.h"
#include "shell/ExtensionApi.h"
#include "shell/ExtensionPackage.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

// Each call of a hook gets this many instructions and the state this much memory: far more
// than an extension's bookkeeping needs, far less than would stall a frame.
rt::ScriptLimits moduleLimits() {
    rt::ScriptLimits limits;
    // 16 shifted left by 20 is 16,777,216 bytes, or 16 MiB.
    limits.memoryBytes = std::size_t(16) << 20;
    limits.instructions = 2'000'000;
    limits.milliseconds = 100;
    return limits;
}

bool isDigest(std::string_view text) {
    // A SHA-256 digest is 32 bytes, so two hex digits a byte make 64. Empty text fails on the
    // length.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

rt::ScriptValue argumentOf(const std::optional<rt::Value>& argument) { return argument ? *argument : rt::Value(); }

} // namespace

ExtensionHost::ExtensionHost(int gameBuild) : gameBuild_(gameBuild) {
    // runningGame is looked up at the time of the call, so it may be set after construction; while
    // it is unset, no game counts as running.
    layers_.gameRunning = [this] { return runningGame && runningGame(); };
}

ExtensionHost::~ExtensionHost() {
    // Layers come off newest first, the reverse of the load order.
    for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) layers_.drop((*it)->number);
    // The callbacks stored here capture this host as a plain pointer, so they must be gone before
    // it is.
    GameData::loadedDLC.clear();
    modules_.clear();
    publishLoadedIds();
}

void ExtensionHost::refuse(const std::string& message, bool show) {
    problems_.push_back(message);
    logProblem("extension: " + message);
    if (show && onError) onError(message);
}

std::string ExtensionHost::loadFromBytes(std::span<const std::uint8_t> bytes, std::string_view expectedSha256) {
    // Postponed rows go first, so that the new module is checked against tables without them.
    settleTakeBacks();
    std::string why;
    // A malformed digest gets its own message, so a caller's slip is not taken for a damaged file.
    if (!isDigest(expectedSha256)) why = "module file: the expected digest is not 64 lower-case hex digits";
    else if (rt::sha256Hex(bytes) != expectedSha256) why = "module file: its SHA-256 digest does not match";
    else why = load(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The caller shows a refused load with its own context (the load queue's overlay).
    if (!why.empty()) refuse(why, false);
    return why;
}

std::string ExtensionHost::load(std::string_view bytes) {
    auto package = ExtensionPackage::read(bytes, tables_, gameBuild_);
    if (!package) return package.error;
    ExtensionPackage& p = package.value;

    auto module = std::make_shared<Module>();
    // The number is used up even if the load is then refused: after a refused module 3 the next
    // one is 4, and no two share rows or handles.
    module->number = nextNumber_++;
    module->id = p.id;
    module->name = p.name;
    module->version = p.version;
    module->label = p.label();
    module->build = p.build;

    // A row that breaks a cross-table check refuses the module, from its file or its initialize.
    const std::vector<std::string> before = ExtensionTables::check();
    // Each step runs only while why is empty, so the first failure is the one reported. The tables
    // are compared with their earlier problems twice, because initialize can put rows too;
    // problems that were there before do not count against this module.
    std::string why = p.applyTo(layers_, module->number);
    if (why.empty()) why = ExtensionTables::newProblem(before);
    if (why.empty()) why = start(module, p.script);
    if (why.empty()) why = ExtensionTables::newProblem(before);
    if (!why.empty()) {
        // Takes back whatever the failed steps left: rows, objects made by initialize and the
        // script state.
        unload(module);
        return module->label + ": " + why;
    }
    modules_.push_back(module);
    // Joins the list only after initialize has succeeded, so a module's hooks are not reachable
    // through loadedDLC while it is still starting.
    GameData::loadedDLC.push_back(content(module));
    publishLoadedIds();
    return {};
}

// Runs the script and its initialize; the module's puts land in its own layers meanwhile.
std::string ExtensionHost::start(const std::shared_ptr<Module>& module, const std::string& script) {
    if (script.empty()) return {};
    Texts::loadEveryLanguage();
    module->script = std::make_unique<rt::ScriptState>(moduleLimits(), [label = module->label](std::string_view line) {
        logProblem(label + ": " + std::string(line));
    });
    if (rt::Status installed = ExtensionApi::install(*this, *module); !installed) return installed.error;
    rt::ScriptResult ran = module->script->run(script, "script");
    // rawget looks past any metatable the script set on its globals. A script without initialize
    // still loads.
    if (ran)
        ran = module->script->run("local f = rawget(_G, 'initialize') if type(f) == 'function' then f(game) end",
                                  "initialize");
    if (ran) return {};
    module->script.reset();
    return std::string(rt::scriptFailureName(ran.failure)) + ": " + ran.error;
}

rt::ScriptResult ExtensionHost::callHook(Module& module, std::string_view function, const rt::ScriptValues& args) {
    settleTakeBacks();
    // This returns before disable, so a missing function is no failure of the module; removeDLC
    // relies on that when it calls remove.
    if (module.disabled || !module.script || !module.script->hasFunction(function))
        return rt::ScriptResult::fail(rt::ScriptFailure::NoFunction, "no function");
    rt::ScriptResult result = module.script->call(function, args);
    if (!result) disable(module, function, result);
    return result;
}

void ExtensionHost::disable(Module& module, std::string_view hook, const rt::ScriptResult& failure) {
    // A module that fails again while already off is not reported twice.
    if (module.disabled) return;
    module.disabled = true;
    const bool limit =
        failure.failure == rt::ScriptFailure::OutOfBudget || failure.failure == rt::ScriptFailure::OutOfMemory;
    // An ordinary script error leaves the rows and objects in place; running out of budget or
    // memory removes them.
    if (limit) takeBack(module);
    refuse(module.label + ": " + std::string(hook) + " failed (" + rt::scriptFailureName(failure.failure) + "): " +
           failure.error + (limit ? "; its changes are taken back" : "") + "; the extension is off for this run");
}

void ExtensionHost::takeBack(Module& module) {
    // A false answer means the rows had to stay, so the number is kept for settleTakeBacks. The
    // objects go at once either way.
    if (!layers_.takeBack(module.number)) keptRows_.push_back(module.number);
    releaseObjects(module.number);
}

void ExtensionHost::settleTakeBacks() {
    if (keptRows_.empty() || (runningGame && runningGame())) return;
    for (const int number : keptRows_) layers_.drop(number);
    keptRows_.clear();
}

DLCContent ExtensionHost::content(const std::shared_ptr<Module>& module) {
    DLCContent c;
    c.id = module->id;
    if (!module->script) return c;
    // The callbacks hold the module weakly, so a copy of them does not keep an unloaded module
    // alive; lock then gives null and the call does nothing.
    const std::weak_ptr<Module> weak = module;
    auto has = [&](const char* name) { return module->script->hasFunction(name); };
    // Hooks are bound by what the script has defined by the end of initialize. callFunction below
    // looks the name up at each call instead.
    if (has("onSetMode"))
        c.onSetMode = [this, weak](int mode) {
            if (auto m = weak.lock()) callHook(*m, "onSetMode", {mode});
        };
    if (has("onGameInit"))
        c.onGameInit = [this, weak] {
            if (auto m = weak.lock()) callHook(*m, "onGameInit");
        };
    if (has("onOverTown"))
        c.onOverTown = [this, weak](int town) {
            auto m = weak.lock();
            if (!m) return false;
            const rt::ScriptResult answer = callHook(*m, "onOverTown", {town});
            // Only a real boolean true as the first returned value counts; a returned 1 or a
            // handle gives false.
            return answer.ok() && !answer.values.empty() && !answer.values[0].isHandle() &&
                   answer.values[0].value().isBool() && answer.values[0].value().asBool();
        };
    if (has("onMissionCaravanEntersTown"))
        c.onMissionCaravanEntersTown = [this, weak](Caravan& caravan) {
            auto m = weak.lock();
            GameData* game = runningGame ? runningGame() : nullptr;
            if (!m || !game) return;
            // The hook receives a plain reference, but a handle needs the shared pointer, so it is
            // found in the game's list by address. A caravan not in that list calls nothing.
            for (const auto& held : game->Caravans)
                if (held.get() == &caravan) callHook(*m, "onMissionCaravanEntersTown", {handleFor(*m, held)});
        };
    c.callFunction = [this, weak](const std::string& name, const std::optional<rt::Value>& argument) {
        auto m = weak.lock();
        if (!m || !m->script || !m->script->hasFunction(name)) return false;
        callHook(*m, name, argument ? rt::ScriptValues{argumentOf(argument)} : rt::ScriptValues{});
        // True says that the function exists, not that it succeeded; a disabled module also
        // answers true.
        return true;
    };
    return c;
}

std::string ExtensionHost::removeDLC(int id) {
    if (runningGame && runningGame()) return "extensions cannot be removed while a game runs";
    settleTakeBacks();
    const std::vector<std::string> before = ExtensionTables::check();
    // The index moves on only past other ids, since erasing shifts the next module into place.
    // With ids 5, 7, 5 and 5 removed, the first goes, 7 slides to index 0 and is passed, and the
    // last goes from index 1.
    for (std::size_t i = 0; i < modules_.size();) {
        if (modules_[i]->id != id) {
            ++i;
            continue;
        }
        // A copy of the pointer, so the module outlives both its remove call and the erase.
        const std::shared_ptr<Module> module = modules_[i];
        callHook(*module, "remove");
        // remove may have changed the list (a module's function asked for more removals).
        const auto at = std::find(modules_.begin(), modules_.end(), module);
        if (at == modules_.end()) continue;
        i = std::size_t(at - modules_.begin());
        modules_.erase(at);
        GameData::loadedDLC.erase(GameData::loadedDLC.begin() + std::ptrdiff_t(i));
        unload(module);
    }
    publishLoadedIds();
    // A row of another module may lead to one that went: the removal stands, and says so.
    const std::string dangling = ExtensionTables::newProblem(before);
    if (dangling.empty()) return {};
    const std::string message = "removing extension " + std::to_string(id) + " left " + dangling;
    refuse(message);
    return message;
}

void ExtensionHost::unload(const std::shared_ptr<Module>& module) {
    layers_.drop(module->number);
    // Its rows are already dropped, so a later settling must not drop them again.
    std::erase(keptRows_, module->number);
    releaseObjects(module->number);
    module->script.reset();
}

void ExtensionHost::releaseObjects(int module) {
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->second.module != module) {
            ++it;
            continue;
        }
        // Erasing the entry gives up the host's own reference only; the object must also leave its
        // parent's children.
        if (auto& object = it->second.object; object && object->parent()) object->parent()->removeChild(object);
        it = held_.erase(it);
    }
}

void ExtensionHost::publishLoadedIds() {
    // Rebuilt from the list each time; modules sharing an id give one entry.
    GameData::loadedExtensions.clear();
    for (const auto& module : modules_) GameData::loadedExtensions[module->id] = true;
}

rt::ScriptHandle ExtensionHost::handleFor(Module& module, std::shared_ptr<rt::DisplayObject> object,
                                          const std::string& type) {
    const std::int64_t id = nextHandle_++;
    held_[id] = Held{module.number, std::move(object), nullptr, {}};
    return {type, id};
}

rt::ScriptHandle ExtensionHost::handleFor(Module& module, const std::shared_ptr<Caravan>& caravan, bool owned) {
    // A caravan this module already has a handle for keeps that number, so repeated town visits
    // add no entries. Display objects and persons get a new number at each call.
    for (const auto& [id, held] : held_)
        if (held.module == module.number && !held.object && held.caravan.lock() == caravan) return {"Caravan", id};
    const std::int64_t id = nextHandle_++;
    held_[id] = Held{module.number, nullptr, owned ? caravan : nullptr, caravan};
    return {"Caravan", id};
}

rt::ScriptHandle ExtensionHost::handleFor(Module& module, std::shared_ptr<Character> person) {
    const std::int64_t id = nextHandle_++;
    held_[id] = Held{module.number, nullptr, nullptr, {}, std::move(person)};
    return {"Character", id};
}

std::shared_ptr<rt::DisplayObject> ExtensionHost::displayObject(const Module& module,
                                                                const rt::ScriptHandle& handle) const {
    const auto it = held_.find(handle.id);
    // The handle's number decides, not its type text. A number that belongs to a caravan or person
    // gives null here, as its entry has no display object.
    return it == held_.end() || it->second.module != module.number ? nullptr : it->second.object;
}

std::shared_ptr<Caravan> ExtensionHost::caravan(const Module& module, const rt::ScriptHandle& handle) const {
    const auto it = held_.find(handle.id);
    // A caravan the host only watches gives null once its last owner has let it go, though the
    // entry remains.
    return it == held_.end() || it->second.module != module.number ? nullptr : it->second.caravan.lock();
}

std::shared_ptr<Character> ExtensionHost::person(const Module& module, const rt::ScriptHandle& handle) const {
    const auto it = held_.find(handle.id);
    return it == held_.end() || it->second.module != module.number ? nullptr : it->second.person;
}

} // namespace q2
