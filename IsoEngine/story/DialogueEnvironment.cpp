/*
 * Lets conversation scripts read and change the game through handles, each a type name and a
 * number that packs the screen with a payload. DialogueEnvironment::enter registers a screen and
 * returns the handle a script starts from; reading fields of it yields further handles, down to a
 * town location or a cargo stack. For each type install names the functions that read, write,
 * count and call. They resolve the number through target first, so after
 * DialogueEnvironment::leave the handles a script has kept give errors instead of reaching the
 * screen.
 */
#include "IsoEngine/story/DialogueEnvironment.h"

#include <cmath>
#include <map>
#include <string>

#include "Data/DialogueVocabulary.h"
#include "Data/Dialogues.h"
#include "Data/Qavrelin2MainStory.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/economy/TownLocation.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "IsoEngine/story/DialogueScreen.h"
#include "platform/script/ScriptState.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

using rt::Result;
using rt::ScriptField;
using rt::ScriptHandle;
using rt::ScriptValue;
using rt::ScriptValues;
using rt::Status;
using rt::Value;

// Every handle's number carries its screen above this many bits, and what it points at below.
constexpr int screenShift = 40;
// The low 40 bits. Screen 3 with payload 5 is 3 << 40 | 5: shifting right by 40 gives back 3, and
// this mask gives back 5.
constexpr std::int64_t payloadMask = (std::int64_t(1) << screenShift) - 1;

// The screens are not owned. A row has to be taken out by leave before its screen is destroyed,
// because target follows the pointer.
std::map<std::int64_t, DialogueScreen*> screens;
// Counts up and is not turned back, so a handle from an ended conversation cannot come to mean a
// later screen. It starts at 1, which leaves 0 free for "no screen" in idOf.
std::int64_t nextScreen = 1;
// The script generation that the object types were last defined for; install compares it with the
// current one.
int installedGeneration = 0;

// A handle's number taken apart. What the payload means depends on the type: a town number, a
// position in a list, an index of a story map, or 0 where the type needs none.
struct Target {
    DialogueScreen* screen = nullptr;
    std::int64_t payload = 0;
};

// Every access passes through here before it touches the game. Success means the screen is
// registered, has its GD and has not left, which is why callers follow screen->GD without a check
// of their own. They still have to check what the payload points at.
Result<Target> target(std::int64_t id) {
    const auto it = screens.find(id >> screenShift);
    if (it == screens.end() || !it->second->GD || it->second->hasLeft())
        return Result<Target>::failure("the conversation has ended: nothing of its screen may be used");
    return Result<Target>::success({it->second, id & payloadMask});
}

// Searches by pointer, as the rows are keyed by number. A screen that is not registered gives 0,
// and target refuses that because no screen has the number 0. The payload must be non-negative and
// below 2^40, or it would run into the screen's bits.
std::int64_t idOf(const DialogueScreen* screen, std::int64_t payload) {
    for (const auto& [key, s] : screens)
        if (s == screen) return key << screenShift | payload;
    return 0;
}

// The type must be one of the names defined in install, since that name selects the functions the
// handle is served by.
ScriptHandle handle(const char* type, const DialogueScreen* screen, std::int64_t payload = 0) {
    return {type, idOf(screen, payload)};
}

// The flag beside the value tells a plain field (false) from a method (true). A method carries no
// value; the type's call function gets its name when the script calls it.
Result<ScriptField> value(ScriptValue v) { return Result<ScriptField>::success({std::move(v), false}); }
Result<ScriptField> method() { return Result<ScriptField>::success({{}, true}); }
Result<ScriptField> noField(const std::string& why) { return Result<ScriptField>::failure(why); }
Result<ScriptValues> results(ScriptValues v = {}) { return Result<ScriptValues>::success(std::move(v)); }
Result<ScriptValues> refused(const std::string& why) { return Result<ScriptValues>::failure(why); }

// A number or a handle used as key comes out as an empty name, so the getters can compare with
// their literal names without looking at the kind of key first.
std::string keyName(const ScriptValue& key) {
    return !key.isHandle() && key.value().isString() ? key.value().asString() : std::string();
}

// A key as messages quote it: a name, or a number as written.
std::string keyText(const ScriptValue& key) {
    if (key.isHandle()) return "(a handle)";
    return key.value().isNumber() ? rt::numberToString(key.value().asNumber()) : key.value().asString();
}

std::optional<double> numberOf(const ScriptValue& v) {
    if (v.isHandle() || !v.value().isNumber()) return std::nullopt;
    return v.value().asNumber();
}

