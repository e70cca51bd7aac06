#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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

// `callback` is the JSON library's per-event hook (for example to spot a key written twice);
// an exception it throws becomes the failure message.
Result<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits = {},
                                 const nlohmann::json::parser_callback_t& callback = nullptr);

// Reads a whole file, refusing one larger than the limit before reading it.
Result<nlohmann::json> readJsonFile(const std::string& path, const JsonLimits& limits = {},
                                    const nlohmann::json::parser_callback_t& callback = nullptr);

// Reads a whole file as bytes within a size limit; the failure names the path.
Result<std::string> readTextFile(const std::string& path, std::size_t maxBytes);

// The 1-based line of a byte offset, for messages.
int lineAtOffset(std::string_view text, std::size_t offset);

} // namespace rt
