#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q2 {

// One extension of the service's list.
struct DLCListEntry {
    int id = 0;
    std::string name; // shown as plain text
    std::string version;
    int build = 0; // the least game build it needs
    bool enabled = false;
    std::vector<std::string> url; // the module files in loading order; none: fetched by id
    std::vector<std::string> sha256; // lower-case hex, one per address (one when fetched by id)
};

// The list reply: "%" and a digit, or records of seven "|"-separated fields (id, name,
// version, build, enabled, addresses, digests), addresses and digests ","-separated. Fields
// after the last whole record are ignored. A record that breaks the grammar refuses the
// whole reply, so a damaged list never loads part of itself.
struct DLCListReply {
    static constexpr int fieldsPerRecord = 7;
    static constexpr std::size_t maxTextLength = 200; // a name or a version

    std::optional<int> errorDigit;
    std::vector<DLCListEntry> entries;
    std::string problem; // why the reply was refused; empty when it was read

    static DLCListReply read(std::string_view text);
};

} // namespace q2
