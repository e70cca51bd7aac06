/*
 * Two text jobs with no state between calls: replacing a substring until none is left, and
 * wrapping UTF-8 text into lines. Wrapping splits the text at blanks, cuts each word into pieces
 * at the places where a line may break without a blank, then fills lines greedily piece by piece.
 * Widths are counted in columns, where a wide character takes two and any other takes one, while
 * cuts are made at byte offsets that fall between code points.
 */
#include "Interface/OtherFunctions.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// Keeps empty words: n blanks give n + 1 words, so "a  b" becomes "a", "", "b" and both blanks can
// be written again. Empty text gives one empty word.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) break;
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    words.push_back(text.substr(start));
    return words;
}

// Punctuation that may not start a line, and that may not end one.
bool closes(char32_t c) {
    static const std::u32string marks = U"，。、；：？！）」』》〉】〕｝〙〗．・…‥ー～’”,.;:?!)]}%";
    return marks.find(c) != std::u32string::npos;
}
bool opens(char32_t c) {
    static const std::u32string marks = U"（「『《〈【〔｛〘〖‘“([{";
    return marks.find(c) != std::u32string::npos;
}

std::size_t columns(const std::string& s) {
    std::size_t width = 0;
    for (std::size_t i = 0, length = 0; i < s.size(); i += length)
        width += rt::isWideCharacter(rt::decodeUtf8(s, i, length)) ? 2 : 1;
    return width;
}

// Byte offset of the longest start of s that fits `limit` columns, at least one code point.
std::size_t bytesWithin(const std::string& s, std::size_t limit) {
    // The i > 0 test lets the first code point through even when it is wider than the limit.
    // Without it the offset could be 0, and breakToLines would put the same remainder back for
    // ever.
    std::size_t width = 0, i = 0;
    for (std::size_t length = 0; i < s.size(); i += length) {
        const std::size_t w = rt::isWideCharacter(rt::decodeUtf8(s, i, length)) ? 2 : 1;
        if (i > 0 && width + w > limit) break;
        width += w;
    }
    return i;
}

// width is the column count of text and must be updated with it. blankBefore is set only on the
// first piece of a word that follows another word.
struct Piece {
    std::string text;
    std::size_t width = 0;
    bool blankBefore = false;
};

// A word (no blanks) cut where a line may break without a blank: between wide characters,
// never inside a placeholder such as @name@, never before closing or after opening punctuation.
std::vector<Piece> splitAtCharacterBreaks(const std::string& word) {
    // A true entry forbids a break before that byte. For "@ab@" bytes 1 to 3 are marked, so a
    // break may still come before the first @ or after the last one.
    std::vector<bool> inPlaceholder(word.size() + 1, false);
    for (std::size_t at = word.find('@'); at != std::string::npos;) {
        std::size_t end = at + 1;
        while (end < word.size() && (std::isalnum(static_cast<unsigned char>(word[end])) || word[end] == '_')) ++end;
        // The name must not be empty, so "@@" is no placeholder. The search then resumes one byte
        // on, because the second @ may open a real one.
        if (end < word.size() && word[end] == '@' && end > at + 1) {
            for (std::size_t k = at + 1; k <= end; ++k) inPlaceholder[k] = true;
            at = word.find('@', end + 1);
        } else {
            at = word.find('@', at + 1);
        }
    }
    // Starting with one piece means that an empty word still gives an empty piece, which
    // breakToLines needs when it takes parts.front().
    std::vector<Piece> pieces(1);
    char32_t previous = 0;
    for (std::size_t i = 0, length = 0; i < word.size(); i += length) {
        const char32_t c = rt::decodeUtf8(word, i, length);
        // One neighbour must be wide, so a run of narrow characters stays in one piece however
        // long it is.
        if (i > 0 && (rt::isWideCharacter(previous) || rt::isWideCharacter(c)) && !closes(c) && !opens(previous) &&
            !inPlaceholder[i])
            pieces.emplace_back();
        pieces.back().text.append(word, i, length);
        pieces.back().width += rt::isWideCharacter(c) ? 2 : 1;
        previous = c;
    }
    return pieces;
}
} // namespace

std::string OtherFunctions::fullReplace(const std::string& text, const std::string& searched,
                                        const std::string& replacement) {
    // An empty string is found at every position, so the loops below would never run out of
    // matches.
    if (searched.empty()) return text;
    std::string out = text;
    if (replacement.find(searched) != std::string::npos) {
        // Replacing again and again would never end: replace each original occurrence once.
        for (std::size_t at = out.find(searched); at != std::string::npos;
             at = out.find(searched, at + replacement.size()))
            out.replace(at, searched.size(), replacement);
        return out;
    }
    // Everything before a replacement held no occurrence, so a new one can start at most
    // searched.size() - 1 characters before where the last replacement began.
    for (std::size_t at = out.find(searched); at != std::string::npos;) {
        out.replace(at, searched.size(), replacement);
        // Stepping back catches a match made by joining both sides: with "ab" replaced by nothing,
        // "aabb" becomes "ab" after the cut at 1, and the search from 0 finds it. The test keeps
        // the unsigned subtraction from going below zero.
        at = out.find(searched, at >= searched.size() - 1 ? at - (searched.size() - 1) : 0);
    }
    return out;
}

std::vector<std::string> OtherFunctions::breakToLines(const std::string& text, int n) {
    const std::size_t limit = std::size_t(std::max(n, 1));
    std::vector<Piece> pieces;
    bool firstWord = true;
    for (const std::string& word : splitAtBlanks(text)) {
        std::vector<Piece> parts = splitAtCharacterBreaks(word);
        parts.front().blankBefore = !firstWord;
        pieces.insert(pieces.end(), parts.begin(), parts.end());
        firstWord = false;
    }
    std::vector<std::string> lines(1);
    std::size_t lineLength = 0;

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // This is a copy because the insert below may move the vector's elements, which would
        // leave a reference dangling.
        Piece piece = pieces[i];
        const std::size_t blank = piece.blankBefore ? 1 : 0;
        // The blank counts towards the width: with a limit of 5, "ab cd" fits exactly, while "ab
        // cde" needs 6 columns and wraps.
        if (lineLength + piece.width + blank > limit && (blank || lineLength + piece.width > limit)) {
            if (piece.width > limit) {
                const std::size_t cut = bytesWithin(piece.text, limit);
                // The remainder becomes the next piece, without a blank, and is cut again if still
                // too wide. With a limit of 4, "abcdefghij" gives "abcd", "efgh", "ij". It must be
                // copied out before the resize drops it.
                pieces.insert(pieces.begin() + std::ptrdiff_t(i) + 1,
                              Piece{piece.text.substr(cut), columns(piece.text.substr(cut)), false});
                piece.text.resize(cut);
                piece.width = columns(piece.text);
            }
            // A line that is still empty is used as it is, so an overlong first word leaves no
            // empty line above it.
            if (lineLength > 0) {
                lines.emplace_back();
                lineLength = 0;
            }
        }
        // A blank is written only after other text, so the one at a line break disappears.
        if (lineLength > 0 && piece.blankBefore) {
            lines.back() += ' ';
            ++lineLength;
        }
        lines.back() += piece.text;
        lineLength += piece.width;
    }
    return lines;
}

} // namespace q2
