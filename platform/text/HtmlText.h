#pragma once

#include <string>
#include <vector>

#include "platform/text/TextFormat.h"

namespace rt {

// The runtime's small HTML dialect for text fields, read into runs of formatted text and
// written back.
class HtmlText {
public:
    struct Run {
        std::string text; // UTF-8, line breaks as "\n"
        TextFormat format;
        std::string url; // <a href>, empty outside links
    };

    // Text outside any tag takes `base`. Never fails: unknown tags are dropped with their
    // text kept, a stray "<" or "&" is read as itself.
    static std::vector<Run> parse(const std::string& html, const TextFormat& base);
    // Markup that parse() reads back into the same runs, with tags only where a run
    // differs from `base`.
    static std::string write(const std::vector<Run>& runs, const TextFormat& base);
    static std::string escape(const std::string& text);
};

} // namespace rt
