/*
 * Registers the functions a script module can call through the `game` table and then puts a
 * read-only proxy in front of that table. A call arrives as script values, is checked through
 * Args, and ends in an Answer that holds results or a reason for failure. Table changes turn the
 * record into JSON and go through commit(), which counts their memory, writes them to the module's
 * own layer and, once the module is loaded, takes back a change that breaks a check. Created
 * objects are returned as handles tied to the module. One Installer holds the shared counts and
 * lives in the registered closures.
 */
#include "shell/ExtensionApi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "Data/AnimationData.h"
#include "Data/Catalogue.h"
#include "Data/Presets.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"

namespace q2 {

namespace {

using json = nlohmann::json;
using Values = rt::ScriptValues;
using Answer = rt::Result<Values>;

Answer none() { return Answer::success({}); }
Answer fail(std::string why) { return Answer::failure(std::move(why)); }

// A table with both elements and named members becomes an object whose element keys count from 0:
// elements 10 and 20 with x = 5 give {"0": 10, "1": 20, "x": 5}. With elements alone it stays an
// array. Types not listed here, nil among them, become null.
json toJson(const rt::Value& v) {
    switch (v.type()) {
    case rt::Value::Type::Bool: return v.asBool();
    case rt::Value::Type::Integer: return v.asInt();
    case rt::Value::Type::Double: return v.asNumber();
    case rt::Value::Type::String: return v.asString();
    case rt::Value::Type::Array: {
        json out = json::array();
        for (const rt::Value& e : v.elements()) out.push_back(toJson(e));
        if (!v.members().empty()) {
            json object = json::object();
            for (std::size_t i = 0; i < out.size(); ++i) object[std::to_string(i)] = out[i];
            for (const auto& [key, value] : v.members()) object[std::string(key)] = toJson(value);
            return object;
        }
        return out;
    }
    case rt::Value::Type::Object: {
        json out = json::object();
        for (const auto& [key, value] : v.members()) out[std::string(key)] = toJson(value);
        return out;
    }
    default: return nullptr;
    }
}

// The arguments as the interface takes them; a missing one is nil.
struct Args {
    // Only a reference to the call's values: an Args must not outlive the call, so closures that
    // are kept copy what they need out of it.
    const Values& values;

    const rt::Value& at(std::size_t i) const {
        // The shared nil lets at() return a reference even when there is no such argument. A
        // handle reads as nil here too, and is reached through handle() instead.
        static const rt::Value nil;
        return i < values.size() && !values[i].isHandle() ? values[i].value() : nil;
    }
    bool given(std::size_t i) const { return i < values.size() && (values[i].isHandle() || !at(i).isNullish()); }
    std::optional<int> whole(std::size_t i, double minimum, double maximum) const {
        const rt::Value& v = at(i);
        if (!v.isNumber()) return std::nullopt;
        const double d = v.asNumber();
        // Written as a negated range test so that NaN, which fails every comparison, is refused as
        // well. 3.0 passes as 3 and 2.5 does not. The limits given by callers must lie within int,
        // or the cast below would not fit.
        if (!(d >= minimum && d <= maximum) || d != std::floor(d)) return std::nullopt;
        return int(d);
    }
    const rt::ScriptHandle* handle(std::size_t i) const { return i < values.size() ? values[i].handle() : nullptr; }
};

// Lives as long as the functions it registers: each holds it.
class Installer : public std::enable_shared_from_this<Installer> {
public:
    Installer(ExtensionHost& host, ExtensionHost::Module& module) : host_(host), module_(module) {}

    rt::Status run() {
        tableOperations();
        textOperations();
        factories();
        calls();
        // add() does nothing after the first failed registration, so one test after all the groups
        // is enough. The proxy comes last, because it wraps the finished `game` table.
        if (!status_) return status_;
        return readOnlyProxy();
    }

private:
    using Fn = std::function<Answer(const Args&)>;

    void add(const char* name, Fn fn) {
        if (!status_) return;
        status_ = module_.script->registerFunction(
            "game", name, [self = shared_from_this(), fn = std::move(fn)](const Values& values) {
                // Measured before the function runs, since commit() and keepObject() charge the
                // call by this number.
                self->callBytes_ = rt::hostBytes(values);
                return fn(Args{values});
            });
    }

