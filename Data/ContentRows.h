#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Data/ItemAmount.h"

namespace q2 {

// One column of a content table: its key, what a good value is (the message says it), how
// to read it into the row, and which kinds of row may or must carry it. Kinds are bits a
// table gives its rows (the transport table: one per category); most tables have one kind.
template <class Row>
struct RowField {
    std::string key;
    std::string expected;
    std::function<bool(Row&, const nlohmann::json&)> read;
    unsigned mayHave = ~0u;
    unsigned mustHave = 0;

    RowField required() const {
        RowField f = *this;
        f.mustHave = mayHave;
        return f;
    }
    RowField onlyIn(unsigned kinds) const {
        RowField f = *this;
        f.mayHave = kinds;
        f.mustHave &= kinds;
        return f;
    }
};

template <class Row>
using RowSchema = std::vector<RowField<Row>>;

// The column kinds. Whole numbers are bounded so none overflows an int; every range is
// inclusive.
namespace rows {

inline constexpr double wholeLimit = 1e9;
inline constexpr double anyNumber = std::numeric_limits<double>::infinity();

bool numberValue(const nlohmann::json& v, double minimum, double maximum, double& out);
bool wholeValue(const nlohmann::json& v, double minimum, double maximum, double& out);
bool wholeValue(const nlohmann::json& v, int minimum, int maximum, int& out);
bool itemAmountValue(const nlohmann::json& v, ItemAmount& out);
// "a number", "a whole number above 0", "a whole number from 0 to 255" ...
std::string describe(const char* what, double minimum, double maximum);

template <class Row>
RowField<Row> number(const char* key, double Row::*member, double minimum = -anyNumber, double maximum = anyNumber) {
    return {key, describe("a number", minimum, maximum),
            [=](Row& r, const nlohmann::json& v) { return numberValue(v, minimum, maximum, r.*member); }};
}

// A whole number kept as an int, or as a double where the row leaves absent ones NaN.
template <class Row, class T>
RowField<Row> whole(const char* key, T Row::*member, double minimum = -wholeLimit, double maximum = wholeLimit) {
    return {key, describe("a whole number", minimum, maximum), [=](Row& r, const nlohmann::json& v) {
                double d;
                if (!wholeValue(v, minimum, maximum, d)) return false;
                r.*member = T(d);
                return true;
            }};
}

template <class Row>
RowField<Row> flag(const char* key, bool Row::*member) {
    return {key, "true or false", [=](Row& r, const nlohmann::json& v) {
                if (!v.is_boolean()) return false;
                r.*member = v.get<bool>();
                return true;
            }};
}

template <class Row>
RowField<Row> oneOf(const char* key, std::string Row::*member, std::set<std::string> allowed, const char* expected) {
    return {key, expected, [member, allowed = std::move(allowed)](Row& r, const nlohmann::json& v) {
                if (!v.is_string() || !allowed.count(v.get<std::string>())) return false;
                r.*member = v.get<std::string>();
                return true;
            }};
}

template <class Row>
RowField<Row> wholeOneOf(const char* key, int Row::*member, std::set<int> allowed, const char* expected) {
    return {key, expected, [member, allowed = std::move(allowed)](Row& r, const nlohmann::json& v) {
                int i;
                if (!wholeValue(v, -int(wholeLimit), int(wholeLimit), i) || !allowed.count(i)) return false;
                r.*member = i;
                return true;
            }};
}

// Non-empty texts, from `allowed` when it is given. With `single`, one text reads as a
// list of one.
bool textsValue(const nlohmann::json& v, const std::set<std::string>* allowed, bool single,
                std::vector<std::string>& out);

template <class Row>
RowField<Row> texts(const char* key, std::vector<std::string> Row::*member, const char* expected,
                    const std::set<std::string>* allowed = nullptr, bool single = true) {
    return {key, expected, [=](Row& r, const nlohmann::json& v) { return textsValue(v, allowed, single, r.*member); }};
}

template <class Row>
RowField<Row> wholeList(const char* key, std::vector<int> Row::*member, int minimum, int maximum) {
    return {key, "a list of " + describe("whole numbers", minimum, maximum), [=](Row& r, const nlohmann::json& v) {
                if (!v.is_array()) return false;
                std::vector<int> out;
                for (const auto& e : v) {
                    int i;
                    if (!wholeValue(e, minimum, maximum, i)) return false;
                    out.push_back(i);
                }
                r.*member = std::move(out);
                return true;
            }};
}

template <class Row>
RowField<Row> itemAmount(const char* key, ItemAmount Row::*member) {
    return {key, "{\"item\": type, \"amount\": number}",
            [=](Row& r, const nlohmann::json& v) { return itemAmountValue(v, r.*member); }};
}

template <class Row>
RowField<Row> itemAmounts(const char* key, std::vector<ItemAmount> Row::*member) {
    return {key, "a list of {\"item\": type, \"amount\": number}", [=](Row& r, const nlohmann::json& v) {
                if (!v.is_array()) return false;
                std::vector<ItemAmount> out;
                for (const auto& e : v) {
                    ItemAmount a;
                    if (!itemAmountValue(e, a)) return false;
                    out.push_back(a);
                }
                r.*member = std::move(out);
                return true;
            }};
}

// A column with a reader of its own.
template <class Row>
RowField<Row> custom(const char* key, const char* expected, std::function<bool(Row&, const nlohmann::json&)> read) {
    return {key, expected, std::move(read)};
}

// A value as messages quote it, cut short.
std::string quoted(const nlohmann::json& v);

// A row number as files write it: plain digits, no sign, no leading zero, from minRow to maxRow.
std::optional<int> rowNumber(std::string_view key, int minRow, int maxRow);

} // namespace rows

// Reads a row object against its schema into `row` (which holds the defaults): unknown
// keys, keys the row's kind may not carry, bad values and missing required keys are
// errors; "//" keys are comments. Nothing, and the message, on the first error.
template <class Row>
std::optional<Row> readRow(const nlohmann::json& record, const RowSchema<Row>& schema, std::string& error,
                           unsigned kind = 1, Row row = Row{}) {
    if (!record.is_object()) {
        error = "the row is not an object";
        return std::nullopt;
    }
    for (const auto& [key, value] : record.items()) {
        if (key == "//") continue;
        const RowField<Row>* field = nullptr;
        for (const auto& f : schema)
            if (key == f.key) field = &f;
        if (!field) {
            error = "unknown key \"" + key + "\"";
            return std::nullopt;
        }
        if (!(field->mayHave & kind)) {
            error = "\"" + key + "\" does not belong to this category";
            return std::nullopt;
        }
        if (!field->read(row, value)) {
            error = "bad value for \"" + key + "\": " + rows::quoted(value) + " (expected " + field->expected + ")";
            return std::nullopt;
        }
    }
    for (const auto& f : schema) {
        if ((f.mustHave & kind) && !record.contains(f.key)) {
            error = "missing key \"" + f.key + "\"";
            return std::nullopt;
        }
    }
    return row;
}

// A content table file, {"//": comment, "rows": {"<number>": row, ...}}, parsed; `rows`
// points into `doc`, so a RowFile moves but never copies.
struct RowFile {
    std::string name; // the file name messages use
    nlohmann::json doc;
    std::vector<std::pair<int, const nlohmann::json*>> rows; // ascending numbers

