/*
 * Converts a small HTML dialect into runs of uniformly formatted text and converts such runs back
 * into markup. Parsing walks the source once and gathers characters and decoded entities in a
 * pending string; each complete tag flushes that string into a Reader, which keeps a stack of open
 * formats and appends text to the run list under the top one. Writing goes the other way: it
 * splits runs into paragraphs at line breaks and puts out tags for what differs from a base
 * format. A round trip therefore needs the same base in both directions.
 */
#include "platform/text/HtmlText.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <strings.h>

#include "platform/text/TextUtil.h"

namespace rt {

namespace {

// One open element. The format is complete, copied from the parent and then changed, and the link
// address is inherited the same way, so closing a tag only has to drop frames.
struct Frame {
    std::string tag;
    TextFormat format;
    std::string url;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Encodes one code point as UTF-8. Zero, surrogates and values above 0x10FFFF become U+FFFD, so a
// numeric entity can't put a NUL or an invalid sequence into the text. For example 0xE9 takes the
// two-byte branch and gives C3 A9.
void appendCodePoint(std::string& out, unsigned long cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes the entity starting at html[i] == '&'; returns its length, 0 when it is none.
std::size_t decodeEntity(const std::string& html, std::size_t i, std::string& out) {
    std::size_t semi = html.find(';', i);
    // The semicolon must come within ten characters of the '&', so an ampersand in prose isn't
    // paired with a distant one. "&#x10FFFF;" has it at distance 9 and still fits.
    if (semi == std::string::npos || semi - i > 10) return 0;
    std::string name = html.substr(i + 1, semi - i - 1);
    static const struct {
        const char* name;
        const char* text;
    } named[] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    for (auto& e : named) {
        if (name == e.name) {
            out += e.text;
            return semi - i + 1;
        }
    }
    if (name.size() >= 2 && name[0] == '#') {
        bool hex = name[1] == 'x' || name[1] == 'X';
        const char* first = name.data() + (hex ? 2 : 1);
        const char* last = name.data() + name.size();
        unsigned long cp = 0;
        auto res = std::from_chars(first, last, cp, hex ? 16 : 10);
        // The digits have to fill the whole name: "&#12a;" stops at the 'a' and, like an empty
        // "&#x;" or an overflowing number, gives 0 with `out` untouched.
        if (first == last || res.ptr != last || res.ec != std::errc()) return 0;
        appendCodePoint(out, cp);
        return semi - i + 1;
    }
    return 0;
}

struct Tag {
    std::string name;
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attrs;

    // The first attribute of that name wins over later duplicates. Null tells an absent attribute
    // from an empty one, and the pointer lives only as long as the Tag. Keys are stored in lower
    // case, so ask in lower case.
    const std::string* attr(const char* key) const {
        for (auto& [k, v] : attrs)
            if (k == key) return &v;
        return nullptr;
    }
};

Tag readTag(const std::string& body) {
    Tag t;
    std::size_t i = 0, n = body.size();
    auto skipBlank = [&] {
        while (i < n && std::isspace(static_cast<unsigned char>(body[i]))) ++i;
    };
    skipBlank();
    if (i < n && body[i] == '/') {
        t.closing = true;
        ++i;
    }
    // Only letters and digits make a name, so "<!-- x -->" ends up with an empty one, which
    // openTag ignores.
    std::size_t start = i;
    while (i < n && (std::isalnum(static_cast<unsigned char>(body[i])))) ++i;
    t.name = lower(body.substr(start, i - start));
    while (i < n) {
        skipBlank();
        start = i;
        while (i < n && body[i] != '=' && body[i] != '/' && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
        std::string key = lower(body.substr(start, i - start));
        // The key is empty when the scan stops at once on '/' or '='. Stepping over that character
        // keeps the loop moving; the slash of "<br/>" is passed this way.
        if (key.empty()) {
            ++i;
            continue;
        }
        skipBlank();
        std::string value;
        if (i < n && body[i] == '=') {
            ++i;
            skipBlank();
            if (i < n && (body[i] == '"' || body[i] == '\'')) {
                char q = body[i++];
                start = i;
                while (i < n && body[i] != q) ++i;
                value = body.substr(start, i - start);
                // Without a closing quote the value has run to the end of the tag and there is
                // nothing to step over.
                if (i < n) ++i;
            } else {
                // An unquoted value ends only at a blank, so the slashes of an address stay in it.
                start = i;
                while (i < n && !std::isspace(static_cast<unsigned char>(body[i]))) ++i;
                value = body.substr(start, i - start);
            }
        }
        std::string decoded;
        for (std::size_t j = 0; j < value.size();) {
            std::size_t len = value[j] == '&' ? decodeEntity(value, j, decoded) : 0;
            if (len) {
                j += len;
            } else {
                decoded += value[j++];
            }
        }
        t.attrs.emplace_back(key, decoded);
    }
    return t;
}

// "#RRGGBB" or "0xRRGGBB"; false when it is neither.
bool readColor(const std::string& s, unsigned& color) {
    std::size_t skip = !s.empty() && s[0] == '#'                                       ? 1
                       : (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) ? 2
                                                                                       : 0;
    if (!skip) return false;
    const char* first = s.data() + skip;
    const char* last = s.data() + s.size();
    unsigned v = 0;
    auto res = std::from_chars(first, last, v, 16);
    if (first == last || res.ptr != last || res.ec != std::errc()) return false;
    // Only the low 24 bits count: "#80FF0000" gives 0xFF0000, and the short "#FF" gives 0x0000FF.
    // The caller's colour is written on success alone.
    color = v & 0xFFFFFF;
    return true;
}

// Names that open a frame. openTag handles "br" before asking and skips other names, whose text
// then stays in the surrounding format.
bool isContainer(const std::string& name) {
    return name == "b" || name == "i" || name == "u" || name == "font" || name == "a" || name == "p" ||
           name == "span" || name == "textformat" || name == "li";
}

// Builds the runs from the text and tags that parse() feeds it in source order. The bottom frame
// holds the base format and is never popped, so stack_.back() is valid however badly the tags
// nest.
class Reader {
public:
    explicit Reader(const TextFormat& base) { stack_.push_back({"", base, ""}); }

    void text(const std::string& s) {
        if (s.empty()) return;
        // The break owed by a closed paragraph is paid only when more text arrives, so a final
        // "</p>" leaves no empty last line.
        if (pendingBreak_) {
            pendingBreak_ = false;
            put("\n");
        }
        put(s);
    }

    void openTag(const Tag& t) {
        if (t.name == "br") {
            text("\n");
            return;
        }
        if (!isContainer(t.name)) return;
        if (t.name == "p") {
            // Pays a break still owed, or adds one when the text before doesn't end in one:
            // "a<p>b</p>" reads as "a\nb". It is put before the new frame is pushed and so takes
            // the outer format.
            if (pendingBreak_ || (length_ > 0 && !endsWithBreak())) {
                pendingBreak_ = false;
                put("\n");
            }
        }
        Frame f = stack_.back();
        f.tag = t.name;
        if (t.name == "b") f.format.bold = true;
        if (t.name == "i") f.format.italic = true;
        if (t.name == "u") f.format.underline = true;
        if (t.name == "a") {
            if (auto* href = t.attr("href")) f.url = *href;
        }
        if (t.name == "p") {
            if (auto* a = t.attr("align")) f.format.align = TextFormat::alignFromName(*a);
        }
        if (t.name == "font") {
            unsigned c;
            if (auto* color = t.attr("color"); color && readColor(*color, c)) f.format.color = c;
            if (auto* face = t.attr("face"); face && !face->empty()) f.format.font = *face;
            if (auto* size = t.attr("size")) {
                double v = parseFloat(*size);
                // Only NaN differs from itself; such a size is ignored.
                if (v == v) {
                    // A leading sign makes the size a step from the enclosing one: inside size 12,
                    // "+4" gives 16 and "-4" gives 8. A result of zero or less keeps the inherited
                    // size.
                    bool relative = !size->empty() && ((*size)[0] == '+' || (*size)[0] == '-');
                    double s = relative ? f.format.size + v : v;
                    if (s > 0) f.format.size = s;
                }
            }
        }
        stack_.push_back(std::move(f));
    }

    void closeTag(const Tag& t) {
        // Searches from the innermost frame and drops the match with everything opened inside it:
        // in "<b><i>x</b>y" the y has lost both styles. A closing tag without an open partner does
        // nothing.
        for (std::size_t k = stack_.size(); k-- > 1;) {
            if (stack_[k].tag == t.name) {
                stack_.resize(k);
                if (t.name == "p") pendingBreak_ = true;
                return;
            }
        }
    }

    std::vector<HtmlText::Run> take() { return std::move(runs_); }

private:
    bool endsWithBreak() const {
        return !runs_.empty() && !runs_.back().text.empty() && runs_.back().text.back() == '\n';
    }

    // Extends the last run while format and link stay the same, so neighbouring runs always differ
    // in at least one of them.
    void put(const std::string& s) {
        const Frame& f = stack_.back();
        if (runs_.empty() || !(runs_.back().format == f.format) || runs_.back().url != f.url)
            runs_.push_back({"", f.format, f.url});
        runs_.back().text += s;
        length_ += s.size();
    }

    std::vector<Frame> stack_;
    std::vector<HtmlText::Run> runs_;
    std::size_t length_ = 0;
    bool pendingBreak_ = false;
};

const char* alignName(TextFormatAlign a) {
    return a == TextFormatAlign::Center ? "center" : a == TextFormatAlign::Right ? "right" : "left";
}

std::string colorText(unsigned c) {
    char buf[16];
    // The mask holds the result to seven characters, in the "#RRGGBB" form that readColor accepts.
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFF);
    return buf;
}

} // namespace

std::vector<HtmlText::Run> HtmlText::parse(const std::string& html, const TextFormat& base) {
    Reader reader(base);
    std::string pending;
    auto flush = [&] {
        reader.text(pending);
        pending.clear();
    };
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '<') {
            // The first '>' ends the tag, even inside a quoted value. escape() writes '>' as an
            // entity, so addresses and font names put out by write() don't cut their tag short.
            std::size_t close = html.find('>', i);
            if (close != std::string::npos) {
                // The text gathered so far belongs to the format in force before this tag, so it
                // has to reach the reader first.
                flush();
                Tag t = readTag(html.substr(i + 1, close - i - 1));
                if (t.closing) reader.closeTag(t);
                else reader.openTag(t);
                i = close + 1;
                continue;
            }
        } else if (c == '&') {
            std::size_t len = decodeEntity(html, i, pending);
            if (len) {
                i += len;
                continue;
            }
        } else if (c == '\r') {
            pending += '\n';
            i += (i + 1 < html.size() && html[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        pending += c;
        ++i;
    }
    flush();
    return reader.take();
}

// Going byte by byte is enough in UTF-8, because the bytes of a multi-byte character are never
// ASCII ones.
std::string HtmlText::escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string HtmlText::write(const std::vector<Run>& runs, const TextFormat& base) {
    // Split the runs into paragraphs at line breaks; a paragraph's alignment is its first run's.
    struct Chunk {
        std::string text;
        const Run* run;
    };
    // Text without a break is one paragraph, and each break opens another: "a\n" gives "a" and an
    // empty one.
    std::vector<std::vector<Chunk>> paragraphs(1);
    for (const Run& r : runs) {
        std::size_t start = 0;
        for (;;) {
            std::size_t nl = r.text.find('\n', start);
            std::string part = r.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // Chunks point at the caller's runs, which stay put for the whole call. Empty parts
            // are left out, so a paragraph without chunks is a blank line and takes the base
            // alignment.
            if (!part.empty()) paragraphs.back().push_back({part, &r});
            if (nl == std::string::npos) break;
            paragraphs.emplace_back();
            start = nl + 1;
        }
    }
    std::string out;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const auto& para = paragraphs[p];
        TextFormatAlign align = para.empty() ? base.align : para.front().run->format.align;
        bool aligned = align != base.align;
        if (aligned) out += std::string("<p align=\"") + alignName(align) + "\">";
        for (const Chunk& chunk : para) {
            const TextFormat& f = chunk.run->format;
            std::string open, close;
            if (!chunk.run->url.empty()) {
                open += "<a href=\"" + escape(chunk.run->url) + "\">";
                // Closers are put in front of those collected before, so tags close in reverse
                // order: "<a><b>x</b></a>".
                close = "</a>" + close;
            }
            std::string fontAttrs;
            if (f.font != base.font) fontAttrs += " face=\"" + escape(f.font) + "\"";
            if (f.size != base.size) fontAttrs += " size=\"" + numberToString(f.size) + "\"";
            if (f.color != base.color) fontAttrs += " color=\"" + colorText(f.color) + "\"";
            if (!fontAttrs.empty()) {
                open += "<font" + fontAttrs + ">";
                close = "</font>" + close;
            }
            if (f.bold && !base.bold) {
                open += "<b>";
                close = "</b>" + close;
            }
            if (f.italic && !base.italic) {
                open += "<i>";
                close = "</i>" + close;
            }
            if (f.underline && !base.underline) {
                open += "<u>";
                close = "</u>" + close;
            }
            out += open + escape(chunk.text) + close;
        }
        // "</p>" already makes the reader owe a break to what follows, so "<br>" is needed only
        // after an unaligned paragraph that isn't the last.
        if (aligned) out += "</p>";
        else if (p + 1 < paragraphs.size()) out += "<br>";
    }
    return out;
}

} // namespace rt