    // What the host keeps for the script counts against its memory: false when it does not
    // fit, and the script's call is then stopped.
    bool hold(std::size_t rows, std::size_t objects) {
        // The script state is given the new total and not a difference. The counters change only
        // when that total is accepted, so after a refusal they still describe what is held.
        if (!module_.script->setHostMemory(rows + objects)) return false;
        rows_ = rows;
        objects_ = objects;
        return true;
    }

    // An object made for the script is kept until the module goes.
    std::optional<Answer> keepObject(std::size_t bytes) {
        // An empty result means the object fits. A dialogue of 100 by 50 asks for 100 * 50 * 8 =
        // 40000 bytes and is counted at 41024 with objectBytes added. Callers test this before
        // they make the object.
        if (hold(rows_, objects_ + objectBytes + bytes)) return std::nullopt;
        return fail("out of memory");
    }

    ExtensionTable* table(const char* name, std::string& why) const { return host_.tables().find(name, why); }

    // Reads argument i as a row number of the table. The message counts arguments from 1, as a
    // script author does, while i counts from 0.
    std::optional<int> key(const Args& a, std::size_t i, const ExtensionTable& t, std::string& why) const {
        auto k = a.whole(i, t.minKey(), t.maxKey());
        if (!k)
            why = t.name() + ": argument " + std::to_string(i + 1) + " is no row number from " +
                  std::to_string(t.minKey()) + " to " + std::to_string(t.maxKey());
        return k;
    }

    bool loading() const {
        const auto& loaded = host_.DLCLoaders();
        // A module counts as loading until the host lists it among its loaders, so the test is for
        // the absence of this very module object.
        return std::none_of(loaded.begin(), loaded.end(), [this](const auto& m) { return m.get() == &module_; });
    }

    // Makes the change (a put, deletion or edit in this module's layer; empty, or why it is
    // refused). While the module loads, its rows are checked across tables together once
    // initialize returns; later, each change is checked alone, and one that breaks a check is
    // taken back and fails.
    //
    // The module's layer at the key is counted at the bytes of the call that made it, or, for
    // an edit (kept beside the earlier ones), at those added to what it held.
    Answer commit(ExtensionTable& t, int k, const std::function<std::string()>& change, bool edits = false) {
        auto& layers = host_.layers();
        // The entry starts at 0 for a row not changed before. References into a std::map stay
        // valid when other entries are added, so giveBack can use this one later.
        std::size_t& kept = rowBytes_[{&t, k}];
        // With 500 bytes in rows, 200 of them kept for this row, and a call of 60 bytes, a put
        // leaves 60 for the row and 360 in total. An edit leaves 260 for the row and 560 in total.
        const std::size_t rowsBefore = rows_, keptBefore = kept, keptAfter = (edits ? kept : 0) + callBytes_;
        // Memory is charged before the change is made, so a module that is out of memory has
        // altered nothing.
        if (!hold(rows_ - kept + keptAfter, objects_)) return fail("out of memory");
        kept = keptAfter;
        auto giveBack = [&] {
            kept = keptBefore;
            hold(rowsBefore, objects_);
        };
        const bool checked = !loading();
        // The problems that exist already are noted first, so the module is refused only for one
        // its own change brings in.
        const std::vector<std::string> before = checked ? ExtensionTables::check() : std::vector<std::string>{};
        // The module's layer at this row is saved before the change, as the change may overwrite
        // it and restore() needs the earlier content.
        ExtensionLayers::Own saved = layers.own(module_.number, t, k);
        // Only the byte counts are put back on this path, so it relies on a refused change having
        // left the layer as it was.
        if (std::string why = change(); !why.empty()) {
            giveBack();
            return fail(std::move(why));
        }
        if (!checked) return none();
        std::string problem = ExtensionTables::newProblem(before);
        if (problem.empty()) return none();
        // The row goes back before the memory count does, and the caller gets the problem as the
        // reason for its failed call.
        layers.restore(module_.number, t, k, std::move(saved));
        giveBack();
        return fail(std::move(problem));
    }

    Answer erase(ExtensionTable& t, int k) {
        // A deletion is also something the layer keeps for the row: it replaces the earlier count
        // with the bytes of the remove call.
        return commit(t, k, [&] { return host_.layers().erase(module_.number, t, k); });
    }