    RowFile() = default;
    RowFile(RowFile&&) = default;
    RowFile& operator=(RowFile&&) = default;
    RowFile(const RowFile&) = delete;
    RowFile& operator=(const RowFile&) = delete;
};

// Reads a table file. Problems, each naming the file: it cannot be read or parsed, an object
// writes a key twice, a top-level key is unknown, a row key is no number from minRow to
// maxRow (that row is left out). Nothing when there are no rows to read.
std::optional<RowFile> readRowFile(const std::string& path, const std::string& name, int minRow, int maxRow,
                                   std::vector<std::string>& problems);

// Shipped content the game cannot run without: any problem stops the game with every
// problem listed, as a damaged install cannot be played.
void refuseIfDamaged(const std::string& what, const std::vector<std::string>& problems);

// Parses one content file through the bounded JSON reader, naming it in every problem;
// keys written twice in one object are problems with their line.
std::optional<nlohmann::json> readContentFile(const std::string& path, const std::string& name,
                                              std::vector<std::string>& problems);

// Hands every row that reads well to `put`; a bad row's problem is "<file> row <n>: <error>".
template <class Row>
void readRows(const RowFile& file, const std::function<std::optional<Row>(const nlohmann::json&, std::string&)>& read,
              const std::function<void(int, Row)>& put, std::vector<std::string>& problems) {
    for (const auto& [number, record] : file.rows) {
        std::string error;
        auto row = read(*record, error);
        if (row) put(number, std::move(*row));
        else problems.push_back(file.name + " row " + std::to_string(number) + ": " + error);
    }
}

} // namespace q2
