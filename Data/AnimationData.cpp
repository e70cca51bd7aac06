/*
 * Reads the battle figure's animation tables from two JSON files into one file-wide Tables object
 * and answers lookups from it. A load empties that object, fills the frames before the hit frames,
 * which are checked against them, then reads the atlases, and gathers problems as text instead of
 * stopping at the first. Lookups and setters go through ensureLoaded, so whichever comes first
 * triggers the load. A frame's rectangle is settled in two steps: boundaries stored for that exact
 * type, direction and frame win, and otherwise the atlas's common box answers within the declared
 * counts. Extensions change the same tables through the setters, and their changes last until the
 * next load.
 */
#include "Data/AnimationData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"

namespace q2 {

namespace {

using json = nlohmann::json;

constexpr int animationTypeCount = 8; // 0 to 7
constexpr int phaseCount = 5; // 0 to 4; the vehicle-gun pose has its own record
constexpr int walkFrames = 8;
constexpr int directionCount = 4;
// The order is tied to groupField: parsePhase and loadFrames pass a position in this array as the
// group number, so moving a name here without moving its case there would write frames into the
// wrong group.
constexpr std::array<const char*, 5> groupNames{"body", "arms", "legs", "weapon", "shadow"};

// Counts an atlas may declare: the box covers every frame without storing one, but a
// count is still checked before anything is built from it.
constexpr int maxSpriteTypes = AnimationData::maxSpriteType;
// parseDimensions uses this as the upper limit of a width or height as well, so changing it moves
// that limit too.
constexpr int maxSheetFrames = AnimationData::maxFrame;
constexpr std::size_t maxPhaseFrames = 999;

// An atlas: sprite types firstType (1, or 0 for the battle's effects) to types, directions 0
// to 3, frames 1 to frames, each framed by box unless bounds holds its own boundaries (keyed
// by type, direction and frame).
struct Sheets {
    // The highest sprite type on the sheet, inclusive, not a count: firstType 0 with types 4 means
    // five types. The defaults, 0 with firstType 1, form an empty range, which is how an atlas
    // made by a setter starts out.
    int types = 0;
    int frames = 0;
    SpriteBoundary box;
    // Sorted by type first, so the entries of one type lie next to each other and typeBoundaries
    // can walk them in one run. Keys may lie beyond types and frames, because the setters do not
    // compare them with the sheet's counts.
    std::map<std::array<int, 3>, SpriteBoundary> bounds;
    std::set<int> offSheet; // types of the sheet whose box frames nothing (deleted by extensions)
    int firstType = 1;