    static std::string atRow(const ExtensionTable& t, int k, std::string why) {
        // An empty reason means success and must stay empty, or commit() would take the row's name
        // for a refusal.
        return why.empty() ? why : t.name() + " row " + t.keyText(k) + ": " + why;
    }

    Answer edit(ExtensionTable& t, int k, ExtensionLayers::Edit change) {
        return commit(
            t, k, [&] { return atRow(t, k, host_.layers().edit(module_.number, t, k, std::move(change))); }, true);
    }

    Answer putAt(ExtensionTable& t, int k, const json& row) {
        std::string why;
        // Parsing happens outside commit(), so a malformed record costs no memory and touches no
        // layer.
        auto parsed = t.parse(row, why);
        if (!parsed) return fail(t.name() + " row " + t.keyText(k) + ": " + why);
        // Asked before the parsed row is moved into the layer. It decides whether commit() adds
        // this call's bytes to those of earlier edits or replaces them.
        const bool edits = t.isEdit(*parsed);
        return commit(
            t, k, [&] { return atRow(t, k, host_.layers().write(module_.number, t, k, std::move(*parsed))); }, edits);
    }

    Answer put(const char* tableName, const Args& a, const json& row) {
        std::string why;
        ExtensionTable* t = table(tableName, why);
        if (!t) return fail(why);
        const auto k = key(a, 0, *t, why);
        if (!k) return fail(why);
        return putAt(*t, *k, row);
    }

    // The sprite tables take an atlas name and a sprite type as their first two arguments.
    std::optional<int> spriteKey(const Args& a, ExtensionTable& t, std::string& why) const {
        // The two arguments are joined into the table's text key: atlas "a" and type 3 look up
        // "a/3". A type that is not whole or out of range never reaches the lookup.
        const auto type = a.whole(1, 1, AnimationData::maxSpriteType);
        auto k = a.at(0).isString() && type ? t.key(a.at(0).asString() + "/" + std::to_string(*type)) : std::nullopt;
        if (!k) why = t.name() + ": arguments 1 and 2 are no atlas and sprite type, " + t.keyForm();
        return k;
    }

    void spriteOperations() {
        // Sets the box of one frame in one direction and leaves the sprite type's other frames
        // alone. Arguments are atlas, type, direction, frame and the box.
        add("setSpriteBoundaries", [this](const Args& a) -> Answer {
            std::string why;
            ExtensionTable& t = *table("spriteBoundaries", why);
            const auto k = spriteKey(a, t, why);
            if (!k) return fail(why);
            const auto direction = a.whole(2, 0, 3), frame = a.whole(3, 1, AnimationData::maxFrame);
            const auto bounds = AnimationData::parseBoundary(toJson(a.at(4)));
            const std::string row = "spriteBoundaries row " + t.keyText(*k) + ": ";
            if (!direction || !frame)
                return fail(row + "arguments 3 and 4 are no direction 0 to 3 and frame 1 to 9999");
            if (!bounds) return fail(row + "argument 5 is no {x, y, width, height} with a size of 0 or more");
            // A type without frames yet starts empty: a new atlas gets this one frame.
            return edit(t, *k,
                        [at = std::pair{*direction, *frame}, b = *bounds](const std::optional<std::any>& below,
                                                                          std::string&) -> std::optional<std::any> {
                            SpriteTypeBoundaries type =
                                below ? std::any_cast<const SpriteTypeBoundaries&>(*below) : SpriteTypeBoundaries{};
                            type.frames[at] = b;
                            return type;
                        });
        });
        // The frame pictures need no list made for them: they are library pictures by name.
        add("setSpriteDimensions", [this](const Args& a) -> Answer {
            std::string why;
            ExtensionTable& t = *table("spriteDimensions", why);
            const auto k = spriteKey(a, t, why);
            return k ? putAt(t, *k, toJson(a.at(2))) : fail(why);
        });
        for (const auto& [name, tableName] : {std::pair{"removeSpriteBoundaries", "spriteBoundaries"},
                                              std::pair{"removeSpriteDimensions", "spriteDimensions"}})
            add(name, [this, tableName = tableName](const Args& a) -> Answer {
                std::string why;
                ExtensionTable& t = *table(tableName, why);
                const auto k = spriteKey(a, t, why);
                return k ? erase(t, *k) : fail(why);
            });
    }

