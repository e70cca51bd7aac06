/*
 * Reads key poses from poses.json and works out the pose for the frames in between. readPoseTables
 * fills the body and legs lists and one arms list for each animation type, and collects problems
 * as text instead of stopping at the first bad row. poseAt blends the two keys around a frame, and
 * armsPose uses it twice to lay an arms pose over the chest that goes with it. The key lists must
 * rise by frame, which readKeys enforces and poseAt relies on.
 */
#include "IsoEngine/entities/figures/FigurePose.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Data/AnimationData.h"
#include "Data/ContentRows.h"

namespace q2::figures {

namespace {

using json = nlohmann::json;

double mix(double a, double b, double t) { return a + (b - a) * t; }
template <std::size_t N>
std::array<double, N> mix(const std::array<double, N>& a, const std::array<double, N>& b, double t) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = mix(a[i], b[i], t);
    return out;
}

FigurePose blend(const FigurePose& a, const FigurePose& b, double t) {
    FigurePose p = t < 0.5 ? a : b; // switches and the way a hand is placed come from the nearer key
    p.lean = mix(a.lean, b.lean, t);
    p.twist = mix(a.twist, b.twist, t);
    p.drop = mix(a.drop, b.drop, t);
    p.fall = mix(a.fall, b.fall, t);
    p.back = mix(a.back, b.back, t);
    p.up = mix(a.up, b.up, t);
    p.nod = mix(a.nod, b.nod, t);
    p.l = mix(a.l, b.l, t);
    p.r = mix(a.r, b.r, t);
    p.spread = mix(a.spread, b.spread, t);
    // Numbers for two different ways of placing a hand cannot be mixed, so when the flags differ
    // the nearer key's values stay as copied above.
    if (a.lik == b.lik) p.la = mix(a.la, b.la, t), p.lh = mix(a.lh, b.lh, t);
    if (a.rik == b.rik) p.ra = mix(a.ra, b.ra, t), p.rh = mix(a.rh, b.rh, t);
    if (a.hasW == b.hasW) p.wp = mix(a.wp, b.wp, t), p.wy = mix(a.wy, b.wy, t);
    p.wo = mix(a.wo, b.wo, t);
    p.two = t < 0.5 ? a.two : b.two;
    return p;
}

template <std::size_t N>
bool readArray(const json& v, std::array<double, N>& out) {
    if (!v.is_array() || v.size() != N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<double>();
    }
    return true;
}

// Returns an empty string on success, otherwise the first problem. Fields the object does not name
// keep the values p came with. With arms set, l and r fill la and ra; without it they are the
// pairs p.l and p.r.
std::string readPose(const json& v, bool arms, FigurePose& p) {
    if (!v.is_object()) return "a pose is not an object";
    for (const auto& [key, value] : v.items()) {
        bool good = true;
        std::array<double, 2> pair{};
        if (value.is_number()) {
            const double d = value.get<double>();
            if (key == "lean") p.lean = d;
            else if (key == "twist") p.twist = d;
            else if (key == "drop") p.drop = d;
            else if (key == "fall") p.fall = d;
            else if (key == "back") p.back = d;
            else if (key == "up") p.up = d;
            else if (key == "nod") p.nod = d;
            else if (key == "spread") p.spread = d;
            else if (key == "wo") p.wo = d;
            else if (key == "two") p.two = d;
            else good = false;
        } else if (key == "w" && readArray(value, pair)) {
            p.hasW = true, p.wp = pair[0], p.wy = pair[1];
        } else if ((key == "l" || key == "r") && !arms && readArray(value, pair)) {
            (key == "l" ? p.l : p.r) = pair;
        } else if (key == "l" && arms) {
            good = readArray(value, p.la);
        } else if (key == "r" && arms) {
            good = readArray(value, p.ra);
        } else if (key == "lh" && readArray(value, p.lh)) {
            p.lik = true;
        } else if (key == "rh" && readArray(value, p.rh)) {
            p.rik = true;
        } else {
            // Also reached when w, lh or rh has a known name but the wrong shape, as readArray
            // then fails the condition.
            good = false;
        }
        if (!good) return "bad key \"" + key + "\": " + value.dump();
    }
    return {};
}

// Stops at the first bad entry and leaves those before it in out.
std::string readKeys(const json& list, bool arms, PoseKeys& out) {
    if (!list.is_array()) return "not a list of [frame, pose]";
    for (const auto& entry : list) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer())
            return "an entry is not [frame, pose]: " + entry.dump();
        const int frame = entry[0].get<int>();
        // Equal frames are refused too, because poseAt divides by the distance between neighbours.
        if (!out.empty() && frame <= out.back().first) return "frames must rise: " + std::to_string(frame);
        FigurePose p;
        const std::string error = readPose(entry[1], arms, p);
        if (!error.empty()) return "frame " + std::to_string(frame) + ": " + error;
        out.emplace_back(frame, p);
    }
    return {};
}

