#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Data/CatalogueLoader.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Paths.h"
#include "platform/serial/Sha256.h"
#include "shell/ExtensionHost.h"

namespace extfx {

using json = nlohmann::json;

inline std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(Q2_ROOT_DIR) / "tests" / "fixtures" / "extensions" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A package of the given id with the given tables and script.
inline json package(int id, json tables = json::object(), std::string script = {}) {
    json p = {{"format", 1}, {"id", id}, {"name", "Test " + std::to_string(id)}, {"version", "1"}, {"build", 205}};
    if (!tables.empty()) p["tables"] = std::move(tables);
    if (!script.empty()) p["script"] = std::move(script);
    return p;
}

// Loads text through the digest check, as the service hands it over.
inline std::string load(q2::ExtensionHost& host, const std::string& text) {
    const auto bytes = bytesOf(text);
    return host.loadFromBytes(bytes, rt::sha256Hex(bytes));
}
inline std::string load(q2::ExtensionHost& host, const json& p) { return load(host, p.dump()); }

// A goods row that passes the catalogue's checks, its name a text the package brings.
inline json good(int name, double price = 10) {
    return {{"name", name}, {"unit", "Kg"}, {"weight", 1}, {"divisible", true}, {"price", price}};
}

// A town row with one market, named by a text the package brings.
inline json town(int name, double tax = 0.1) {
    return {{"name", name},
            {"x", 100},
            {"y", 200},
            {"tax", tax},
            {"population", 50},
            {"obligatoryPeople", json::array()},
            {"locations", {{{"category", 1}, {"subCategory", 1}, {"name", 30300}}}}};
}

// A workshop recipe turning one of the materials into the outcome.
inline json recipe(int outcome, int material, const char* skill = "mechanic") {
    return {{"outcome", outcome},
            {"requiredMaterials", {{{"type", material}, {"amount", 0.5}}}},
            {"requiredSkills", {{{"skill", skill}, {"min", 20}}}},
            {"perDay", 4}};
}

} // namespace extfx