    Answer erase(const char* tableName, const Args& a) {
        std::string why;
        ExtensionTable* t = table(tableName, why);
        if (!t) return fail(why);
        const auto k = key(a, 0, *t, why);
        if (!k) return fail(why);
        return erase(*t, *k);
    }

    // set<Name>(id, record) / remove<Name>(id) over one table.
    void pair(const char* setName, const char* removeName, const char* tableName) {
        // The first argument is the row number and the second the whole record. A null removeName
        // registers the setter alone, as for the animation types.
        add(setName, [this, tableName](const Args& a) { return put(tableName, a, toJson(a.at(1))); });
        if (removeName) add(removeName, [this, tableName](const Args& a) { return erase(tableName, a); });
    }

    // Puts or removes place n of a town, on top of what this module's layer sees. Only the
    // last place can be removed, as the places after it would change their numbers. Worked
    // out again over a town that a lower module's removal changed, a place past its end, or
    // no longer its last, is passed over.
    Answer townPlace(const Args& a, bool adding) {
        std::string why;
        ExtensionTable* t = table("townPresets", why);
        const auto k = key(a, 0, *t, why);
        if (!k) return fail(why);
        const std::string row = "townPresets row " + std::to_string(*k) + ": ";
        // The row is taken as this module sees it, so places it added earlier count when the
        // number is checked.
        auto current = host_.layers().rowFor(module_.number, *t, *k);
        if (!current) return fail(row + "there is no such town");
        const int places = int(std::any_cast<const TownPreset&>(*current).locations.size());
        // Tested on its own, since an empty town would make the range below -1 to -1.
        if (!adding && places == 0) return fail(row + "the town has no place to remove");
        // In a town of 3 places, adding accepts 0 to 3, where 3 appends and 0 to 2 replace a
        // place; removing accepts only 2.
        const auto n = adding ? a.whole(1, 0, places) : a.whole(1, places - 1, places - 1);
        if (!n)
            return fail(row + "argument 2 is no place number " +
                        (adding ? "from 0 to " + std::to_string(places) : std::to_string(places - 1) + " (the last)"));
        // Left empty for a removal: the edit below tells the two cases apart by whether it holds a
        // place.
        std::optional<TownLocationPreset> place;
        if (adding) {
            place = Presets::parseTownLocation(toJson(a.at(2)), why);
            if (!place) return fail(row + "place " + std::to_string(*n) + ": " + why);
        } else if (host_.layers().deleting()) {
            return fail(row + "removing a place is refused while a game runs");
        }
        return edit(*t, *k,
                    [at = std::size_t(*n), place](const std::optional<std::any>& below,
                                                  std::string& problem) -> std::optional<std::any> {
                        const std::size_t size = below ? std::any_cast<const TownPreset&>(*below).locations.size() : 0;
                        // The range is tested again against the row the edit is applied to, which
                        // may have another length by then. For place 2, a put needs at least 2
                        // places there and a removal exactly 3.
                        if (!below || (place ? at > size : at + 1 != size)) {
                            problem = "place " + std::to_string(at) + " is not there to change";
                            return std::nullopt;
                        }
                        // Works on a copy, so the row below keeps its places for the layer it
                        // belongs to.
                        TownPreset town = std::any_cast<const TownPreset&>(*below);
                        if (!place) town.locations.pop_back();
                        else if (at == size) town.locations.push_back(*place);
                        else town.locations[at] = *place;
                        return town;
                    });
    }

