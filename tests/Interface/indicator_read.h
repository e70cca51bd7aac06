#pragma once

// Reads what an Indicator shows, for the display and number pad tests.

#include <string>
#include <vector>

#include "Interface/Indicator.h"

namespace testfx {

// Left to right: a digit for each lit pattern, ' ' for a dark digit, '?' for a pattern
// that is no digit, and '.' after a digit whose point is lit.
inline std::string shown(const q2::Indicator& ind) {
    std::string out;
    for (int i = int(ind.Digits.size()) - 1; i >= 0; --i) {
        const q2::Indicator::Digit& digit = ind.Digits[std::size_t(i)];
        std::vector<int> lit;
        for (int k = 1; k <= 7; ++k)
            if (digit.Segments[k]->visible) lit.push_back(k);
        char c = lit.empty() ? ' ' : '?';
        for (int d = 0; d <= 9; ++d)
            if (!lit.empty() && q2::Indicator::DigitSegments[std::size_t(d)] == lit) c = char('0' + d);
        out += c;
        if (digit.Segments[8]->visible) out += '.';
    }
    return out;
}

// The same without the dark digits on the left.
inline std::string shownTrimmed(const q2::Indicator& ind) {
    std::string s = shown(ind);
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

} // namespace testfx