// Takes 3.0 as 3 and refuses 3.5. NaN fails the floor comparison because it is unequal to itself,
// and infinity passes that but fails the limit. Up to 1e15 a double holds whole numbers exactly,
// so the cast loses nothing.
std::optional<std::int64_t> wholeOf(const ScriptValue& v) {
    const auto n = numberOf(v);
    if (!n || std::floor(*n) != *n || std::abs(*n) > 1e15) return std::nullopt;
    return std::int64_t(*n);
}

// The arguments a method needs, as numbers; the rest fall back to their defaults.
Result<std::vector<double>> numbers(const std::string& name, const ScriptValues& args, std::size_t needed) {
    std::vector<double> out;
    // Arguments beyond the needed ones are checked too, so one handle or string among them refuses
    // the whole call. The position in the message counts from 1.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto n = numberOf(args[i]);
        if (!n)
            return Result<std::vector<double>>::failure(name + ": argument " + std::to_string(i + 1) +
                                                        " is not a number");
        out.push_back(*n);
    }
    // Only too few is an error. Surplus numbers are passed on, and a caller with optional
    // arguments looks at the size of the list.
    if (out.size() < needed)
        return Result<std::vector<double>>::failure(name + " takes " + std::to_string(needed) + " numbers");
    return Result<std::vector<double>>::success(std::move(out));
}

Status readOnly(const std::string& name) { return Status::failure("'" + name + "' cannot be written"); }

ScriptValue boolean(bool b) { return ScriptValue(Value(b)); }
ScriptValue number(double d) { return ScriptValue(Value(d)); }

// The player's caravan is the first in the list. Null when the list is empty or its first slot is,
// so callers must check.
Caravan* player(DialogueScreen& s) { return s.GD && !s.GD->Caravans.empty() ? s.GD->Caravans[0].get() : nullptr; }

// Null for a number out of range and also for an empty slot in the list. The range is tested
// before the cast, which would turn a negative number into a huge one.
Town* townOf(DialogueScreen& s, std::int64_t number) {
    if (!s.GD || number < 0 || number >= std::int64_t(s.GD->Towns.size())) return nullptr;
    return s.GD->Towns[std::size_t(number)].get();
}

// --- the screen ---------------------------------------------------------------------------

Result<ScriptField> screenGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    DialogueScreen& s = *t.value.screen;
    const std::string name = keyName(key);
    // The vocabulary decides which names exist at all; the lines below only pick out those that
    // are values.
    if (!DialogueVocabulary::screenNames().count(name)) return noField("unknown name '" + name + "'");
    if (name == "Story") return value(handle("Story", &s));
    if (name == "GD") return value(handle("GD", &s));
    if (name == "MathFunctions") return value(handle("MathFunctions", &s));
    if (name == "characterNames") return value(handle("characterNames", &s));
    if (name == "currentEntry") return value(number(s.currentEntry));
    if (name == "character") return value(number(s.character));
    // Whatever vocabulary name is left counts as a method. A name added there for a value needs
    // its own line above, and one added for a method needs a row in the table of screenCall.
    return method();
}

// Only currentEntry can be written. Other names fail either way, but the message tells a misspelt
// name from one that exists and is read-only.
Status screenSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    const std::string name = keyName(key);
    if (name != "currentEntry") {
        if (!DialogueVocabulary::screenNames().count(name)) return Status::failure("unknown name '" + name + "'");
        return readOnly(name);
    }
    const auto entry = wholeOf(v);
    if (!entry) return Status::failure("currentEntry takes an entry id");
    t.value.screen->currentEntry = int(*entry);
    return Status::success();
}