    // Each name here becomes a function of `game`, and the last string names the table it writes.
    // Most are plain pairs of a put and a deletion; the others reshape their arguments or work on
    // part of a row.
    void tableOperations() {
        spriteOperations();
        pair("setWeaponAnimationType", nullptr, "AnimationTypes");
        pair("setWeapon", "removeWeapon", "Weapons");
        add("setItem", [this](const Args& a) {
            // Two separate arguments are packed into one array, the form in which the Items table
            // is given its record.
            return put("Items", a, json::array({toJson(a.at(1)), toJson(a.at(2))}));
        });
        add("removeItem", [this](const Args& a) { return erase("Items", a); });
        pair("setGood", "removeGood", "Goods");
        pair("setCaliber", "removeCaliber", "Calibers");
        pair("setAmmo", "removeAmmo", "Ammo");
        pair("setAttachment", "removeAttachment", "Attachments");
        pair("addRecipe", "removeRecipe", "workshopRecipes");
        pair("setDialogueEntry", "removeDialogueEntry", "entries");
        add("addResponsesToDialogueEntry", [this](const Args& a) {
            // Wraps the responses under "add", or "remove" in the next function, and sends them
            // through the same parser as a full dialogue entry. Whether the row counts as an edit
            // or a replacement is then decided in putAt().
            return put("entries", a, json{{"add", toJson(a.at(1))}});
        });
        add("removeResponsesFromDialogueEntry", [this](const Args& a) {
            return put("entries", a, json{{"remove", toJson(a.at(1))}});
        });
        pair("addDialogueResponse", "removeDialogueResponse", "responses");
        pair("setLocation", "removeLocation", "townPresets");
        add("addTownLocation", [this](const Args& a) { return townPlace(a, true); });
        add("removeTownLocation", [this](const Args& a) { return townPlace(a, false); });
        pair("addCharacterName", "removeCharacterName", "characterNames");
        pair("setDialogueDefault", "removeDialogueDefault", "defaultDefaults");
        pair("setCharacterFaction", "removeCharacterFaction", "defaultCharacterFactions");
        pair("setArmor", "removeArmor", "Armor");
        pair("setMissionDescription", "removeMissionDescription", "missionDescriptions");
    }

    void textOperations() {
        // One language of the id's row, on top of what this module's layer sees.
        add("setText", [this](const Args& a) -> Answer {
            std::string why;
            ExtensionTable* t = table("texts", why);
            const auto k = key(a, 0, *t, why);
            if (!k) return fail(why);
            const auto language = a.whole(1, 1, 1000);
            if (!language) return fail("texts row " + std::to_string(*k) + ": argument 2 is no language number");
            if (!a.at(2).isString()) return fail("texts row " + std::to_string(*k) + ": argument 3 is not a text");
            return edit(*t, *k,
                        [language = *language, text = a.at(2).asString()](const std::optional<std::any>& below,
                                                                          std::string&) -> std::optional<std::any> {
                            // Starts from the languages already in the row below, or from none,
                            // and replaces only the one asked for. A second setText for another
                            // language therefore keeps the first.
                            Texts::Row row = below ? std::any_cast<const Texts::Row&>(*below) : Texts::Row{};
                            row[language] = Texts::Entry{text, {}, {}, "extension", 0};
                            return row;
                        });
        });
        add("removeTextEntry", [this](const Args& a) { return erase("texts", a); });
        add("fetchText", [](const Args& a) -> Answer {
            const auto id = a.whole(0, -1e9, 1e9);
            if (!id) return fail("argument 1 is no text id");
            // A gender outside 0 to 2 is treated like a missing one and becomes 1; a bad length
            // becomes 0. Only a bad id makes the call fail.
            const int gender = a.given(1) ? a.whole(1, 0, 2).value_or(1) : 1;
            const int maxLength = a.given(2) ? a.whole(2, 0, 1e9).value_or(0) : 0;
            return Answer::success({Texts::fetch(*id, gender, maxLength)});
        });
    }

    // Null both when the host has no runningGame callback and when that callback finds no game, so
    // callers need a single test.
    GameData* game() const { return host_.runningGame ? host_.runningGame() : nullptr; }

