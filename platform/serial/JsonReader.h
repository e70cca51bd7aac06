#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/serial/Result.h"

namespace rt {

// The one way content and settings JSON enters the game: bounded in size and nesting
// (deep input would overflow the stack of every later copy or dump), with every failure of
// the JSON library turned into a message that names the line, never an exception.
struct JsonLimits {
    int maxDepth = 64;
    std::size_t maxBytes = std::size_t(32) << 20;
    bool allowComments = false;
};

// `callback` is the JSON library's per-event hook; an exception it throws becomes the
// failure message. A number too large for a double fails naming its line and key.
Result<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits = {},
                                 const nlohmann::json::parser_callback_t& callback = nullptr);

// Reads a whole file, refusing one larger than the limit before reading it.
Result<nlohmann::json> readJsonFile(const std::string& path, const JsonLimits& limits = {},
                                    const nlohmann::json::parser_callback_t& callback = nullptr);

// Reads a whole file as bytes within a size limit; the failure names the path.
Result<std::string> readTextFile(const std::string& path, std::size_t maxBytes);

// The 1-based line of a byte offset, for messages.
int lineAtOffset(std::string_view text, std::size_t offset);

// An object key as written in the text: the parsed document cannot say where a key stood,
// nor that an object named one twice (the library keeps the last one silently).
struct JsonKey {
    std::string name;
    int depth = 0; // 1 for the keys of the outermost object
    int line = 0;
    int occurrence = 1; // 2 and up: the same object already had this key
};

// Every object key of a text that parsed, in the order written; one pass over the text.
std::vector<JsonKey> jsonKeys(std::string_view text);

} // namespace rt