    // Judges the type alone. Callers test the direction and frame, or that the sheet has frames,
    // themselves.
    bool boxFrames(int type) const { return type >= firstType && type <= types && !offSheet.count(type); }
};

struct Tables {
    // Entry 0 of a filled phase is an all-zero placeholder, so frames are indexed from 1. An empty
    // innermost list means that the phase is absent or was refused.
    std::vector<std::vector<std::vector<AnimationFrame>>> frames; // [type][phase][frame]
    AnimationFrame vehicleGun;
    std::vector<int> hitFrames; // [type]; 0 none
    // The transparent comparator lets find take a string_view without building a string first.
    std::map<std::string, Sheets, std::less<>> atlases;
    // Filled by setSpriteDimensions; loading reads no dimensions but does empty this map.
    std::map<std::pair<std::string, int>, SpriteDimensions, std::less<>> dimensions;
};

Tables tables;
bool loaded = false;

// Only this lazy path hands the problems to refuseIfDamaged. Whoever calls load or Initiate
// directly gets the list back and has to act on it.
void ensureLoaded() {
    if (loaded) return;
    const auto problems = AnimationData::Initiate();
    refuseIfDamaged("the animation tables are", problems);
}

// Accepts plain digits, so a sign, blank or decimal point fails. The empty and length tests must
// come before stoi, which throws on an empty text; six digits give at most 999999, which fits an
// int. out is written even when the range test then fails, so use it only after a true result.
bool wholeKey(const std::string& key, int minimum, int maximum, int& out) {
    if (key.empty() || key.size() > 6 || key.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(key);
    return out >= minimum && out <= maximum;
}

// Returns a reference so that a parser can write straight into the member. Any number above 3
// lands on shadow, so callers must stay within the positions of groupNames.
int& groupField(AnimationFrame& frame, std::size_t group) {
    switch (group) {
    case 0: return frame.body;
    case 1: return frame.arms;
    case 2: return frame.legs;
    case 3: return frame.weapon;
    default: return frame.shadow;
    }
}

// An empty result means that the file yields nothing to parse, and its caller then skips the
// loaders for that file.
std::optional<json> readFile(const std::string& path, const std::string& file, std::vector<std::string>& problems) {
    auto data = readContentFile(path, file, problems);
    if (data && !data->is_object()) {
        problems.push_back(file + ": not a JSON object");
        return std::nullopt;
    }
    return data;
}

// A phase record: every group a list of sheet frames, all of one length.
std::string parsePhase(const json& record, int phase, std::vector<AnimationFrame>& out) {
    // Returns an empty text on success. out must be empty on entry, and after an error it may be
    // partly filled, so the caller has to drop it.
    if (!record.is_object()) return "the phase is not an object";
    // Unknown keys are looked for first, so a misspelled group is named as such instead of being
    // reported as a missing one.
    for (const auto& [key, value] : record.items())
        if (std::find(groupNames.begin(), groupNames.end(), key) == groupNames.end())
            return "unknown key \"" + key + "\"";
    std::size_t length = 0;
    for (std::size_t g = 0; g < groupNames.size(); ++g) {
        const char* name = groupNames[g];
        if (!record.contains(name)) return std::string("missing group \"") + name + "\"";
        const json& list = record[name];
        if (!list.is_array() || list.empty()) return std::string("group \"") + name + "\" is not a list of frames";
        if (list.size() > maxPhaseFrames)
            return std::string("group \"") + name + "\" has more than " + std::to_string(maxPhaseFrames) + " frames";
        // The first group, body, sets the length that the other four must match: with 12 body
        // frames, a list of 11 arms frames is refused.
        if (g == 0) length = list.size();
        if (list.size() != length) return std::string("group \"") + name + "\" has another number of frames";
        // One slot more than there are frames, because slot 0 stays zero and list entry f goes to
        // slot f + 1: lists of 8 make 9 slots, filled from 1 to 8. This runs for the first group
        // only, as out is no longer empty afterwards.
        if (out.empty()) out.assign(length + 1, AnimationFrame{});
        for (std::size_t f = 0; f < length; ++f)
            if (!rows::wholeValue(list[f], 1, 99999, groupField(out[f + 1], g)))
                return std::string("bad frame in group \"") + name + "\": " + list[f].dump();
    }
    if (phase == 1 && length != walkFrames) return "walking has " + std::to_string(walkFrames) + " frames";
    return {};
}

// A bad type or phase is reported and skipped while the others go on loading, so one run can
// report several rows. HitFrames is merely accepted as a key here; loadHitFrames reads it later.
void loadFrames(const json& data, std::vector<std::string>& problems) {
    const std::string file = "frames.json";
    auto problem = [&](const std::string& row, const std::string& text) {
        problems.push_back(file + " row " + row + ": " + text);
    };
    for (const auto& [key, value] : data.items())
        if (key != "//" && key != "types" && key != "vehicleGun" && key != "HitFrames") problem(key, "unknown key");

    // Gives the type and phase levels their full size before parsing, so a checked type and phase
    // can index the table even when rows fail.
    tables.frames.assign(animationTypeCount, std::vector<std::vector<AnimationFrame>>(phaseCount));
    // A missing key turns into a null value, which is_object refuses, so an absent "types" and one
    // of the wrong kind share one message.
    const json types = data.contains("types") ? data["types"] : json();
    if (!types.is_object()) {
        problems.push_back(file + ": \"types\" is missing");
    } else {
        for (const auto& [typeKey, phases] : types.items()) {
            int type = 0;
            if (!wholeKey(typeKey, 0, animationTypeCount - 1, type)) {
                problem(typeKey, "not an animation type 0 to 7");
                continue;
            }
            if (!phases.is_object()) {
                problem(typeKey, "not an object of phases");
                continue;
            }
            for (const auto& [phaseKey, record] : phases.items()) {
                int phase = 0;
                if (!wholeKey(phaseKey, 0, phaseCount - 1, phase)) {
                    problem(typeKey + "/" + phaseKey, "not a phase 0 to 4");
                    continue;
                }
                // Parsed into a local list and moved into the table only when no error came back.
                // A refused phase therefore leaves its slot empty, and phaseFrames returns null
                // for it.
                std::vector<AnimationFrame> frames;
                const std::string error = parsePhase(record, phase, frames);
                if (!error.empty()) problem(typeKey + "/" + phaseKey, error);
                else tables.frames[std::size_t(type)][std::size_t(phase)] = std::move(frames);
            }
        }
        // The loop above sees only keys that are present, so a second pass over the expected
        // numbers finds the absent ones.
        for (int t = 0; t < animationTypeCount; ++t) {
            const std::string key = std::to_string(t);
            if (!types.contains(key)) {
                problem(key, "the animation type is missing");
                continue;
            }
            // A type that is not an object was reported in the first pass and cannot be asked for
            // its phases.
            if (!types[key].is_object()) continue;
            for (int p = 0; p < phaseCount; ++p)
                if (!types[key].contains(std::to_string(p)))
                    problem(key + "/" + std::to_string(p), "the phase is missing");
        }
    }

    // Unlike a phase record, the vehicle-gun record may leave groups out; those keep the 0 set
    // here.
    tables.vehicleGun = AnimationFrame{};
    const json gun = data.contains("vehicleGun") ? data["vehicleGun"] : json();
    if (!gun.is_object()) {
        problems.push_back(file + ": \"vehicleGun\" is missing");
        return;
    }
    for (const auto& [key, value] : gun.items()) {
        // The position in groupNames doubles as the group number: "weapon" is found at 3, and
        // groupField(…, 3) gives the weapon member.
        const auto at = std::find(groupNames.begin(), groupNames.end(), key);
        if (at == groupNames.end()) problem("vehicleGun", "unknown key \"" + key + "\"");
        else if (!rows::wholeValue(value, 1, 99999,
                                   groupField(tables.vehicleGun, std::size_t(at - groupNames.begin()))))
            problem("vehicleGun", "bad frame for \"" + key + "\": " + value.dump());
    }
}

// Takes exactly four finite numbers. Only the width and height are compared with 0, so [-5, 0, 40,
// 60] passes and [0, 0, -1, 60] does not; a size of 0 is accepted.
std::optional<SpriteBoundary> parseBox(const json& v) {
    if (!v.is_array() || v.size() != 4) return std::nullopt;
    std::array<double, 4> n{};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!v[i].is_number()) return std::nullopt;
        n[i] = v[i].get<double>();
        if (!std::isfinite(n[i])) return std::nullopt;
    }
    if (n[2] < 0 || n[3] < 0) return std::nullopt;
    return SpriteBoundary{n[0], n[1], n[2], n[3]};
}

// An atlas row as written; its bounds are read once its counts are known.
struct AtlasRecord {
    int types = 0;
    int frames = 0;
    SpriteBoundary box;
    // Points at the value inside the row's JSON instead of copying it, so it has to be used while
    // that JSON is alive. Null when the row has no bounds.
    const json* bounds = nullptr;
    int firstType = 1;
};

const RowSchema<AtlasRecord>& atlasFields() {
    using A = AtlasRecord;
    static const RowSchema<A> fields{
        rows::whole("types", &A::types, 0, maxSpriteTypes).required(),
        rows::whole("frames", &A::frames, 0, maxSheetFrames).required(),
        rows::whole("firstType", &A::firstType, 0, 1),
        rows::custom<A>("box", "[x, y, width, height] with a size of 0 or more",
                        [](A& r, const json& v) {
                            const auto box = parseBox(v);
                            if (box) r.box = *box;
                            return box.has_value();
                        })
            .required(),
        rows::custom<A>("bounds", "an object of sprite types",
                        [](A& r, const json& v) {
                            r.bounds = &v;
                            return v.is_object();
                        }),
    };
    return fields;
}

// Returns an empty text on success. After an error sheets may already hold the counts and some
// boundaries, so loadBoundaries stores it only when the text is empty.
std::string parseAtlas(const json& record, Sheets& sheets) {
    std::string error;
    const auto atlas = readRow(record, atlasFields(), error);
    if (!atlas) return error;
    sheets = Sheets{atlas->types, atlas->frames, atlas->box, {}, {}, atlas->firstType};
    if (!atlas->bounds) return {};
    const json& bounds = *atlas->bounds;
    for (const auto& [typeKey, directions] : bounds.items()) {
        int t = 0;
        // The allowed range comes from the row itself: with firstType 1 and types 12, keys 1 to 12
        // pass while 0 and 13 are refused.
        if (!wholeKey(typeKey, sheets.firstType, sheets.types, t))
            return "bounds for a sprite type outside " + std::to_string(sheets.firstType) + " to types: " + typeKey;
        if (!directions.is_object()) return "bounds of type " + typeKey + " are not an object";
        for (const auto& [directionKey, list] : directions.items()) {
            int d = 0;
            if (!wholeKey(directionKey, 0, directionCount - 1, d)) return "bounds for a direction outside 0 to 3";
            // A list may be shorter than the sheet; the frames it does not reach are framed by the
            // box.
            if (!list.is_array() || list.size() > std::size_t(sheets.frames))
                return "bounds of " + typeKey + "/" + directionKey + " must list at most frames entries";
            for (std::size_t f = 0; f < list.size(); ++f) {
                // A null holds the place of a frame that uses the box, so later entries keep their
                // numbers: [null, [0, 0, 50, 80]] stores boundaries for frame 2 alone.
                if (list[f].is_null()) continue;
                const auto b = parseBox(list[f]);
                if (!b) return "bad bounds at " + typeKey + "/" + directionKey + " frame " + std::to_string(f + 1);
                sheets.bounds[{t, d, int(f) + 1}] = *b;
            }
        }
    }
    return {};
}

// An atlas is taken whole or not at all. One bad bounds entry also drops its counts and box, and
// spriteBoundaries then returns null for that atlas.
void loadBoundaries(const json& data, std::vector<std::string>& problems) {
    const std::string file = "boundaries.json";
    tables.atlases.clear();
    for (const auto& [key, value] : data.items())
        if (key != "//" && key != "atlases") problems.push_back(file + " row " + key + ": unknown key");
    const json atlases = data.contains("atlases") ? data["atlases"] : json();
    if (!atlases.is_object()) {
        problems.push_back(file + ": \"atlases\" is missing");
        return;
    }
    for (const auto& [name, record] : atlases.items()) {
        Sheets sheets;
        const std::string error = parseAtlas(record, sheets);
        if (!error.empty()) problems.push_back(file + " row " + name + ": " + error);
        else tables.atlases[name] = std::move(sheets);
    }
}

} // namespace