    void factories() {
        add("createCaravan", [this](const Args& a) -> Answer {
            GameData* g = game();
            if (!g) return fail("a caravan needs a running game");
            const auto type = a.whole(0, 0, 1e9);
            if (!type || !Presets::caravanType(*type)) return fail("argument 1 is no caravan type");
            // The type is checked before memory is charged, so a refused call leaves the counts as
            // they were.
            if (auto refused = keepObject(sizeof(Caravan))) return *refused;
            // Without a map mode the caravan is made with no map symbols container.
            auto caravan = std::make_shared<Caravan>(*type, g->mapMode ? g->mapMode->mapSymbols : nullptr, g);
            return Answer::success({host_.handleFor(module_, caravan, true)});
        });
        // Keys the record leaves out, or gives in the wrong kind, are drawn as for anyone else.
        add("createCharacter", [this](const Args& a) -> Answer {
            const rt::Value& settings = a.at(0);
            // A script table without named members can arrive as an array, so both kinds are
            // accepted as settings.
            if (!settings.isObject() && !settings.isArray()) return fail("argument 1 is no settings table");
            auto person = std::make_shared<Character>(CharacterSettings::fromJson(toJson(settings).dump()));
            return Answer::success({host_.handleFor(module_, std::move(person))});
        });
        add("createDialogue", [this](const Args& a) -> Answer {
            const auto width = a.whole(0, 1, 4096), height = a.whole(1, 1, 4096);
            if (!width || !height) return fail("width and height are whole numbers from 1 to 4096");
            // A panel keeps two layers of its size, four bytes a pixel each.
            if (auto refused = keepObject(std::size_t(*width) * std::size_t(*height) * 8)) return *refused;
            return Answer::success({host_.handleFor(module_, std::make_shared<Dialogue>(*width, *height), "Dialogue")});
        });
        add("createEngineText", [this](const Args& a) -> Answer {
            // The text is charged at the size of the call that made it, so a long string costs the
            // module more than a short one.
            if (auto refused = keepObject(callBytes_)) return *refused;
            auto text = std::make_shared<EngineText>(
                a.at(0).isString() ? a.at(0).asString() : "", unsigned(a.whole(1, 0, 0xFFFFFF).value_or(0xFFFFFF)),
                a.given(2) ? a.at(2).asNumber(12) : 12, a.at(3).isString() ? a.at(3).asString() : "center",
                a.at(4).asNumber(0), a.at(5).asNumber(0), a.at(6).asNumber(), a.at(7).asNumber(), a.at(8).asBool(),
                a.at(9).asBool(), "", a.at(11).isString() ? a.at(11).asString() : "regular");
            return Answer::success({host_.handleFor(module_, text, "EngineText")});
        });
        // The click function is the name of one of the module's functions.
        add("createButton", [this](const Args& a) -> Answer {
            const auto style = a.whole(0, 1, 10);
            if (!style) return fail("argument 1 is no button style from 1 to 10");
            if (auto refused = keepObject(callBytes_)) return *refused;
            // Stays empty when argument 2 is not a string: the button is still made, without a
            // script function behind it.
            Button::Function click;
            if (a.at(1).isString())
                click = [host = &host_, number = module_.number, name = a.at(1).asString()] {
                    for (const auto& m : host->DLCLoaders())
                        if (m->number == number) host->callHook(*m, name);
                };
            ButtonLabel label;
            if (a.at(2).isString()) label = a.at(2).asString();
            auto button = std::make_shared<Button>(*style, std::move(click), std::move(label), nullptr, nullptr,
                                                   a.at(5).asBool());
            return Answer::success({host_.handleFor(module_, button, "Button")});
        });
        add("playerCaravan", [this](const Args&) -> Answer {
            GameData* g = game();
            // The player's caravan is the first in the list, so an empty list or an empty first
            // place is answered as if no game ran.
            if (!g || g->Caravans.empty() || !g->Caravans[0]) return fail("no game runs");
            return Answer::success({host_.handleFor(module_, g->Caravans[0])});
        });
        add("addCargo", [this](const Args& a) -> Answer {
            const rt::ScriptHandle* h = a.handle(0);
            auto caravan = h ? host_.caravan(module_, *h) : nullptr;
            if (!caravan) return fail("argument 1 is no caravan");
            const auto type = a.whole(1, 1, 1e9);
            if (!type || !Catalogue::hasRow(*type)) return fail("argument 2 is no item type");
            const double amount = a.at(2).asNumber();
            // The negated test refuses NaN along with zero and negative amounts. Fractions are
            // allowed, up to a million.
            if (!(amount > 0 && amount <= 1e6)) return fail("argument 3 is no amount above 0");
            caravan->addCargo(*type, amount);
            return none();
        });
        add("place", [this](const Args& a) -> Answer {
            const rt::ScriptHandle* h = a.handle(0);
            auto object = h ? host_.displayObject(module_, *h) : nullptr;
            if (!object) return fail("argument 1 is no object made by this extension");
            GameData* g = game();
            // Checked before the position is written, so a failed call leaves the object where it
            // was.
            if (!g || !g->currentScreenContainer) return fail("no game screen is shown");
            object->x = a.at(1).asNumber(0);
            object->y = a.at(2).asNumber(0);
            g->currentScreenContainer->addChild(object);
            return none();
        });
    }

