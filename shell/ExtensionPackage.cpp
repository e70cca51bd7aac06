/*
 * Turns the bytes of a package into a list of parsed edits, and later hands those edits to the
 * layers. Reading goes from the size limit through JSON parsing and the search for repeated keys
 * to the header fields, the pictures' total size and at last the rows. A failed step throws a
 * Refusal, which read turns into a failed result, so reading puts no row into a table. Only
 * applyTo changes content, by way of ExtensionLayers.
 */
#include "shell/ExtensionPackage.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Data/ContentRows.h"
#include "platform/serial/JsonReader.h"
#include "shell/ExtensionLayers.h"
#include "shell/ExtensionTables.h"

namespace q2 {

using json = nlohmann::json;

namespace {

// Thrown by refuse and caught in read; the helpers can therefore return plain values and need no
// error path of their own.
struct Refusal {
    std::string why;
};

[[noreturn]] void refuse(std::string why) { throw Refusal{std::move(why)}; }

// The reference points into doc, so doc must outlive it. A key whose value is null counts as
// present.
const json& required(const json& doc, const char* key) {
    const auto it = doc.find(key);
    if (it == doc.end()) refuse(std::string("missing key \"") + key + "\"");
    return *it;
}

std::string text(const json& doc, const char* key) {
    const json& v = required(doc, key);
    // The length is counted in UTF-8 bytes after JSON escapes are resolved, so a letter such as é
    // takes two of the 200.
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 200)
        refuse(std::string("\"") + key + "\" is not a text of 1 to 200 bytes");
    return v.get<std::string>();
}

int whole(const json& doc, const char* key, int minimum) {
    int value;
    if (!rows::wholeValue(required(doc, key), minimum, int(rows::wholeLimit), value))
        refuse(std::string("\"") + key + "\" is not " + rows::describe("a whole number", minimum, rows::wholeLimit));
    return value;
}

// A parsed JSON object holds a name only once, so repeats have to be looked for in the bytes
// themselves.
void checkKeys(std::string_view bytes) {
    for (const auto& key : rt::jsonKeys(bytes))
        if (key.occurrence > 1)
            refuse("line " + std::to_string(key.line) + ": key \"" + key.name.substr(0, 40) +
                   "\" occurs twice in one object");
}

// The rows' decoded sizes, added up before any row is decoded.
void checkDecodedBytes(const json& tablesDoc, const ExtensionTables& tables) {
    std::size_t total = 0;
    for (const auto& [name, rowsDoc] : tablesDoc.items()) {
        std::string why;
        const ExtensionTable* table = tables.find(name, why);
        if (!table || !rowsDoc.is_object()) continue; // refused when the rows are read
        for (const auto& [keyText, row] : rowsDoc.items()) {
            total += table->decodedBytes(row);
            // A picture of 1024 by 1024 counts 4,194,304 bytes, so sixteen of them reach the limit
            // exactly and pass; one more pixel is refused. The sum runs across the tables, not for
            // each alone.
            if (total > ExtensionPackage::maxPictureBytes)
                refuse(name + " row " + keyText.substr(0, 40) + ": the package's pictures take more than " +
                       std::to_string(ExtensionPackage::maxPictureBytes) + " bytes decoded");
        }
    }
}

void readTables(const json& tablesDoc, const ExtensionTables& tables, ExtensionPackage& package) {
    if (!tablesDoc.is_object()) refuse("\"tables\" is not an object");
    // Has to come before the loop below, whose parse calls decode the pictures.
    checkDecodedBytes(tablesDoc, tables);
    for (const auto& [name, rowsDoc] : tablesDoc.items()) {
        std::string why;
        ExtensionTable* table = tables.find(name, why);
        if (!table) refuse(why);
        if (!rowsDoc.is_object()) refuse("table \"" + name + "\" is not an object of rows");
        for (const auto& [keyText, row] : rowsDoc.items()) {
            const auto key = table->key(keyText);
            if (!key) refuse(name + ": row key \"" + keyText.substr(0, 40) + "\" is not " + table->keyForm());
            ExtensionPackage::Edit edit{table, *key, std::nullopt};
            // A null row skips the parser and leaves edit.row empty, which applyTo takes as a
            // deletion.
            if (!row.is_null()) {
                std::string error;
                edit.row = table->parse(row, error);
                if (!edit.row) refuse(name + " row " + keyText + ": " + error);
            }
            package.edits.push_back(std::move(edit));
        }
    }
}

void readDocument(const json& doc, const ExtensionTables& tables, int gameBuild, ExtensionPackage& package) {
    if (!doc.is_object()) refuse("the package is not a JSON object");
    static const char* const known[] = {"format", "id", "name", "version", "build", "tables", "script"};
    for (const auto& [key, value] : doc.items())
        if (std::find(std::begin(known), std::end(known), key) == std::end(known))
            refuse("unknown key \"" + key.substr(0, 40) + "\"");
    // The format is settled before the other fields are read. Indexing a const document needs the
    // key to exist, which whole has just made sure of.
    if (whole(doc, "format", 0) != ExtensionPackage::format)
        refuse("format " + rows::quoted(doc["format"]) + " is not " + std::to_string(ExtensionPackage::format));
    package.id = whole(doc, "id", 1);
    package.name = text(doc, "name");
    package.version = text(doc, "version");
    package.build = whole(doc, "build", 0);
    // Refused before the tables are read, so a package for a later build is reported as such and
    // not by a row this build cannot parse.
    if (package.build > gameBuild)
        refuse("it needs build " + std::to_string(package.build) + ", this is build " + std::to_string(gameBuild));
    if (doc.contains("tables")) readTables(doc["tables"], tables, package);
    if (doc.contains("script")) {
        if (!doc["script"].is_string()) refuse("\"script\" is not a text");
        package.script = doc["script"].get<std::string>();
    }
}

} // namespace