// 0 can stand for an unknown name because the loaders accept sheet frames from 1 up. A group left
// out of the vehicle-gun pose gives 0 as well.
int AnimationFrame::group(std::string_view name) const {
    if (name == "body") return body;
    if (name == "arms") return arms;
    if (name == "legs") return legs;
    if (name == "weapon") return weapon;
    if (name == "shadow") return shadow;
    return 0;
}

std::string AnimationData::defaultDirectory() { return rt::resourceRoot() + "/content/animation"; }

std::vector<std::string> AnimationData::Initiate() { return load(defaultDirectory()); }

namespace {

// Each type's hit frame, checked to lie inside its attacking phase: a frame the animation
// never reaches would leave the attack without its blow.
void loadHitFrames(const json& data, std::vector<std::string>& problems) {
    const std::string file = "frames.json";
    // 0 marks a type without a hit frame, which the closing loop looks for; accepted values start
    // at 1.
    tables.hitFrames.assign(animationTypeCount, 0);
    const json hits = data.contains("HitFrames") ? data["HitFrames"] : json();
    if (!hits.is_object()) {
        problems.push_back(file + ": \"HitFrames\" is missing");
        return;
    }
    for (const auto& [key, value] : hits.items()) {
        int type = 0, frame = 0;
        const std::string row = "HitFrames/" + key;
        if (!wholeKey(key, 0, animationTypeCount - 1, type)) {
            problems.push_back(file + " row " + row + ": not an animation type 0 to 7");
            continue;
        }
        // Phase 2 is the attack, and loadFrames must have filled it before this runs. The size
        // includes the unused entry 0, so an attack of 10 frames has size 11 and accepts hit
        // frames 1 to 10. If the attack itself was refused, its list is empty and the hit frame is
        // refused with it.
        const auto& attack = tables.frames[std::size_t(type)][2];
        if (!rows::wholeValue(value, 1, 99999, frame) || attack.empty() || frame >= int(attack.size())) {
            problems.push_back(file + " row " + row + ": " + value.dump() + " is not a frame of the attack");
            continue;
        }
        tables.hitFrames[std::size_t(type)] = frame;
    }
    // A value refused above has left its type at 0, so that type is listed here too.
    for (int t = 0; t < animationTypeCount; ++t)
        if (!tables.hitFrames[std::size_t(t)])
            problems.push_back(file + " row HitFrames/" + std::to_string(t) + ": missing");
}

} // namespace

