// Every language the language choice offers is complete: each English text in every form,
// with the same placeholders, tags and line breaks, none empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Data/Texts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/text/TextField.h"
#include "platform/text/TextUtil.h"

namespace {

using q2::Texts;

std::vector<int> enabledLanguages() {
    // English is left out because it is the yardstick the other languages are measured against;
    // rows that are not enabled are skipped too.
    std::vector<int> out;
    for (const q2::LanguageEntry& row : q2::GameData::languages)
        if (row.enabled && row.ind != Texts::english) out.push_back(row.ind);
    return out;
}

// Placeholders and tags in order of appearance, and the number of line breaks.
std::vector<std::string> markers(const std::string& text) {
    // Static, so the pattern is compiled once and not for each text compared. "@name@ has
    // <b>5</b>" yields "@name@", "<b>" and "</b>".
    static const std::regex marker(R"(@[A-Za-z0-9_]+@|<[^>]*>)");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it)
        out.push_back(it->str());
    // A translation may put its placeholders in another order, so the matches are compared sorted.
    // Repeats stay in the list: a text that uses a placeholder twice does not match one that uses
    // it once.
    std::sort(out.begin(), out.end());
    // Added after the sort, so the count is the last element of both lists. "a\nb" gives "1
    // breaks"; an empty text gives just "0 breaks".
    out.push_back(std::to_string(std::count(text.begin(), text.end(), '\n')) + " breaks");
    return out;
}

// Looks at lead and continuation bytes, not at the code point they make up. An empty string
// passes, as it must for texts without a female or short form.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE8 >> 4
        // is 14, so three. A continuation byte in lead position, such as 0x80, gets 0.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Must come before the loop below, which would otherwise read past the end when the last
        // sequence is cut short.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Language and gender are static members and outlive a test. TearDown also runs after a failed
// ASSERT, so the next test starts in English either way.
class LanguagesContent : public ::testing::Test {
protected:
    void TearDown() override {
        Texts::language = Texts::english;
        Texts::playerGender = 0;
    }
};

TEST_F(LanguagesContent, EveryEnabledLanguageHasEveryEnglishTextInTheSameShape) {
    Texts::unload();
    const std::vector<std::string> problems = Texts::check(); // also: no id English lacks
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    EXPECT_TRUE(problems.empty()) << all;

    const std::vector<int> languages = enabledLanguages();
    // With a row gone or switched off, the loops below would test fewer languages and still pass.
    // The count has to change along with the language table.
    ASSERT_EQ(languages.size(), 9u);
    std::map<int, int> faults;
    for (int id : Texts::ids()) {
        const Texts::Row row = Texts::row(id);
        const auto english = row.find(Texts::english);
        if (english == row.end()) continue;
        const Texts::Entry& en = english->second;
        for (int lang : languages) {
            const auto it = row.find(lang);
            if (it == row.end()) {
                // Each fault is counted, but the first five per language are printed; the totals
                // follow at the end.
                if (++faults[lang] <= 5) ADD_FAILURE() << "language " << lang << " lacks text " << id;
                continue;
            }
            const Texts::Entry& tr = it->second;
            const std::string at = "language " + std::to_string(lang) + ", text " + std::to_string(id) + ": ";
            // Adds to the same count as the missing texts. One text can add several faults.
            auto fault = [&](const std::string& what) {
                if (++faults[lang] <= 5) ADD_FAILURE() << at << what;
            };
            if (tr.text.empty()) fault("empty");
            if (!validUtf8(tr.text) || !validUtf8(tr.female) || !validUtf8(tr.abbr)) fault("not UTF-8");
            if (markers(tr.text) != markers(en.text)) fault("placeholders, tags or line breaks differ from English");
            if (!en.female.empty() && tr.female.empty()) fault("lacks the female form");
            // A language may need a female form where English has none; its markers are then
            // compared with the plain English text.
            if (!tr.female.empty() && markers(tr.female) != markers(en.female.empty() ? en.text : en.female))
                fault("the female form's placeholders differ");
            if (!en.abbr.empty() && tr.abbr.empty()) fault("lacks the short form");
        }
    }
    for (const auto& [lang, count] : faults) ADD_FAILURE() << "language " << lang << ": " << count << " faults";
}

// Every character any language writes has a glyph in the shipped faces: Romanian, Polish
// and Dutch letters in the Latin face, Chinese in its own.
TEST_F(LanguagesContent, EveryCharacterOfEveryLanguageHasAGlyph) {
    Texts::unload();
    // decodeUtf8 sets n to the bytes it read, and the loop moves on by that much. Line breaks are
    // left out. English is included here.
    std::map<int, std::set<std::string>> characters; // language -> its distinct characters
    for (int id : Texts::ids())
        for (const auto& [lang, entry] : Texts::row(id))
            for (const std::string* text : {&entry.text, &entry.female, &entry.abbr})
                for (std::size_t i = 0, n = 0; i < text->size(); i += n)
                    if (rt::decodeUtf8(*text, i, n) != '\n') characters[lang].insert(text->substr(i, n));
    for (const auto& [lang, set] : characters) {
        std::string all;
        for (const std::string& c : set) all += c;
        rt::TextField field;
        field.setText(all);
        EXPECT_EQ(field.unknownGlyphs(), 0) << "language " << lang << ": " << all;
    }
    // operator[] makes an empty set for an absent language, so Chinese texts that were not read
    // fail here, although the loop above would pass over them.
    EXPECT_GE(characters[19].size(), 1500u); // the Chinese texts were read
}

TEST_F(LanguagesContent, KnownTextsReadBackInEachLanguage) {
    Texts::unload();
    struct Case {
        int language;
        const char* word; // text 6875, "Language", in the language itself
        bool gendered; // "he" and "she" differ
    };
    const Case cases[] = {{3, "Idioma", true},  {4, "Idioma", true}, {7, "Idioma", true},
                          {8, "Sprache", true}, {13, "Taal", true},  {10, "Limbă", true},
                          {11, "Język", true},  {19, "語言", true},  {15, "Bahasa", false}};
    for (const Case& c : cases) {
        // fetchIn takes the language as an argument and fetch uses Texts::language, so both ways
        // of choosing it are tried.
        EXPECT_EQ(Texts::fetchIn(c.language, 6875), c.word) << c.language;
        Texts::language = c.language;
        EXPECT_EQ(Texts::fetch(6875), c.word) << c.language;
        // "He is free to go": the person's gender picks the form.
        const std::string he = Texts::fetch(1282, 1), she = Texts::fetch(1282, 2);
        EXPECT_EQ(he, Texts::row(1282)[c.language].text);
        // Falling back to the English female form would go unnoticed in the he/she comparison
        // below, so it is ruled out here.
        EXPECT_NE(she, Texts::row(1282)[Texts::english].female) << c.language;
        if (c.gendered) {
            EXPECT_NE(he, she) << c.language;
        }
    }
    Texts::language = Texts::english;
}

} // namespace