Result<ScriptValues> screenCall(std::int64_t id, const std::string& name, const ScriptValues& args) {
    const auto t = target(id);
    if (!t) return refused(t.error);
    DialogueScreen& s = *t.value.screen;
    // The fewest numbers each method takes. The table is also the list of what can be called, and
    // its counts are what allows the chain below to index a[0] to a[3] unchecked: raise the count
    // whenever a branch reads a further argument.
    static const std::map<std::string, std::size_t, std::less<>> needed{{"leave", 0},
                                                                        {"refresh", 0},
                                                                        {"getCurrentRelationship", 0},
                                                                        {"waitEffect", 0},
                                                                        {"setCurrentDefault", 1},
                                                                        {"affectCurrentRelationship", 1},
                                                                        {"getSpecificReputation", 1},
                                                                        {"acceptQuest", 1},
                                                                        {"completeQuest", 1},
                                                                        {"failQuest", 1},
                                                                        {"executeMajorEvent", 1},
                                                                        {"wrongAnswerToMarco", 1},
                                                                        {"roundHalfUp", 1},
                                                                        {"openLocation", 2},
                                                                        {"affectSpecificReputation", 2},
                                                                        {"max", 2},
                                                                        {"min", 2},
                                                                        {"CalcDistance", 4}};
    const auto least = needed.find(name);
    if (least == needed.end()) return refused("'" + name + "' cannot be called");
    const auto n = numbers(name, args, least->second);
    if (!n) return refused(n.error);
    // Two methods have optional arguments: openLocation a third and waitEffect a first, both
    // passed as nullopt when absent. Numbers meant as ids are cut to int, while relationship and
    // reputation changes keep their fraction. In roundHalfUp, halves go upwards for negative
    // numbers too: 2.5 gives 3 and -2.5 gives -2.
    const std::vector<double>& a = n.value;
    if (name == "leave") s.leave();
    else if (name == "refresh") s.refresh();
    else if (name == "setCurrentDefault") s.setCurrentDefault(int(a[0]));
    else if (name == "affectCurrentRelationship") s.affectCurrentRelationship(a[0]);
    else if (name == "getCurrentRelationship") return results({number(s.getCurrentRelationship())});
    else if (name == "affectSpecificReputation") s.affectSpecificReputation(int(a[0]), a[1]);
    else if (name == "getSpecificReputation") return results({number(s.getSpecificReputation(int(a[0])))});
    else if (name == "openLocation")
        s.openLocation(int(a[0]), int(a[1]), a.size() > 2 ? std::optional<int>(int(a[2])) : std::nullopt);
    else if (name == "acceptQuest") s.acceptQuest(int(a[0]));
    else if (name == "completeQuest") s.completeQuest(int(a[0]));
    else if (name == "failQuest") s.failQuest(int(a[0]));
    else if (name == "executeMajorEvent") s.executeMajorEvent(int(a[0]));
    else if (name == "wrongAnswerToMarco") s.wrongAnswerToMarco(int(a[0]));
    else if (name == "waitEffect") s.waitEffect(a.empty() ? std::nullopt : std::optional<int>(int(a[0])));
    else if (name == "max") return results({number(std::max(a[0], a[1]))});
    else if (name == "min") return results({number(std::min(a[0], a[1]))});
    else if (name == "roundHalfUp") return results({number(std::floor(a[0] + 0.5))});
    else if (name == "CalcDistance") return results({number(MathFunctions::CalcDistance(a[0], a[1], a[2], a[3]))});
    // Reached by the methods that answer nothing; those with an answer have returned it already.
    return results();
}

// --- the helpers ------------------------------------------------------------------------

Result<ScriptField> mathGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    const std::string name = keyName(key);
    if (name == "random" || name == "CalcDistance") return method();
    return noField("MathFunctions has no member '" + name + "' here");
}

Result<ScriptValues> mathCall(std::int64_t id, const std::string& name, const ScriptValues& args) {
    const auto t = target(id);
    if (!t) return refused(t.error);
    // The getter offers just two methods, so a name other than random is taken to be CalcDistance
    // with its four coordinates.
    const auto n = numbers(name, args, name == "random" ? 2 : 4);
    if (!n) return refused(n.error);
    const auto& a = n.value;
    // The third argument is a switch that is on when left out; only an explicit 0 turns it off.
    if (name == "random") return results({number(MathFunctions::random(a[0], a[1], a.size() < 3 || a[2] != 0))});
    return results({number(MathFunctions::CalcDistance(a[0], a[1], a[2], a[3]))});
}

Result<ScriptField> namesGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    const auto number = wholeOf(key);
    if (!number) return noField("characterNames is indexed by character number");
    const auto& table = Dialogues::characterNames();
    const auto it = table.find(int(*number));
    // A character without an entry reads as nil, not as an error, so a script can test for it. A
    // key that is no whole number is an error.
    return value(it == table.end() ? ScriptValue() : ScriptValue(Value(it->second)));
}

// --- the story record ---------------------------------------------------------------------

const char* const storyMaps[] = {"dialogueDefaults", "characterRelations", "specificReputations", "characterFactions"};

