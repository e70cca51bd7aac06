#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace q2::figures {

// One key of the figure's pose; a frame between keys blends the two around it.
struct FigurePose {
    // the whole figure
    double lean = 0, twist = 0, drop = 0, fall = 0, back = 0, up = 0, nod = 0;
    // legs: hip swing forward and knee bend per side
    std::array<double, 2> l{0, 0}, r{0, 0};
    double spread = 0;
    // arms: shoulder swing forward, outward and elbow bend per side, or a hand target
    // (forward, outward, up from the shoulder) reached by bending the elbow
    std::array<double, 3> la{4, 8, 12}, ra{4, 8, 12};
    bool lik = false, rik = false;
    std::array<double, 3> lh{0, 0, 0}, rh{0, 0, 0};
    // the weapon: absolute pitch and yaw in the chest's space, or turned from the forearm
    bool hasW = false;
    double wp = 0, wy = 0, wo = 0;
    double two = 0; // where the left hand takes hold along the weapon; 0 for one hand
};

using PoseKeys = std::vector<std::pair<int, FigurePose>>; // sorted by frame

struct PoseTables {
    PoseKeys body, legs;
    std::map<int, PoseKeys> arms; // by animation type; frames 1 to 50 of the type's block
};

FigurePose poseAt(const PoseKeys& keys, int frame);
// An arms or weapon sheet frame's pose: its arms on the chest of the body frame shown with it.
FigurePose armsPose(const PoseTables& poses, int sheetFrame);

// Replaces the tables with those of a poses file; the problems found.
std::vector<std::string> readPoseTables(const std::string& path, PoseTables& poses);

} // namespace q2::figures
