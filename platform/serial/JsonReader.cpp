/*
 * Parses JSON under limits on size and nesting, and turns failures into messages that carry a line
 * number where one can be worked out. A file goes through readTextFile and then parseJson, which
 * checks both limits before the library sees the text; readJsonFile puts the path in front of a
 * parse failure. jsonKeys is a separate scan of the raw text that lists repeated keys too, which a
 * parsed object does not keep apart. The hand-written scans step over strings whole, so brackets
 * and colons inside them do not count.
 */
#include "platform/serial/JsonReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

namespace rt {

namespace {

// Finds where nesting first passes the limit, skipping strings; npos when it never does.
// A linear scan before parsing, so no recursive structure of that depth is ever built.
std::size_t tooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so the quote in \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // With maxDepth 2, the text [[[ gives offset 2, the bracket that makes the third
            // level.
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            // Clamped at zero, so stray closing brackets cannot go negative and make room for
            // deeper nesting later; the parser reports them.
            depth = std::max(0, depth - 1);
        }
    }
    return std::string_view::npos;
}

// The end of the string whose opening quote is at `at` (one past its closing quote).
std::size_t stringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return text.size();
}

std::string decodedKey(std::string_view quoted) {
    if (quoted.find('\\') == std::string_view::npos) return std::string(quoted.substr(1, quoted.size() - 2));
    try {
        return nlohmann::json::parse(quoted).get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::string(quoted.substr(1, quoted.size() - 2));
    }
}

bool startsNumber(char c) { return c == '-' || (c >= '0' && c <= '9'); }
bool inNumber(char c) { return startsNumber(c) || c == '.' || c == 'e' || c == 'E' || c == '+'; }

// The library reports a number past a double's range without a position: find the first
// such number and the key it stands under.
std::string hugeNumberMessage(std::string_view text) {
    std::string lastKey;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = stringEnd(text, i);
            std::size_t after = end;
            while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
            // Only a string followed by a colon, with optional whitespace between, is a key; a
            // string value leaves lastKey as it was.
            if (after < text.size() && text[after] == ':') lastKey = decodedKey(text.substr(i, end - i));
            i = end - 1;
        } else if (startsNumber(c)) {
            std::size_t end = i;
            while (end < text.size() && inNumber(text[end])) ++end;
            const std::string token(text.substr(i, end - i));
            // strtod gives infinity for a token such as 1e999, which is how the number that does
            // not fit is recognised.
            if (!std::isfinite(std::strtod(token.c_str(), nullptr))) {
                std::string where = "line " + std::to_string(lineAtOffset(text, i)) + ": ";
                if (!lastKey.empty()) where += "\"" + lastKey + "\": ";
                return where + "number overflow: " + token.substr(0, 40) + " does not fit a number";
            }
            i = end - 1;
        }
    }
    return "number overflow";
}

} // namespace

int lineAtOffset(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

Result<nlohmann::json> parseJson(std::string_view text, const JsonLimits& limits,
                                 const nlohmann::json::parser_callback_t& callback) {
    using R = Result<nlohmann::json>;
    if (text.size() > limits.maxBytes) return R::failure("larger than " + std::to_string(limits.maxBytes) + " bytes");
    if (const auto at = tooDeepAt(text, limits.maxDepth); at != std::string_view::npos)
        return R::failure("line " + std::to_string(lineAtOffset(text, at)) + ": nested deeper than " +
                          std::to_string(limits.maxDepth) + " levels");
    try {
        // The true makes the library throw on bad input, which the handlers below rely on; they
        // run from the specific types to the general, since the first match wins.
        return R::success(nlohmann::json::parse(text, callback, true, limits.allowComments));
    } catch (const nlohmann::json::parse_error& e) {
        // The library counts bytes from 1, so the offset is one less; 0 is kept as the start of
        // the text.
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        return R::failure("line " + std::to_string(lineAtOffset(text, at)) + ": not valid JSON: " + e.what());
    } catch (const nlohmann::json::out_of_range&) {
        return R::failure(hugeNumberMessage(text));
    } catch (const nlohmann::json::exception& e) {
        return R::failure(std::string("not valid JSON: ") + e.what());
    } catch (const std::exception& e) {
        return R::failure(e.what());
    }
}

Result<std::string> readTextFile(const std::string& path, std::size_t maxBytes) {
    using R = Result<std::string>;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return R::failure(path + ": cannot be read");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > maxBytes) return R::failure(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return R::failure(path + ": cannot be read");
    std::string bytes(std::size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(size));
    // Keeps only what was really read, in case the file became shorter after its size was taken.
    bytes.resize(std::size_t(in.gcount()));
    return R::success(std::move(bytes));
}

Result<nlohmann::json> readJsonFile(const std::string& path, const JsonLimits& limits,
                                    const nlohmann::json::parser_callback_t& callback) {
    auto text = readTextFile(path, limits.maxBytes);
    if (!text) return Result<nlohmann::json>::failure(text.error);
    auto parsed = parseJson(text.value, limits, callback);
    if (!parsed) parsed.error = path + ": " + parsed.error;
    return parsed;
}

// For {"a":1,"a":{"b":2}} this gives a at depth 1 with occurrence 1, a again with occurrence 2,
// then b at depth 2 with occurrence 1. Counts belong to one object and go when its bracket closes,
// so equal names in sibling objects each start from 1.
std::vector<JsonKey> jsonKeys(std::string_view text) {
    std::vector<JsonKey> keys;
    // Per open bracket: for an object the times each key was seen, for an array nothing.
    std::vector<std::pair<bool, std::map<std::string, int>>> open;
    int objects = 0;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') ++line;
        else if (c == '{' || c == '[') {
            open.emplace_back(c == '{', std::map<std::string, int>{});
            if (c == '{') ++objects;
        } else if (c == '}' || c == ']') {
            if (!open.empty()) {
                if (open.back().first) --objects;
                open.pop_back();
            }
        } else if (c == '"') {
            const std::size_t end = stringEnd(text, i);
            std::size_t after = end;
            while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
            if (after < text.size() && text[after] == ':' && !open.empty() && open.back().first) {
                JsonKey key;
                key.name = decodedKey(text.substr(i, end - i));
                // Counts open objects only, so an array around an object adds nothing to the
                // depth.
                key.depth = objects;
                key.line = line;
                key.occurrence = ++open.back().second[key.name];
                keys.push_back(std::move(key));
            }
            // The loop jumps past the string, so newlines inside it are added here, after the key
            // has taken the line of its opening quote.
            line += int(std::count(text.begin() + std::ptrdiff_t(i), text.begin() + std::ptrdiff_t(end), '\n'));
            i = end - 1;
        }
    }
    return keys;
}

} // namespace rt