int AnimationData::HitFrames(int animationType) {
    ensureLoaded();
    if (animationType < 0 || animationType >= int(tables.hitFrames.size())) return 0;
    return tables.hitFrames[std::size_t(animationType)];
}

std::vector<std::string> AnimationData::load(const std::string& directory) {
    // Set before reading, so a load that ends with problems is not repeated by the next lookup,
    // and tables loaded from another directory are not replaced by the shipped ones.
    loaded = true;
    // Drops the boundaries and dimensions that extensions put in as well, and invalidates the
    // pointers that lookups gave out earlier.
    tables = Tables{};
    // Needed for the case where frames.json cannot be read and loadFrames does not run: lookups
    // then find empty phases and return null.
    tables.frames.assign(animationTypeCount, std::vector<std::vector<AnimationFrame>>(phaseCount));
    std::vector<std::string> problems;
    if (auto data = readFile(directory + "/frames.json", "frames.json", problems)) {
        loadFrames(*data, problems);
        // Must follow loadFrames, since hit frames are measured against the attack phases it
        // stores.
        loadHitFrames(*data, problems);
    }
    // Read independently of frames.json, so a failure in one file still lets the other fill its
    // tables.
    if (auto data = readFile(directory + "/boundaries.json", "boundaries.json", problems))
        loadBoundaries(*data, problems);
    return problems;
}