std::string ExtensionPackage::label() const {
    // An id read from a package is at least 1, so 0 means it was not reached. A failure is named
    // "package", then "package 7", then with name and id, as reading gets further.
    if (name.empty()) return id ? "package " + std::to_string(id) : "package";
    return "package \"" + name + "\" (" + std::to_string(id) + ")";
}

// Rows are moved out of edits, so a package is applied once. Edits made before a refused one stay
// in the module's layers, and the caller has to take them out.
std::string ExtensionPackage::applyTo(ExtensionLayers& layers, int module) {
    for (Edit& edit : edits) {
        std::string why;
        // The reason from erase already names the table and row; the one from write does not, so
        // it gets them in front.
        if (!edit.row) why = layers.erase(module, *edit.table, edit.key);
        else if (why = layers.write(module, *edit.table, edit.key, std::move(*edit.row)); !why.empty())
            why = edit.table->name() + " row " + edit.table->keyText(edit.key) + ": " + why;
        if (!why.empty()) return why;
    }
    return {};
}

rt::Result<ExtensionPackage> ExtensionPackage::read(std::string_view bytes, const ExtensionTables& tables,
                                                    int gameBuild) {
    // Declared outside the try block so that the handler can name the package by the fields read
    // so far.
    ExtensionPackage package;
    try {
        if (bytes.size() > maxBytes) refuse("larger than " + std::to_string(maxBytes) + " bytes");
        rt::JsonLimits limits;
        limits.maxDepth = maxDepth;
        limits.maxBytes = maxBytes;
        auto doc = rt::parseJson(bytes, limits);
        if (!doc) refuse(doc.error);
        checkKeys(bytes);
        readDocument(doc.value, tables, gameBuild, package);
    } catch (const Refusal& refusal) {
        return rt::Result<ExtensionPackage>::failure(package.label() + ": " + refusal.why);
    }
    return rt::Result<ExtensionPackage>::success(std::move(package));
}

} // namespace q2