// The position found here becomes the payload of a StoryMap handle, and storyMapGet and
// storyMapSet switch on it. The order of storyMaps and the cases there must therefore change
// together; characterFactions, the last, is their default case.
int storyMapIndex(const std::string& name) {
    for (int i = 0; i < 4; ++i)
        if (name == storyMaps[i]) return i;
    return -1;
}

Result<ScriptField> storyGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    DialogueScreen& s = *t.value.screen;
    const std::string name = keyName(key);
    // An undeclared name is refused before the record is asked, so a misspelt member gives an
    // error instead of reading as nil.
    if (!Qavrelin2MainStory::declared(name)) return noField("Story has no member '" + name + "'");
    if (!s.Story) return noField("there is no story record");
    // The four numbered tables are not copied out: the script gets a handle, and each index into
    // it goes to storyMapGet or storyMapSet.
    if (const int map = storyMapIndex(name); map >= 0) return value(handle("StoryMap", &s, map));
    const Value v = s.Story->get(name);
    return value(v.isUndefined() ? ScriptValue() : ScriptValue(v));
}

Status storySet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    DialogueScreen& s = *t.value.screen;
    const std::string name = keyName(key);
    if (!Qavrelin2MainStory::declared(name)) return Status::failure("Story has no member '" + name + "'");
    // A whole table cannot be replaced by assignment; its entries are written one by one through
    // storyMapSet.
    if (storyMapIndex(name) >= 0 || !s.Story) return Status::failure("Story." + name + " is written by number");
    Value written = v.isHandle() ? Value() : v.value();
    // A whole number is offered as a double first. If the member refuses that, the last attempt
    // below offers the value as the script gave it.
    if (written.isInteger()) written = Value(double(written.asInt()));
    // nil clears a member: a time or number has no value again, a flag is false.
    if (written.isNullish() &&
        (s.Story->set(name, Value(Qavrelin2MainStory::noTime)) || s.Story->set(name, Value(false))))
        return Status::success();
    if (s.Story->set(name, written)) return Status::success();
    // Second attempt, with the unconverted value, for a member that takes the integer but not the
    // double made from it.
    if (v.isHandle() || !s.Story->set(name, v.value()))
        return Status::failure("Story." + name + " cannot hold that value");
    return Status::success();
}

Result<ScriptField> storyMapGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    DialogueScreen& s = *t.value.screen;
    const auto k = wholeOf(key);
    const int map = int(t.value.payload);
    if (!k) return noField(std::string("Story.") + storyMaps[map] + " is indexed by number");
    const int n = int(*k);
    // Followed without a check because storyGet hands out this kind of handle only when there is a
    // story record.
    auto& story = *s.Story;
    // Reading uses find, so asking for a number does not create an entry. What a missing entry
    // gives differs: nil for dialogue defaults and factions, 0 for relations and reputations.
    switch (map) {
    case 0: {
        const auto it = story.dialogueDefaults.find(n);
        return value(it == story.dialogueDefaults.end() ? ScriptValue() : number(it->second));
    }
    case 1: {
        // NaN counts like a missing entry, so a script can do sums with the relation without
        // testing it first.
        const auto it = story.characterRelations.find(n);
        return value(number(it == story.characterRelations.end() || std::isnan(it->second) ? 0 : it->second));
    }
    case 2: {
        const auto it = story.specificReputations.find(n);
        return value(number(it == story.specificReputations.end() || std::isnan(it->second) ? 0 : it->second));
    }
    default: {
        const auto it = story.characterFactions.find(n);
        return value(it == story.characterFactions.end() ? ScriptValue() : number(it->second));
    }
    }
}

Status storyMapSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    auto& story = *t.value.screen->Story;
    const auto k = wholeOf(key);
    const auto n = numberOf(v);
    const int map = int(t.value.payload);
    // Both sides must be numbers, which means that assigning nil does not remove an entry but
    // fails.
    if (!k || !n) return Status::failure(std::string("Story.") + storyMaps[map] + " takes a number by number");
    // Indexing creates the entry if it is not there yet. Defaults and factions are cut to int, so
    // 2.7 is stored as 2, while relations and reputations keep the fraction.
    switch (map) {
    case 0: story.dialogueDefaults[int(*k)] = int(*n); break;
    case 1: story.characterRelations[int(*k)] = *n; break;
    case 2: story.specificReputations[int(*k)] = *n; break;
    default: story.characterFactions[int(*k)] = int(*n); break;
    }
    return Status::success();
}

// --- the game ---------------------------------------------------------------------------