// A pointer returned here leads to at least two entries, the placeholder and one frame, because
// parsePhase refuses empty lists. It points into the tables and ends with the next load.
const std::vector<AnimationFrame>* AnimationData::phaseFrames(int animationType, int phase) {
    ensureLoaded();
    if (animationType < 0 || animationType >= int(tables.frames.size())) return nullptr;
    const auto& phases = tables.frames[std::size_t(animationType)];
    if (phase < 0 || phase >= int(phases.size()) || phases[std::size_t(phase)].empty()) return nullptr;
    return &phases[std::size_t(phase)];
}

// Frame 0 is refused although its slot exists, since that slot is the placeholder. Walking has 8
// frames in 9 slots, so 1 to 8 give a frame and 9 gives null.
const AnimationFrame* AnimationData::fullAnimationTypeFrames(int animationType, int phase, int frame) {
    const auto* frames = phaseFrames(animationType, phase);
    if (!frames || frame < 1 || frame >= int(frames->size())) return nullptr;
    return &(*frames)[std::size_t(frame)];
}

int AnimationData::vehicleGunFrame(std::string_view group) {
    ensureLoaded();
    return tables.vehicleGun.group(group);
}

// The pointer leads into the tables. setSpriteBoundaries may change the values behind it, and
// setTypeBoundaries or a load may remove them, so copy what has to outlast such a call.
const SpriteBoundary* AnimationData::spriteBoundaries(std::string_view atlas, int type, int direction, int frame) {
    ensureLoaded();
    const auto it = tables.atlases.find(atlas);
    if (it == tables.atlases.end()) return nullptr;
    const Sheets& sheets = it->second;
    // Own boundaries are looked up before any range test, so frames that extensions added beyond
    // the sheet's counts are found, as are those of a type taken off the sheet.
    if (const auto own = sheets.bounds.find({type, direction, frame}); own != sheets.bounds.end()) return &own->second;
    const bool onSheet =
        sheets.boxFrames(type) && direction >= 0 && direction < directionCount && frame >= 1 && frame <= sheets.frames;
    return onSheet ? &sheets.box : nullptr;
}

