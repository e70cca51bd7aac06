#pragma once

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace q2 {

// One content table as extensions see it: rows by number, read through the owner's row
// parser, put and deleted in place. A row travels as its owner's own type inside std::any.
class ExtensionTable {
public:
    virtual ~ExtensionTable() = default;

    virtual const std::string& name() const = 0;
    virtual int minKey() const { return 0; }
    virtual int maxKey() const = 0;
    // A key as packages write it, to the number the table keeps it under: plain digits from
    // minKey to maxKey unless the table says otherwise. Nothing for a key it does not take;
    // keyForm says what it takes, keyText writes a key back for messages and dumps.
    virtual std::optional<int> key(std::string_view text) const;
    virtual std::string keyForm() const;
    virtual std::string keyText(int key) const { return std::to_string(key); }
    // The owner's row parser; nothing and the reason for a row it refuses.
    virtual std::optional<std::any> parse(const nlohmann::json& row, std::string& error) const = 0;
    // Whether a parsed row names only a part of a row (an edit), which merge applies onto the
    // row below it; other rows are put whole.
    virtual bool isEdit(const std::any& parsed) const {
        (void)parsed;
        return false;
    }
    // The row below changed by the edit; nothing and the reason when the part has no row to
    // go into.
    virtual std::optional<std::any> merge(const std::any& edit, const std::optional<std::any>& below,
                                          std::string& error) const {
        (void)edit;
        (void)below;
        error = "the table takes no edits";
        return std::nullopt;
    }
    // What the row takes in memory once parsed, judged from the row as written before anything
    // is decoded; 0 where that is no more than the row itself.
    virtual std::size_t decodedBytes(const nlohmann::json& row) const {
        (void)row;
        return 0;
    }
    // The row at the key now; nothing for none.
    virtual std::optional<std::any> current(int key) const = 0;
    // Puts the row at the key, or deletes the key's row when there is none.
    virtual void apply(int key, const std::any* row) = 0;
    virtual std::vector<int> keys() const = 0;
    // The row as one line of text: what a table dump compares.
    virtual std::string describe(const std::any& row) const = 0;
};

} // namespace q2