Result<ScriptField> gameGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    DialogueScreen& s = *t.value.screen;
    GameData& g = *s.GD;
    const std::string name = keyName(key);
    if (!DialogueVocabulary::gameNames().count(name)) return noField("GD has no member '" + name + "'");
    if (name == "Towns") return value(handle("Towns", &s));
    if (name == "Caravans") return value(handle("Caravans", &s));
    // The same handle that the screen's own Story name gives, so both ways lead to one record.
    if (name == "Story") return value(handle("Story", &s));
    if (name == "mapMode") return value(handle("MapMode", &s));
    if (name == "Time") return value(number(g.Time));
    // Not set reads as nil, which keeps it apart from mode 0.
    if (name == "cameFromMode") return value(g.cameFromMode ? number(*g.cameFromMode) : ScriptValue());
    if (name == "adultContent") return value(boolean(g.adultContent));
    if (name == "difficulty") return value(number(g.difficulty));
    // As on the screen, the vocabulary names that are left count as methods and are sorted out by
    // gameCall.
    return method();
}

Status gameSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    const std::string name = keyName(key);
    if (name != "cameFromMode") {
        if (!DialogueVocabulary::gameNames().count(name)) return Status::failure("GD has no member '" + name + "'");
        return readOnly("GD." + name);
    }
    const auto mode = wholeOf(v);
    // Needs a whole number, so a script can set the mode but cannot clear it with nil.
    if (!mode) return Status::failure("GD.cameFromMode takes a mode number");
    t.value.screen->GD->cameFromMode = int(*mode);
    return Status::success();
}

Result<ScriptValues> gameCall(std::int64_t id, const std::string& name, const ScriptValues& args) {
    const auto t = target(id);
    if (!t) return refused(t.error);
    GameData& g = *t.value.screen->GD;
    // A first, common minimum. The methods that need more, affectFactionRelations and
    // setFactionRelations, check their own count before they index further.
    const auto n = numbers("GD." + name, args, name == "setMode" || name == "getFactionRelations" ? 2 : 1);
    if (!n) return refused(n.error);
    const auto& a = n.value;
    // With arguments 91 and 2 the event receives the number 2; with 40 and 2 it receives true.
    // With one argument the event is called without a second.
    if (name == "executeMajorEvent") {
        // An event's second argument is a switch, but event 91 picks its case with it.
        if (a.size() > 1 && int(a[0]) == 91) g.storyInterface.executeMajorEvent(91, int(a[1]));
        else if (a.size() > 1) g.storyInterface.executeMajorEvent(int(a[0]), a[1] != 0);
        else g.storyInterface.executeMajorEvent(int(a[0]));
    } else if (name == "affectFactionRelations") {
        if (a.size() < 2) return refused("GD.affectFactionRelations takes 2 or 3 numbers");
        // Without a third number, 0 is passed for it.
        g.affectFactionRelations(a[0], a[1], a.size() > 2 ? a[2] : 0);
    } else if (name == "getFactionRelations") {
        return results({number(g.getFactionRelations(a[0], a[1]))});
    } else if (name == "setFactionRelations") {
        if (a.size() < 3) return refused("GD.setFactionRelations takes 3 numbers");
        g.setFactionRelations(a[0], a[1], a[2]);
    } else if (name == "setMode") {
        // Conversations end the game or open another conversation; every other switch is the
        // screen's own (leave).
        if (a[0] == GameData::gameOverMode) g.setMode(GameData::gameOverMode, int(a[1]));
        else if (a[0] == GameData::conversationMode) g.setMode(GameData::conversationMode, int(a[1]));
        else return refused("GD.setMode: conversations switch only to mode 6 or 7");
    } else if (name == "acceptQuest") g.storyInterface.acceptQuest(int(a[0]));
    else if (name == "completeQuest") g.storyInterface.completeQuest(int(a[0]));
    else if (name == "failQuest") g.storyInterface.failQuest(int(a[0]));
    else return refused("GD." + name + " cannot be called");
    return results();
}

Result<ScriptField> mapModeGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    if (keyName(key) == "openDialogue") return method();
    return noField("GD.mapMode has no member '" + keyName(key) + "' here");
}

// The name is ignored because mapModeGet offers no method but openDialogue. Only the first number
// is used, and the call goes to GD rather than to the map mode itself.
Result<ScriptValues> mapModeCall(std::int64_t id, const std::string&, const ScriptValues& args) {
    const auto t = target(id);
    if (!t) return refused(t.error);
    const auto n = numbers("GD.mapMode.openDialogue", args, 1);
    if (!n) return refused(n.error);
    t.value.screen->GD->openMapDialogue(int(n.value[0]));
    return results();
}

