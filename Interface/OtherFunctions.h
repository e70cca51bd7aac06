#pragma once

#include <string>
#include <vector>

namespace q2 {

class OtherFunctions {
public:
    OtherFunctions() = delete;

    // Replaces the first occurrence again and again until none is left, also where a
    // replacement makes a new one. An empty searched text, or one that the replacement
    // contains, would never end: the text then comes back with each occurrence of the
    // original replaced once.
    static std::string fullReplace(const std::string& text, const std::string& searched,
                                   const std::string& replacement);

    // Word-wraps at single blanks into lines of at most n characters (n >= 1; a smaller n
    // counts as 1). Characters are UTF-8 code points.
    static std::vector<std::string> breakToLines(const std::string& text, int n);
};

} // namespace q2
