/*
 * Converts numbers to and from text, changes the case of UTF-8 strings, and decodes and classifies
 * code points. Both number parsers drop leading blanks, measure a literal with decimalPrefix and
 * pass it to readDecimal; they differ in whether text left over after it is an error. Decimal
 * digits go through to_chars and from_chars, which ignore the C locale, so a machine set to
 * decimal commas gives the same results.
 */
#include "platform/text/TextUtil.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <glib.h>

namespace rt {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The shortest round-trip digits of a finite, positive value and its decimal exponent n,
// so that value = 0.d1d2...dk * 10^n.
void shortestDigits(double value, std::string& digits, int& n) {
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // 1.5e-7 comes out as "1.5e-07", giving digits "15" and n = -7 + 1 = -6, because 0.15 * 10^-6
    // is the same value.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e))
        if (c != '.') digits += c;
    n = std::atoi(std::string(s.substr(e + 1)).c_str()) + 1;
}

// Sets len only when it returns true; i must be inside s.
bool isBlankAt(std::string_view s, std::size_t i, std::size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        len = 1;
        return true;
    }
    if (c < 0x80) return false;
    // The runtime also skips the Unicode blanks: no-break space, BOM, the U+2000 block, ...
    gunichar u = g_utf8_get_char_validated(s.data() + i, static_cast<gssize>(s.size() - i));
    // GLib returns -1 for an invalid sequence and -2 for a cut-off one. Both count as non-blank,
    // so broken bytes stay in the text and stringToNumber rejects them.
    if (u == static_cast<gunichar>(-1) || u == static_cast<gunichar>(-2)) return false;
    if (u == 0xFEFF || u == 0x2028 || u == 0x2029 || g_unichar_type(u) == G_UNICODE_SPACE_SEPARATOR) {
        len = static_cast<std::size_t>(g_utf8_skip[c]);
        return true;
    }
    return false;
}

std::string_view trimStart(std::string_view s) {
    std::size_t i = 0, len = 0;
    while (i < s.size() && isBlankAt(s, i, len)) i += len;
    return s.substr(i);
}

std::string_view trim(std::string_view s) {
    s = trimStart(s);
    // Blanks are ASCII or multibyte; find the last non-blank by walking forward.
    std::size_t end = 0, i = 0, len = 0;
    while (i < s.size()) {
        if (isBlankAt(s, i, len)) {
            i += len;
        } else {
            i += (static_cast<unsigned char>(s[i]) < 0x80)
                     ? 1
                     : std::max<std::size_t>(1, g_utf8_skip[static_cast<unsigned char>(s[i])]);
            // end moves only past non-blanks, so inner blanks stay and trailing ones fall off: "1
            // 2 " ends at 3. The min covers a cut-off sequence whose lead byte claims more bytes
            // than remain.
            end = std::min(i, s.size());
        }
    }
    return s.substr(0, end);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest decimal literal at the start of s ([+-] digits [. digits] [e[+-]digits]
// or [+-] "Infinity"), 0 when there is none.
std::size_t decimalPrefix(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (s.substr(i).starts_with("Infinity")) return i + 8;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++intDigits;
    // end marks the last accepted position while i and j look ahead. In "1e+" no exponent digit
    // follows, so end stays at 1 and the literal is just "1".
    std::size_t end = i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++fracDigits;
        // "12." is a number, "." is not
        if (intDigits + fracDigits > 0) end = i;
    }
    if (intDigits + fracDigits == 0) return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        std::size_t j = end + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        std::size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j])) ++j, ++expDigits;
        if (expDigits > 0) end = j;
    }
    return end;
}

// Reads a literal that decimalPrefix accepted, without the C locale's say in the matter.
double readDecimal(std::string_view lit) {
    bool negative = false;
    // from_chars takes no leading plus, so the sign is removed here and applied at the end, which
    // also keeps the sign of "-0".
    if (!lit.empty() && (lit[0] == '+' || lit[0] == '-')) {
        negative = lit[0] == '-';
        lit.remove_prefix(1);
    }
    double v = 0;
    if (lit == "Infinity") {
        v = std::numeric_limits<double>::infinity();
    } else {
        std::string clean(lit);
        // front() relies on decimalPrefix having demanded at least one digit.
        if (clean.front() == '.') clean.insert(clean.begin(), '0');
        auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
        if (res.ec == std::errc::result_out_of_range) {
            // from_chars leaves v alone on overflow and underflow; the runtime gives inf or 0
            std::size_t e = clean.find_first_of("eE");
            bool tiny = e != std::string::npos && clean.find('-', e) != std::string::npos;
            v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        }
    }
    return negative ? -v : v;
}