// The chest pose behind an arms or weapon sheet frame: the body frame that shows with it.
int bodyFrameOf(int armsFrame) {
    // Goes through the types and phases in order, skips entry 0 of each list and takes the first
    // match; a frame found nowhere falls back to body frame 1.
    for (int type = 0; type < 8; ++type)
        for (int phase = 0; phase < 5; ++phase)
            if (const auto* frames = AnimationData::phaseFrames(type, phase))
                for (std::size_t k = 1; k < frames->size(); ++k)
                    if ((*frames)[k].arms == armsFrame) return (*frames)[k].body;
    return 1;
}

} // namespace

FigurePose poseAt(const PoseKeys& keys, int frame) {
    if (keys.empty()) return {};
    // Frames before the first key hold that key, and those past the last hold the last one.
    if (frame <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (frame <= keys[i].first) {
            const auto& [f0, a] = keys[i - 1];
            const auto& [f1, b] = keys[i];
            // Keys at 10 and 20 give t = 0.3 for frame 13; a frame equal to the later key gives t
            // = 1 and so that key's pose.
            return blend(a, b, double(frame - f0) / double(f1 - f0));
        }
    }
    return keys.back().second;
}

FigurePose armsPose(const PoseTables& poses, int sheetFrame) {
    // Each type owns 50 sheet frames counted from 1: frame 50 is type 0, local frame 50, and frame
    // 51 is type 1, local frame 1. Above 400 the type stays at 7.
    const int type = std::clamp((sheetFrame - 1) / 50, 0, 7);
    const auto it = poses.arms.find(type);
    FigurePose arms = it == poses.arms.end() ? FigurePose{} : poseAt(it->second, sheetFrame - 50 * type);
    const FigurePose chest = poseAt(poses.body, bodyFrameOf(sheetFrame));
    FigurePose p = chest;
    p.la = arms.la, p.ra = arms.ra, p.lik = arms.lik, p.rik = arms.rik, p.lh = arms.lh, p.rh = arms.rh;
    p.hasW = arms.hasW, p.wp = arms.wp, p.wy = arms.wy, p.wo = arms.wo, p.two = arms.two;
    // The two twists add up; lean, drop and the other body values of the arms pose are not used,
    // since the chest supplies them.
    p.twist += arms.twist;
    return p;
}

std::vector<std::string> readPoseTables(const std::string& path, PoseTables& poses) {
    poses = PoseTables{};
    std::vector<std::string> problems;
    const std::string file = "poses.json";
    const auto read = readContentFile(path, file, problems);
    if (!read) return problems;
    const json& data = *read;
    if (!data.is_object()) return {file + ": not a JSON object"};
    for (const auto& [key, value] : data.items()) {
        if (key == "//") continue;
        if (key == "body" || key == "legs") {
            const std::string error = readKeys(value, false, key == "body" ? poses.body : poses.legs);
            if (!error.empty()) problems.push_back(file + " row " + key + ": " + error);
        } else if (key == "arms" && value.is_object()) {
            for (const auto& [typeKey, list] : value.items()) {
                if (typeKey.size() != 1 || typeKey[0] < '0' || typeKey[0] > '7') {
                    problems.push_back(file + " row arms/" + typeKey + ": not an animation type 0 to 7");
                    continue;
                }
                // A faulty list is not stored, so its type is reported again below as missing;
                // body and legs keep the keys read before the fault.
                PoseKeys keys;
                const std::string error = readKeys(list, true, keys);
                if (!error.empty()) problems.push_back(file + " row arms/" + typeKey + ": " + error);
                else poses.arms[typeKey[0] - '0'] = std::move(keys);
            }
        } else {
            problems.push_back(file + " row " + key + ": unknown key");
        }
    }
    for (const char* group : {"body", "legs"})
        if (!data.contains(group)) problems.push_back(file + ": \"" + group + "\" is missing");
    for (int t = 0; t < 8; ++t)
        if (!poses.arms.count(t)) problems.push_back(file + " row arms/" + std::to_string(t) + ": missing");
    return problems;
}

} // namespace q2::figures