// --- towns --------------------------------------------------------------------------------

Result<ScriptField> townsGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    const auto number = wholeOf(key);
    // Unlike a person or a cargo stack, a town that is not there is an error and not nil, so a
    // wrong town number stops the script at once.
    if (!number || !townOf(*t.value.screen, *number)) return noField("GD.Towns has no town " + keyText(key));
    return value(handle("Town", t.value.screen, *number));
}

Result<ScriptField> townGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    // The handle holds the town's number, not a pointer, and the town is looked up anew at each
    // access. A handle kept by the script thus gives an error, not a dangling pointer, once its
    // slot is empty.
    Town* town = townOf(*t.value.screen, t.value.payload);
    if (!town) return noField("the town is gone");
    const std::string name = keyName(key);
    if (name == "discovered") return value(boolean(town->discovered));
    if (name == "active") return value(boolean(town->active));
    if (name == "population") return value(number(town->population));
    if (name == "x") return value(number(town->x()));
    if (name == "y") return value(number(town->y()));
    if (name == "playersStorageSpace") return value(number(town->playersStorageSpace));
    if (name == "name") return value(ScriptValue(Value(town->name())));
    // The list handle carries the town's number on as its payload; locationsGet adds the location
    // to it.
    if (name == "locations") return value(handle("Locations", t.value.screen, t.value.payload));
    return noField("a town has no member '" + name + "' here");
}

Status townSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    Town* town = townOf(*t.value.screen, t.value.payload);
    const std::string name = keyName(key);
    if (!town) return Status::failure("the town is gone");
    // The two flags take only true or false. A 1 or 0 is refused, just as a boolean is for
    // playersStorageSpace.
    const bool flag = !v.isHandle() && v.value().isBool();
    if (name == "discovered" && flag) town->discovered = v.value().asBool();
    else if (name == "active" && flag) town->active = v.value().asBool();
    else if (name == "playersStorageSpace" && numberOf(v)) town->playersStorageSpace = *numberOf(v);
    else return Status::failure("a town's '" + name + "' cannot be written so");
    return Status::success();
}

Result<ScriptField> locationsGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Town* town = townOf(*t.value.screen, t.value.payload);
    const auto l = wholeOf(key);
    if (!town || !l || *l < 0 || *l >= std::int64_t(town->locations.size()))
        return noField("the town has no location " + keyText(key));
    // Packs both numbers into one payload, the town above 16 bits and the location below: town 3,
    // location 2 gives 3 * 65536 + 2 = 196610. This holds for locations below 65536 and towns
    // below 2^24, as the payload has 40 bits.
    return value(handle("Location", t.value.screen, t.value.payload << 16 | *l));
}

// Undoes the packing of locationsGet: 196610 gives town 3 and location 2. Null when either is
// missing. The pointer leads into the town's own list, so use it at once and do not keep it across
// a change of that list.
TownLocation* locationOf(const Target& t) {
    Town* town = townOf(*t.screen, t.payload >> 16);
    const std::size_t l = std::size_t(t.payload & 0xFFFF);
    return town && l < town->locations.size() ? &town->locations[l] : nullptr;
}

Result<ScriptField> locationGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    TownLocation* location = locationOf(t.value);
    if (!location || keyName(key) != "visible") return noField("a location has no member '" + keyName(key) + "' here");
    return value(boolean(location->visible));
}

Status locationSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    TownLocation* location = locationOf(t.value);
    // The location is tested first, because the write below follows the pointer.
    if (!location || keyName(key) != "visible" || v.isHandle() || !v.value().isBool())
        return Status::failure("a location takes only visible = true or false");
    location->visible = v.value().asBool();
    return Status::success();
}

// --- the player's caravan -------------------------------------------------------------------

Result<ScriptField> caravansGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    // A key that is no whole number gives an empty optional, which also differs from 0, so one
    // comparison refuses both a wrong number and a wrong kind of key.
    if (wholeOf(key) != std::optional<std::int64_t>(0) || !player(*t.value.screen))
        return noField("conversations reach only the player's caravan, GD.Caravans[0]");
    return value(handle("Caravan", t.value.screen));
}