std::string validUtf8(std::string_view s) {
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return std::string(s);
    // GLib allocates the repaired copy, so it is freed once its bytes are in out.
    gchar* fixed = g_utf8_make_valid(s.data(), static_cast<gssize>(s.size()));
    std::string out(fixed);
    g_free(fixed);
    return out;
}

template <class Ascii, class Glib>
std::string recase(std::string_view utf8, Ascii ascii, Glib glib) {
    // ASCII letters are cased here so a Turkish or Lithuanian locale cannot touch them;
    // GLib's special casing only differs from the root locale for those letters.
    std::string s = validUtf8(utf8);
    bool allAscii = true;
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 0x80) c = ascii(c);
        else allAscii = false;
    }
    if (allAscii) return s;
    // ASCII letters already have their final case here, so GLib only has the others left to
    // change. The returned buffer belongs to this function, and its length may differ from the
    // input's.
    gchar* out = glib(s.data(), static_cast<gssize>(s.size()));
    std::string result(out);
    g_free(out);
    return result;
}

} // namespace

std::string numberToString(double value) {
    if (std::isnan(value)) return "NaN";
    // Negative zero also compares equal to 0, so it loses its sign here; shortestDigits needs a
    // value above zero.
    if (value == 0) return "0";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    std::string out = value < 0 ? "-" : "";
    std::string d;
    int n = 0;
    shortestDigits(std::fabs(value), d, n);
    int k = static_cast<int>(d.size());
    // n is the number of digits before the decimal point. 1500 has digits "15" and n = 4, so two
    // zeros are appended. 1e20 has n = 21 and is still written out in full; 1e21 goes to the
    // exponent form.
    if (k <= n && n <= 21) {
        out += d;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        // 12.5 has digits "125" and n = 2, so the point goes after "12".
        out += d.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += d.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00015 has digits "15" and n = -3, so three zeros go between the point and the digits.
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += d;
    } else {
        out += d[0];
        if (k > 1) {
            out += '.';
            out += d.substr(1);
        }
        out += 'e';
        // The exponent is n - 1 because this form puts one digit before the point, while n counts
        // from 0.d1d2.
        out += (n - 1 >= 0) ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

double stringToNumber(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty()) return 0;
    // A bare "0x" fails the size test and then gives NaN, since decimalPrefix accepts only its
    // "0".
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double v = 0;
        for (char c : s.substr(2)) {
            int digit;
            if (isDigit(c)) digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return nan;
            // Summing in a double keeps long literals from wrapping round; "0x1A" goes 1, then 1 *
            // 16 + 10 = 26.
            v = v * 16 + digit;
        }
        return v;
    }
    std::size_t len = decimalPrefix(s);
    if (len == 0 || len != s.size()) return nan;
    return readDecimal(s);
}

// Hexadecimal is not read here: "0x1A" gives 0, the literal before the x.
double parseFloat(std::string_view text) {
    std::string_view s = trimStart(text);
    std::size_t len = decimalPrefix(s);
    if (len == 0) return nan;
    return readDecimal(s.substr(0, len));
}

std::string toUpper(std::string_view utf8) {
    return recase(
        utf8, [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }, g_utf8_strup);
}

std::string toLower(std::string_view utf8) {
    return recase(
        utf8, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }, g_utf8_strdown);
}

char32_t decodeUtf8(std::string_view s, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(s[i]);
    length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (i + length > s.size()) length = 1;
    if (length == 1) return lead;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. For
    // C3 A9 that is 3, then 3 * 64 + 41 = 233, which is U+00E9.
    char32_t c = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    return c;
}

bool isWideCharacter(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool hasWideCharacter(std::string_view utf8) {
    // decodeUtf8 reports a length of at least 1 even for broken bytes, so the loop always
    // advances.
    for (std::size_t i = 0, length = 0; i < utf8.size(); i += length)
        if (isWideCharacter(decodeUtf8(utf8, i, length))) return true;
    return false;
}

} // namespace rt
