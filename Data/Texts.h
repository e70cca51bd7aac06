#pragma once

#include <map>
#include <string>
#include <vector>

namespace q2 {

// Every visible text is a number resolved here, in the current language. The table is
// content: content/texts/languages.json maps language numbers to folders, and every
// .json file of a language's folder is merged into that language's table. It loads by
// itself on the first fetch, each language in two halves as texts need them (the screens'
// files, then the conversations' dialogue_*.json); a text missing from a language falls back
// to English, and an id nobody wrote shows as "#<id>" so the gap is visible on screen.
class Texts {
public:
    Texts() = delete;

    static constexpr int english = 1; // "English US / International"

    // One text in one language, with its variants; file and line say where it was read.
    struct Entry {
        std::string text;
        std::string female; // empty: no female variant
        std::string abbr; // empty: no short form
        std::string file;
        int line = 0;
    };
    // Every language's entry of one id: what extensions put and remove as a whole.
    using Row = std::map<int, Entry>; // language -> entry

    static int language;
    // While set, text fields given no font use the system font of this name.
    static bool useSystemFonts;
    static std::string systemFontName;
    // The player leader's gender (1 male, 2 female; 0 unset): picks the gendered variant
    // of a text when the caller gives no gender.
    static int playerGender;

    static std::string fetch(int id);
    // gender 0 = unset (the player leader's gender counts); maxLength <= 0 = no limit,
    // else the text is cut to at most that many characters.
    static std::string fetch(int id, int gender, int maxLength = 0);
    // The text of the id in a given language, whatever the current one is.
    static std::string fetchIn(int language, int id);
    // The short form written after a number ("yrs"); the full text when it has none.
    static std::string abbreviation(int id);
    static bool has(int id);
    // Whether the id has an English text, without copying its row (the content checks ask this of
    // every id).
    static bool hasEnglish(int id);

    // Placeholders ("@name@") are filled by the caller: the first occurrence only.
    static std::string replace(const std::string& text, const std::string& placeholder, const std::string& value);

    // Loads the table from a texts directory (holding languages.json and one folder per
    // language), replacing what was loaded. Returns the problems found; what could be read
    // is kept, so a bad file costs only its own texts.
    static std::vector<std::string> load(const std::string& directory);
    // resourceRoot()/content/texts
    static std::string defaultDirectory();
    // The problems of the last load plus the table's own: texts of other languages that
    // English lacks, placeholders that differ between a text and its variants or its
    // English original. Loads the default table first when nothing is loaded.
    static std::vector<std::string> check();
    // The id's entries in every language (loads the default table first, every language of it); empty for none.
    static Row row(int id);
    // Every id with a text in some language, ascending.
    static std::vector<int> ids();
    // Reads every language's folder now rather than on its first text: an extension edits
    // whole rows, and its script's time limits should not pay for the reading.
    static void loadEveryLanguage();
    // Replaces the id's entries in every language with the row's; an empty row deletes the id.
    static void setRow(int id, const Row& row);

    // Forgets the table, so the next fetch loads the default one again (tests).
    static void unload();
};

} // namespace q2
