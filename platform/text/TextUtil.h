#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rt {

// Numbers as the display runtime writes them: the shortest text that reads back as the
// same double (0.1 -> "0.1", 1e21 -> "1e+21", 1.5e-7 -> "1.5e-7", -0 -> "0", NaN -> "NaN",
// Infinity -> "Infinity"). Every figure the game shows goes through here.
std::string numberToString(double value);

// The runtime's Number(text): blanks around the number are ignored, "" and blanks give 0,
// "0x1A" gives 26, "12." gives 12, "Infinity" reads as such, anything else gives NaN.
double stringToNumber(std::string_view text);

// The runtime's parseFloat(text): the longest number at the start of the text (after
// blanks), NaN when there is none ("12abc" -> 12, "abc" -> NaN, "" -> NaN).
double parseFloat(std::string_view text);

// Unicode upper- and lower-casing of UTF-8 text, the same whatever the machine's locale
// ("straße" -> "STRASSE", "é" -> "É"). Invalid UTF-8 bytes become U+FFFD.
std::string toUpper(std::string_view utf8);
std::string toLower(std::string_view utf8);

// The code point starting at byte i of UTF-8 text, and its length in bytes; a broken
// sequence counts as one byte standing for its own value.
char32_t decodeUtf8(std::string_view utf8, std::size_t i, std::size_t& length);

// Chinese, Japanese and Korean characters with their punctuation and full-width forms: they
// take two columns of a monospaced line, a line of them may break between any two, and
// they are set in the bundled Chinese face.
bool isWideCharacter(char32_t c);
bool hasWideCharacter(std::string_view utf8);

} // namespace rt
