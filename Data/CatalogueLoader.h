#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Data/ItemTypes.h"
#include "Data/WeaponTypes.h"

namespace q2 {

// Reads the catalogue tables (Data/Catalogue.h) from content/catalogue/*.json and
// checks them. Every problem names its file and row.
class CatalogueLoader {
public:
    // Replaces every table with the rows of the directory's files. Rows that do not
    // read well are left out; the problems are returned (empty when all is well),
    // cross-table checks included.
    static std::vector<std::string> load(const std::string& directory);
    // The shipped catalogue, <resource root>/content/catalogue.
    static std::string defaultDirectory();
    // Reloads the shipped catalogue (tests use it to undo extension edits).
    static std::vector<std::string> reload();

    // Cross-table checks over the tables as they stand: every Items entry points at an
    // existing row and no two entries share one, weapons name existing kinds and
    // calibers, ammunition names existing calibers.
    static std::vector<std::string> check();

    // One row record as the data files and extensions write it; nothing and a message
    // on an unknown key or a bad value.
    // An Items entry, [category, row].
    static std::optional<ItemTypeEntry> parseItem(const nlohmann::json& record, std::string& error);
    // An AnimationTypes entry: the body animation type of a weapon sprite.
    static std::optional<int> parseAnimationType(const nlohmann::json& record, std::string& error);
    static std::optional<GoodsType> parseGood(const nlohmann::json& record, std::string& error);
    static std::optional<ArmorType> parseArmor(const nlohmann::json& record, std::string& error);
    static std::optional<WeaponType> parseWeaponType(const nlohmann::json& record, std::string& error);
    static std::optional<WeaponData> parseWeapon(const nlohmann::json& record, std::string& error);
    static std::optional<AmmoData> parseAmmo(const nlohmann::json& record, std::string& error);
    static std::optional<CaliberData> parseCaliber(const nlohmann::json& record, std::string& error);
    static std::optional<AttachmentData> parseAttachment(const nlohmann::json& record, std::string& error);

    // Every text id the loaded catalogue uses (names, descriptions, pages, kinds, modes,
    // variations), ascending, each once.
    static std::vector<int> usedTextIds();
};

} // namespace q2
