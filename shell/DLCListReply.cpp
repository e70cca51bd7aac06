/*
 * Parses the text of a list reply into entries, an error digit or a reason for refusal. read()
 * cuts the text at "|" and hands seven fields at a time to readRecord(), which checks each field
 * with the small helpers and answers with an empty string when the record is good. The pieces are
 * views into the caller's text until an entry copies them, so nothing in the result depends on
 * that text afterwards.
 */
#include "shell/DLCListReply.h"

#include <algorithm>
#include <cctype>

namespace q2 {

namespace {

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty piece.
// The record layout relies on this, since an empty field must still hold its place.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(by, from);
        out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return out;
        from = at + 1;
    }
}

// Decimal digits only, at most nine of them, so the number fits.
std::optional<int> wholeNumber(std::string_view s) {
    // The largest number that passes is 999999999, below the 2147483647 an int can hold. Signs and
    // spaces are refused, while leading zeros are accepted: "007" is 7.
    if (s.empty() || s.size() > 9) return std::nullopt;
    int n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Well-formed UTF-8 (each code point in its shortest form, no surrogates, nothing past
// U+10FFFF) without control characters (C0, DEL, C1), and not too long to show.
bool showable(std::string_view s) {
    static constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000}; // by sequence length
    if (s.size() > DLCListReply::maxTextLength) return false;
    for (std::size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the sequence length: 110 means two bytes, 1110 three
        // and 11110 four. A continuation byte in this place matches none of them and gives 0,
        // which is refused.
        std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The bytes C3 A9 give 0xC3 & 0x1F = 3, then 3 << 6 | 0x29 = 0xE9. The bytes C0 AF give
        // 0x2F, below the 0x80 that two bytes must reach, and are refused.
        char32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            auto next = static_cast<unsigned char>(s[i + k]);
            if ((next >> 6) != 2) return false;
            c = c << 6 | (next & 0x3F);
        }
        if (c < shortest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        i += n;
    }
    return true;
}

std::optional<std::string> digest(std::string_view s) {
    if (s.size() != 64) return std::nullopt;
    std::string out;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The entry, or why the record cannot be one.
std::string readRecord(const std::vector<std::string_view>& f, std::size_t at, DLCListEntry& e) {
    auto id = wholeNumber(f[at]), build = wholeNumber(f[at + 3]);
    if (!id) return "the id is not a whole number";
    if (!build) return "the build is not a whole number";
    if (!showable(f[at + 1]) || !showable(f[at + 2])) return "the name or version cannot be shown";
    e.id = *id;
    e.name = f[at + 1];
    e.version = f[at + 2];
    e.build = *build;
    // Anything but exactly "1" counts as off and is no error.
    e.enabled = f[at + 4] == "1";
    if (!f[at + 5].empty())
        for (auto a : split(f[at + 5], ',')) {
            if (a.empty()) return "an address is empty";
            e.url.emplace_back(a);
        }
    auto digests = split(f[at + 6], ',');
    // Two addresses need two digests, and no address still needs one. An empty digest field splits
    // into one empty piece, which passes this count but then fails in digest().
    if (digests.size() != std::max<std::size_t>(1, e.url.size())) return "the digests do not match the files";
    for (auto d : digests) {
        auto hex = digest(d);
        if (!hex) return "a digest is not SHA-256 in hex";
        e.sha256.push_back(*hex);
    }
    return "";
}

} // namespace

DLCListReply DLCListReply::read(std::string_view text) {
    DLCListReply reply;
    // An empty reply is a valid list without entries: neither problem nor errorDigit is set.
    if (text.empty()) return reply;
    if (text[0] == '%') {
        if (text.size() < 2 || text[1] < '0' || text[1] > '9') reply.problem = "an error reply without its digit";
        else reply.errorDigit = text[1] - '0';
        return reply;
    }
    auto fields = split(text, '|');
    // With 15 fields the loop reads records at 0 and 7 and stops at 14, because 14 + 7 is past the
    // end.
    for (std::size_t at = 0; at + fieldsPerRecord <= fields.size(); at += fieldsPerRecord) {
        DLCListEntry e;
        std::string why = readRecord(fields, at, e);
        if (!why.empty()) {
            // Records are counted from 1 in the message: a fault at field 7 is reported as record
            // 2.
            reply.problem = "record " + std::to_string(at / fieldsPerRecord + 1) + ": " + why;
            reply.entries.clear();
            return reply;
        }
        reply.entries.push_back(std::move(e));
    }
    return reply;
}

} // namespace q2