Result<ScriptField> caravanGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Caravan* c = player(*t.value.screen);
    if (!c) return noField("the player's caravan is gone");
    const std::string name = keyName(key);
    // Fields to the script, though some are worked out at each reading: actualWarPower and animals
    // are calls on the caravan.
    if (name == "money") return value(number(c->money));
    if (name == "actualWarPower") return value(number(c->actualWarPower()));
    if (name == "animals") return value(number(c->animals()));
    if (name == "People") return value(handle("People", t.value.screen));
    if (name == "Cargo") return value(handle("Cargo", t.value.screen));
    if (name == "findCargo" || name == "addCargo" || name == "reduceCargo" || name == "removePerson" ||
        name == "addTransport")
        return method();
    return noField("the caravan has no member '" + name + "' here");
}

Status caravanSet(std::int64_t id, const ScriptValue& key, const ScriptValue& v) {
    const auto t = target(id);
    if (!t) return Status::failure(t.error);
    Caravan* c = player(*t.value.screen);
    // A single test covers all three conditions, and money is set outright, so a script that pays
    // or earns has to read the old sum and write the new one.
    if (!c || keyName(key) != "money" || !numberOf(v)) return Status::failure("the caravan takes only money = number");
    c->money = *numberOf(v);
    return Status::success();
}

Result<ScriptValues> caravanCall(std::int64_t id, const std::string& name, const ScriptValues& args) {
    const auto t = target(id);
    if (!t) return refused(t.error);
    Caravan* c = player(*t.value.screen);
    if (!c) return refused("the player's caravan is gone");
    // Handled before the numbers are read, because its argument is a Person handle, which numbers
    // would refuse.
    if (name == "removePerson") {
        const ScriptHandle* h = args.empty() ? nullptr : args[0].handle();
        // Anything but a Person handle is given the position just past the end, so the range test
        // below refuses it together with positions that no longer exist. The mask strips the
        // screen's bits from the handle.
        const std::size_t at = h && h->type == "Person" ? std::size_t(h->id & payloadMask) : c->People.size();
        if (at >= c->People.size()) return refused("removePerson takes a person of the caravan");
        c->removePerson(c->People[at].get());
        return results();
    }
    const auto n = numbers(name, args, name == "findCargo" || name == "addTransport" ? 1 : 2);
    if (!n) return refused(n.error);
    const auto& a = n.value;
    if (name == "findCargo") {
        // The first stack of the type wins, and empty slots are skipped. The script gets its
        // position wrapped in a handle, not the stack itself.
        for (std::size_t i = 0; i < c->Cargo.size(); ++i)
            if (c->Cargo[i] && c->Cargo[i]->type == int(a[0])) return results({handle("Stack", t.value.screen, i)});
        // Not carrying the item is an ordinary answer, so it is nil, which the script can test,
        // and not an error.
        return results({ScriptValue()});
    }
    // The item type is cut to int, while the amount keeps its fraction.
    if (name == "addCargo") c->addCargo(int(a[0]), a[1]);
    else if (name == "reduceCargo") c->reduceCargo(int(a[0]), a[1]);
    else if (name == "addTransport") c->addTransport(int(a[0]));
    return results();
}

// Serves the length of GD.Caravans[0].People. A missing caravan counts as 0, so a loop over it
// simply does not run; only an ended conversation is an error.
Result<std::int64_t> peopleCount(std::int64_t id) {
    const auto t = target(id);
    if (!t) return Result<std::int64_t>::failure(t.error);
    Caravan* c = player(*t.value.screen);
    return Result<std::int64_t>::success(c ? std::int64_t(c->People.size()) : 0);
}

// Counts slots, empty ones included, so it can be larger than the number of stacks that stackGet
// can read.
Result<std::int64_t> cargoCount(std::int64_t id) {
    const auto t = target(id);
    if (!t) return Result<std::int64_t>::failure(t.error);
    Caravan* c = player(*t.value.screen);
    return Result<std::int64_t>::success(c ? std::int64_t(c->Cargo.size()) : 0);
}

Result<ScriptField> peopleGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Caravan* c = player(*t.value.screen);
    const auto i = wholeOf(key);
    // Out of range is nil here. Positions start at 0, as in the list itself, so the last valid one
    // is the length less 1.
    if (!c || !i || *i < 0 || *i >= std::int64_t(c->People.size())) return value(ScriptValue());
    // The handle names a position, not a person. If the list changes, the same handle reads
    // whoever then stands at that position, so a script should fetch it again after removing
    // somebody.
    return value(handle("Person", t.value.screen, *i));
}

