#include "platform/serial/JsonReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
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
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if (c == ']' || c == '}') {
            depth = std::max(0, depth - 1);
        }
    }
    return std::string_view::npos;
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
        return R::success(nlohmann::json::parse(text, callback, true, limits.allowComments));
    } catch (const nlohmann::json::parse_error& e) {
        const std::size_t at = e.byte > 0 ? e.byte - 1 : 0;
        return R::failure("line " + std::to_string(lineAtOffset(text, at)) + ": not valid JSON: " + e.what());
    } catch (const nlohmann::json::exception& e) {
        // Numbers past a double's range (1e400) land here, without a position.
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
    if (size > maxBytes) return R::failure(path + ": larger than " + std::to_string(maxBytes) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in) return R::failure(path + ": cannot be read");
    std::string bytes(std::size_t(size), '\0');
    in.read(bytes.data(), std::streamsize(size));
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

} // namespace rt
