#include "Interface/OtherFunctions.h"

#include <algorithm>
#include <cstddef>

namespace q2 {

namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t codePoints(const std::string& s) {
    return std::size_t(std::count_if(s.begin(), s.end(), [](char c) { return !isContinuationByte(c); }));
}

// Byte offset of the first `count` code points.
std::size_t bytesOf(const std::string& s, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size(); ++i) {
        if (!isContinuationByte(s[i])) {
            if (seen == count) break;
            ++seen;
        }
    }
    return i;
}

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

} // namespace

std::string OtherFunctions::fullReplace(const std::string& text, const std::string& searched,
                                        const std::string& replacement) {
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
        at = out.find(searched, at >= searched.size() - 1 ? at - (searched.size() - 1) : 0);
    }
    return out;
}

std::vector<std::string> OtherFunctions::breakToLines(const std::string& text, int n) {
    const std::size_t limit = std::size_t(std::max(n, 1));
    std::vector<std::string> words = splitAtBlanks(text);
    std::vector<std::string> lines(1);
    std::size_t lineLength = 0;

    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        std::size_t wordLength = codePoints(word);
        if (lineLength + wordLength + 1 > limit) {
            if (wordLength > limit) {
                const std::size_t cut = bytesOf(word, limit);
                words.insert(words.begin() + std::ptrdiff_t(i) + 1, word.substr(cut));
                word.resize(cut);
                wordLength = limit;
            }
            if (lineLength > 0) {
                lines.emplace_back();
                lineLength = 0;
            }
        }
        if (lineLength > 0) {
            lines.back() += ' ';
            ++lineLength;
        }
        lines.back() += word;
        lineLength += wordLength;
    }
    return lines;
}

} // namespace q2