void AnimationData::setSpriteBoundaries(std::string_view atlas, int type, int direction, int frame,
                                        const SpriteBoundary& bounds) {
    ensureLoaded();
    // Negative numbers are ignored without a message. There is no upper limit, so an extension can
    // add types and frames beyond the sheet.
    if (type < 0 || direction < 0 || frame < 0) return;
    auto it = tables.atlases.find(atlas);
    // A new atlas starts with an empty type range, so its box frames nothing and only the entries
    // put into bounds exist.
    if (it == tables.atlases.end()) it = tables.atlases.emplace(std::string(atlas), Sheets{}).first;
    it->second.bounds[{type, direction, frame}] = bounds;
}

// Returns a copy that keeps both the box state and the own boundaries, so handing it back to
// setTypeBoundaries restores the type as it was.
std::optional<SpriteTypeBoundaries> AnimationData::typeBoundaries(std::string_view atlas, int type) {
    ensureLoaded();
    const auto it = tables.atlases.find(atlas);
    if (it == tables.atlases.end()) return std::nullopt;
    SpriteTypeBoundaries out;
    out.onSheet = it->second.boxFrames(type) && it->second.frames > 0;
    const auto& bounds = it->second.bounds;
    // Keys sort by type, direction and frame, so the walk starts at the type's first possible key
    // and stops at another type: for type 3 it takes {3, 0, 1} and {3, 1, 4} and ends at {4, 0,
    // 1}.
    for (auto b = bounds.lower_bound({type, 0, 0}); b != bounds.end() && b->first[0] == type; ++b)
        out.frames[{b->first[1], b->first[2]}] = b->second;
    if (!out.onSheet && out.frames.empty()) return std::nullopt;
    return out;
}

// Replaces the type as a whole and does not merge: frames absent from the new set are gone
// afterwards.
void AnimationData::setTypeBoundaries(std::string_view atlas, int type, const SpriteTypeBoundaries* bounds) {
    ensureLoaded();
    auto it = tables.atlases.find(atlas);
    if (it == tables.atlases.end()) {
        // Deleting from an unknown atlas has nothing to do, and going on would create an empty
        // one.
        if (!bounds) return;
        it = tables.atlases.emplace(std::string(atlas), Sheets{}).first;
    }
    Sheets& sheets = it->second;
    std::erase_if(sheets.bounds, [type](const auto& b) { return b.first[0] == type; });
    // Erasing the own boundaries is not enough to remove a type, because the box would answer for
    // it again; the offSheet mark prevents that. Types outside the sheet's range do not get the
    // box in the first place, so they need no mark, and onSheet has no effect on them.
    if (bounds && bounds->onSheet) sheets.offSheet.erase(type);
    else if (type >= sheets.firstType && type <= sheets.types) sheets.offSheet.insert(type);
    if (bounds)
        for (const auto& [at, b] : bounds->frames) sheets.bounds[{type, at.first, at.second}] = b;
    // An atlas that only extensions made goes with its last frame.
    if (sheets.types < sheets.firstType && sheets.bounds.empty()) tables.atlases.erase(it);
}

std::vector<std::pair<std::string, int>> AnimationData::boundedTypes() {
    ensureLoaded();
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [name, sheets] : tables.atlases) {
        // The set joins sheet types with types that have own boundaries, so one with both appears
        // once. With types 1 to 3, type 2 taken off the sheet and boundaries for 3 and 7, the
        // result is 1, 3, 7.
        std::set<int> types;
        for (int t = sheets.firstType; t <= sheets.types && sheets.frames > 0; ++t)
            if (sheets.boxFrames(t)) types.insert(t);
        for (const auto& [at, b] : sheets.bounds) types.insert(at[0]);
        for (int t : types) out.emplace_back(name, t);
    }
    return out;
}