    void calls() {
        add("executeDLCOnInit", [this](const Args&) -> Answer {
            // Without a game this does nothing and still succeeds, so a module can call it at any
            // time.
            if (GameData* g = game()) g->executeDLCOnInit();
            return none();
        });
        add("executeDLCFunction", [](const Args& a) -> Answer {
            const auto id = a.whole(0, 0, 1e9);
            if (!id || !a.at(1).isString()) return fail("takes an extension id and a function name");
            // Called on the class and not on a game object, so it does not ask for a running game.
            // The third argument is passed on only when given, which keeps "no argument" apart
            // from a value.
            GameData::executeDLCFunction(*id, a.at(1).asString(),
                                         a.given(2) ? std::optional<rt::Value>(a.at(2)) : std::nullopt);
            return none();
        });
        add("setFullScreen", [this](const Args&) {
            // The window callbacks are optional: when the host has not set one, the call succeeds
            // without effect.
            if (host_.setFullScreen) host_.setFullScreen();
            return none();
        });
        add("setWindowMode", [this](const Args&) {
            if (host_.setWindowMode) host_.setWindowMode();
            return none();
        });
    }

    // Registers the changing fields as functions in a helper table, gameFields, and then runs a
    // short script that hides both tables behind a new `game`. These closures hold a plain `this`;
    // the functions registered by add() keep the Installer alive for them.
    rt::Status readOnlyProxy() {
        auto& state = *module_.script;
        for (auto [name, fn] : std::initializer_list<std::pair<const char*, rt::ScriptState::HostFunction>>{
                 {"build", [this](const Values&) { return Answer::success({host_.gameBuild()}); }},
                 {"inGame", [this](const Values&) { return Answer::success({game() != nullptr}); }},
                 {"loadedDLC", [](const Values&) {
                      // A new array is made on each read, so a script that changes it does not
                      // touch the host's list.
                      rt::Value ids = rt::Value::array();
                      for (const DLCContent& c : GameData::loadedDLC) ids.push(c.id);
                      return Answer::success({ids});
                  }}})
            if (rt::Status s = state.registerFunction("gameFields", name, fn); !s) return s;
        // The new `game` is an empty table, so reads of any key reach __index and plain
        // assignments reach __newindex, which raises an error. Fields are tried first and called
        // on each read, so game.inGame gives the state of that moment. The two real tables stay
        // reachable only through the script's locals, because gameFields is cleared and `game`
        // replaced. Setting __metatable to false keeps scripts from fetching or replacing the
        // metatable, and level 2 puts the error at the line that tried to write.
        const rt::ScriptResult made = state.run(R"(
local api, fields = game, gameFields
gameFields = nil
game = setmetatable({}, {
  __index = function(_, key)
    local field = fields[key]
    if field then return field() end
    return api[key]
  end,
  __newindex = function(_, key) error("game." .. tostring(key) .. " is read-only", 2) end,
  __metatable = false,
}))",
                                                "game");
        return made ? rt::Status::success() : rt::Status::failure(made.error);
    }

    // Above what an object's arguments take: its own bookkeeping on the host.
    static constexpr std::size_t objectBytes = 1024;

    // The host and the module are held by reference, so both must outlive the script functions
    // that use them.
    ExtensionHost& host_;
    ExtensionHost::Module& module_;
    // Holds the first failed registration; add() skips the later ones, so that reason is the one
    // run() returns.
    rt::Status status_ = rt::Status::success();
    // What the host keeps for the script: the bytes of the current call's arguments, of the
    // module's layer at each row it changed, and of the objects made for it.
    std::size_t callBytes_ = 0;
    // Keyed by table and row number, since the same number can occur in several tables.
    std::map<std::pair<const ExtensionTable*, int>, std::size_t> rowBytes_;
    // rows_ is the sum of the counts in rowBytes_. objects_ only grows, as objects are counted
    // until the module goes.
    std::size_t rows_ = 0, objects_ = 0;
};

} // namespace

rt::Status ExtensionApi::install(ExtensionHost& host, ExtensionHost::Module& module) {
    // The Installer must be owned by a shared_ptr before run() starts, because add() calls
    // shared_from_this(). This pointer is dropped when run() returns, and the registered functions
    // own the object from then on.
    return std::make_shared<Installer>(host, module)->run();
}

} // namespace q2
