/*
 * Checks JSON values against ranges and shapes, and loads content files so that their rows can be
 * read one by one. A file passes through readContentFile, which parses it within the reader's
 * limits and looks for repeated keys, then through readRowFile, which checks the outer shape and
 * sorts the numbered rows. The value readers return false on failure and write their output only
 * on success, so a default already in a row survives a bad value. Problems gather in the caller's
 * list, and refuseIfDamaged turns a non-empty list into one exception.
 */
#include "Data/ContentRows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Data/CatalogueTable.h"
#include "platform/serial/JsonReader.h"
#include "platform/text/TextUtil.h"

namespace q2 {

using json = nlohmann::json;

namespace rows {

bool numberValue(const json& v, double minimum, double maximum, double& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < minimum || d > maximum) return false;
    out = d;
    return true;
}

bool wholeValue(const json& v, double minimum, double maximum, double& out) {
    double d;
    if (!numberValue(v, std::max(minimum, -wholeLimit), std::min(maximum, wholeLimit), d) || d != std::floor(d))
        return false;
    out = d;
    return true;
}

bool wholeValue(const json& v, int minimum, int maximum, int& out) {
    double d;
    if (!wholeValue(v, double(minimum), double(maximum), d)) return false;
    out = int(d);
    return true;
}

bool itemAmountValue(const json& v, ItemAmount& out) {
    if (!v.is_object() || v.size() != 2 || !v.contains("item") || !v.contains("amount")) return false;
    ItemAmount a;
    if (!wholeValue(v["item"], 1, int(wholeLimit), a.item) ||
        !numberValue(v["amount"], -anyNumber, anyNumber, a.amount))
        return false;
    out = a;
    return true;
}

std::string describe(const char* what, double minimum, double maximum) {
    // A bound at or beyond wholeLimit counts as no bound and stays out of the text: "a whole
    // number" with 5 and 1e9 gives "a whole number, 5 or more".
    const bool low = minimum > -wholeLimit, high = maximum < wholeLimit;
    const std::string text = what;
    if (low && high) return text + " from " + rt::numberToString(minimum) + " to " + rt::numberToString(maximum);
    if (high) return text + ", " + rt::numberToString(maximum) + " or less";
    if (!low) return text;
    if (minimum == 1) return text + " above 0";
    return text + ", " + rt::numberToString(minimum) + " or more";
}

bool textsValue(const json& v, const std::set<std::string>* allowed, bool single, std::vector<std::string>& out) {
    std::vector<std::string> list;
    auto take = [&](const json& e) {
        if (!e.is_string() || e.get<std::string>().empty()) return false;
        if (allowed && !allowed->count(e.get<std::string>())) return false;
        list.push_back(e.get<std::string>());
        return true;
    };
    if (v.is_array()) {
        if (!single && v.empty()) return false;
        for (const auto& e : v)
            if (!take(e)) return false;
    } else if (!single || !take(v)) {
        return false;
    }
    out = std::move(list);
    return true;
}

std::string quoted(const json& v) {
    constexpr std::size_t longest = 60;
    // The replace handler substitutes bytes that are not valid UTF-8; the default one would throw
    // while the message is being built.
    std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > longest) text = text.substr(0, longest) + "...";
    return text;
}

std::optional<int> rowNumber(std::string_view key, int minRow, int maxRow) {
    // Nine digits reach at most 999999999, which fits an int, so stoi below cannot throw.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // Refusing leading zeros leaves each number one spelling, so "7" and "07" cannot both name row
    // 7.
    if (key.size() > 1 && key[0] == '0') return std::nullopt;
    const int number = std::stoi(std::string(key));
    if (number < minRow || number > maxRow) return std::nullopt;
    return number;
}

} // namespace rows

std::optional<json> readContentFile(const std::string& path, const std::string& name,
                                    std::vector<std::string>& problems) {
    const rt::JsonLimits limits;
    const auto text = rt::readTextFile(path, limits.maxBytes);
    if (!text) {
        const bool tooLarge = text.error.find("larger than") != std::string::npos;
        problems.push_back(
            name + (tooLarge ? ": larger than " + std::to_string(limits.maxBytes) + " bytes" : ": cannot be read"));
        return std::nullopt;
    }
    auto doc = rt::parseJson(text.value, limits);
    if (!doc) {
        problems.push_back(name + ": " + doc.error);
        return std::nullopt;
    }
    // The parsed document keeps one value per key, so repeats are sought in the raw text. Testing
    // for occurrence 2 reports a key once even when it is written three times.
    for (const auto& key : rt::jsonKeys(text.value))
        if (key.occurrence == 2)
            problems.push_back(name + ": line " + std::to_string(key.line) + ": key \"" + key.name +
                               "\" occurs twice in one object");
    return std::move(doc.value);
}

std::optional<RowFile> readRowFile(const std::string& path, const std::string& name, int minRow, int maxRow,
                                   std::vector<std::string>& problems) {
    auto doc = readContentFile(path, name, problems);
    if (!doc) return std::nullopt;
    RowFile file;
    file.name = name;
    file.doc = std::move(*doc);
    const json& d = file.doc;
    if (!d.is_object() || !d.contains("rows") || !d["rows"].is_object()) {
        problems.push_back(name + ": expected an object with a \"rows\" object");
        return std::nullopt;
    }
    for (const auto& [key, value] : d.items())
        if (key != "//" && key != "rows") problems.push_back(name + ": unknown key \"" + key + "\"");
    for (const auto& [key, value] : d["rows"].items()) {
        if (key == "//") continue;
        const auto number = rows::rowNumber(key, minRow, maxRow);
        if (!number) {
            problems.push_back(name + ": row key \"" + key.substr(0, 40) + "\" is not a row number from " +
                               std::to_string(minRow) + " to " + std::to_string(maxRow));
            continue;
        }
        // The pointer leads into file.doc, which is why the document is moved into file before
        // this loop.
        file.rows.emplace_back(*number, &value);
    }
    // The JSON object hands out its keys in text order, where "10" comes before "2", so the
    // numbers need a sort of their own.
    std::sort(file.rows.begin(), file.rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return file;
}

void refuseIfDamaged(const std::string& what, const std::vector<std::string>& problems) {
    if (problems.empty()) return;
    std::string text = what + " damaged:";
    for (const auto& p : problems) text += "\n  " + p;
    throw std::runtime_error(text);
}

} // namespace q2