Result<ScriptField> personGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Caravan* c = player(*t.value.screen);
    const std::size_t i = std::size_t(t.value.payload);
    // Checked again although peopleGet did so, since the list may have become shorter after the
    // handle was made.
    if (!c || i >= c->People.size()) return noField("the person is no longer in the caravan");
    const Character& p = *c->People[i];
    const std::string name = keyName(key);
    if (name == "specialPurpose") return value(number(p.specialPurpose));
    if (name == "intelligence") return value(number(p.intelligence()));
    if (name == "gender") return value(number(p.gender));
    return noField("a person has no member '" + name + "' here");
}

Result<ScriptField> cargoGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Caravan* c = player(*t.value.screen);
    const auto i = wholeOf(key);
    // Tests the position only. An empty slot still gets a handle, and reading a field of it then
    // fails in stackGet.
    if (!c || !i || *i < 0 || *i >= std::int64_t(c->Cargo.size())) return value(ScriptValue());
    return value(handle("Stack", t.value.screen, *i));
}

Result<ScriptField> stackGet(std::int64_t id, const ScriptValue& key) {
    const auto t = target(id);
    if (!t) return noField(t.error);
    Caravan* c = player(*t.value.screen);
    const std::size_t i = std::size_t(t.value.payload);
    // Covers a stack that has gone as well as a slot that is empty; both would otherwise be
    // followed as a pointer below.
    if (!c || i >= c->Cargo.size() || !c->Cargo[i]) return noField("the stack is gone");
    const std::string name = keyName(key);
    if (name == "type") return value(number(c->Cargo[i]->type));
    if (name == "amount") return value(number(c->Cargo[i]->amount()));
    // What a delivery may take is the stack less what the crew carries or wears.
    if (name == "inUse") return value(number(c->Cargo[i]->inUse));
    return noField("a stack has no member '" + name + "' here");
}

// Defines the object types once for each generation of the script state, and again as soon as the
// generation number differs, since the definitions are made on the state that Dialogues::script()
// returns.
void install() {
    const int generation = Dialogues::scriptGeneration();
    if (installedGeneration == generation) return;
    installedGeneration = generation;
    rt::ScriptState& state = Dialogues::script();
    // The four places are read, write, count and call, in this order; an empty one means the type
    // does not offer that. The names must match those given to handle and enter.
    state.defineObjectType("DialogueScreen", {screenGet, screenSet, {}, screenCall});
    state.defineObjectType("MathFunctions", {mathGet, {}, {}, mathCall});
    state.defineObjectType("characterNames", {namesGet, {}, {}, {}});
    state.defineObjectType("Story", {storyGet, storySet, {}, {}});
    state.defineObjectType("StoryMap", {storyMapGet, storyMapSet, {}, {}});
    state.defineObjectType("GD", {gameGet, gameSet, {}, gameCall});
    state.defineObjectType("MapMode", {mapModeGet, {}, {}, mapModeCall});
    state.defineObjectType("Towns", {townsGet, {}, {}, {}});
    state.defineObjectType("Town", {townGet, townSet, {}, {}});
    state.defineObjectType("Locations", {locationsGet, {}, {}, {}});
    state.defineObjectType("Location", {locationGet, locationSet, {}, {}});
    state.defineObjectType("Caravans", {caravansGet, {}, {}, {}});
    state.defineObjectType("Caravan", {caravanGet, caravanSet, {}, caravanCall});
    state.defineObjectType("People", {peopleGet, {}, peopleCount, {}});
    state.defineObjectType("Person", {personGet, {}, {}, {}});
    state.defineObjectType("Cargo", {cargoGet, {}, cargoCount, {}});
    state.defineObjectType("Stack", {stackGet, {}, {}, {}});
}

} // namespace

// The types are defined before the handle goes out, so the script can use it straight away.
// Entering a screen that is already registered gives its existing number again, which keeps
// handles made earlier valid and leaves one row per screen.
ScriptHandle DialogueEnvironment::enter(DialogueScreen* screen) {
    install();
    for (const auto& [key, s] : screens)
        if (s == screen) return {"DialogueScreen", key << screenShift};
    const std::int64_t key = nextScreen++;
    screens[key] = screen;
    // Payload 0: the screen's own handle needs nothing beyond the screen number.
    return {"DialogueScreen", key << screenShift};
}

// After this, target refuses every handle made for the screen, including those a script still
// holds. A screen that was not entered matches no row, so the call then changes nothing.
void DialogueEnvironment::leave(DialogueScreen* screen) {
    std::erase_if(screens, [screen](const auto& row) { return row.second == screen; });
}

} // namespace q2