const SpriteDimensions* AnimationData::spriteDimensions(std::string_view atlas, int type) {
    ensureLoaded();
    const auto it = tables.dimensions.find(std::pair{std::string(atlas), type});
    return it == tables.dimensions.end() ? nullptr : &it->second;
}

// A null pointer removes the entry; removing one that does not exist changes nothing.
void AnimationData::setSpriteDimensions(std::string_view atlas, int type, const SpriteDimensions* dimensions) {
    ensureLoaded();
    const std::pair<std::string, int> key{std::string(atlas), type};
    if (dimensions) tables.dimensions[key] = *dimensions;
    else tables.dimensions.erase(key);
}

// The pairs come out sorted by atlas name and then by type, as the map keeps its keys.
std::vector<std::pair<std::string, int>> AnimationData::dimensionedTypes() {
    ensureLoaded();
    std::vector<std::pair<std::string, int>> out;
    for (const auto& [key, d] : tables.dimensions) out.push_back(key);
    return out;
}

// The object form is rewritten as an array so that both forms pass the same checks in parseBox:
// {"x": 1, "y": 2, "width": 3, "height": 4} becomes [1, 2, 3, 4].
std::optional<SpriteBoundary> AnimationData::parseBoundary(const json& v) {
    if (!v.is_object()) return parseBox(v);
    static const char* const keys[] = {"x", "y", "width", "height"};
    json box = json::array();
    for (const char* key : keys) {
        if (!v.contains(key)) return std::nullopt;
        box.push_back(v[key]);
    }
    // The four keys were found above, so a size of 4 means that there is no further key.
    return v.size() == 4 ? parseBox(box) : std::nullopt;
}

// onSheet keeps its false default. Putting the result with setTypeBoundaries therefore takes the
// type off the box, and frames not listed in the row end up without boundaries.
std::optional<SpriteTypeBoundaries> AnimationData::parseTypeBoundaries(const json& row, std::string& error) {
    if (!row.is_object() || row.empty()) {
        error = "a sprite type's frames are an object of directions 0 to 3";
        return std::nullopt;
    }
    SpriteTypeBoundaries out;
    for (const auto& [directionKey, list] : row.items()) {
        const auto direction = rows::rowNumber(directionKey, 0, directionCount - 1);
        if (!direction) {
            error = "\"" + directionKey.substr(0, 40) + "\" is no direction from 0 to 3";
            return std::nullopt;
        }
        // No atlas is known here, so the general frame limit applies instead of a sheet's own
        // count.
        if (!list.is_array() || list.size() > std::size_t(maxSheetFrames)) {
            error =
                "direction " + directionKey + " is not a list of at most " + std::to_string(maxSheetFrames) + " frames";
            return std::nullopt;
        }
        for (std::size_t f = 0; f < list.size(); ++f) {
            if (list[f].is_null()) continue;
            const auto b = parseBoundary(list[f]);
            if (!b) {
                error = "bad bounds " + rows::quoted(list[f]) + " at direction " + directionKey + " frame " +
                        std::to_string(f + 1) + " (expected [x, y, width, height] with a size of 0 or more)";
                return std::nullopt;
            }
            out.frames[{*direction, int(f) + 1}] = *b;
        }
    }
    // Empty lists and lists of nulls get this far: {"0": [null]} passes the checks above and is
    // refused here.
    if (out.frames.empty()) {
        error = "the sprite type has no frame";
        return std::nullopt;
    }
    return out;
}

std::optional<SpriteDimensions> AnimationData::parseDimensions(const json& row, std::string& error) {
    using D = SpriteDimensions;
    static const RowSchema<D> fields{
        rows::whole("width", &D::width, 1, maxSheetFrames).required(),
        rows::whole("height", &D::height, 1, maxSheetFrames).required(),
    };
    return readRow(row, fields, error);
}

// Only builds the text and does not ask whether the atlas has such a frame: "Head", 0, 2, 5 gives
// "SpriteHead0_2_5.png".
std::string AnimationData::spriteName(std::string_view atlas, int type, int direction, int frame) {
    return "Sprite" + std::string(atlas) + std::to_string(type) + "_" + std::to_string(direction) + "_" +
           std::to_string(frame) + ".png";
}

} // namespace q2
