/*
 * Puts content owned by the catalogue, texts, picture library, animation data, presets, story and
 * dialogues behind the one ExtensionTable interface. Adapter classes convert between an owner's
 * row type and std::any: parse makes the value, current copies the one in force and apply casts it
 * back, so a value must come from the table that receives it. The constructor lists the tables,
 * find looks one up by name, and check and newProblem judge the content as a whole once rows are
 * in. Sprite tables also number their textual keys, as the layers know keys only as ints.
 */
#include "shell/ExtensionTables.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "Data/AnimationData.h"
#include "Data/Catalogue.h"
#include "Data/CatalogueLoader.h"
#include "Data/ContentRows.h"
#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "IsoEngine/game/GameData.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

using json = nlohmann::json;

namespace {

// Joins the values with single spaces; the text is empty only before the first value, which is how
// the leading space is left out. An empty list gives an empty text.
std::string numbers(std::initializer_list<double> values) {
    std::string text;
    for (double v : values) text += (text.empty() ? "" : " ") + rt::numberToString(v);
    return text;
}

// A catalogue table through the catalogue's own row parser.
template <class Row>
class CatalogueRows : public ExtensionTable {
public:
    using Parse = std::function<std::optional<Row>(const json&, std::string&)>;
    using Describe = std::function<std::string(const Row&)>;

    // The catalogue table is kept by reference and must outlive this adapter. The two functions
    // are the owner's parser and the one-line form that dumps compare.
    CatalogueRows(std::string name, CatalogueTable<Row>& table, Parse parse, Describe describe)
        : name_(std::move(name)), table_(table), parse_(std::move(parse)), describe_(std::move(describe)) {}

    const std::string& name() const override { return name_; }
    int maxKey() const override { return CatalogueTable<Row>::maxIndex; }
    std::optional<std::any> parse(const json& row, std::string& error) const override {
        auto parsed = parse_(row, error);
        if (!parsed) return std::nullopt;
        return std::any(std::move(*parsed));
    }
    std::optional<std::any> current(int key) const override {
        // The table answers with a pointer, null for no row. The row is copied into the any, so
        // the layers can keep it as the shipped row after the table itself has changed.
        const Row* row = table_[key];
        if (!row) return std::nullopt;
        return std::any(*row);
    }
    void apply(int key, const std::any* row) override {
        // The cast throws std::bad_any_cast unless the any holds exactly a Row, so the value has
        // to come from this table's parse or current.
        if (row) table_.set(key, std::any_cast<const Row&>(*row));
        else table_.remove(key);
    }
    std::vector<int> keys() const override {
        std::vector<int> out;
        // Numbers without a row are skipped, so the keys come out ascending but may have gaps.
        for (int i = 0; i < table_.size(); ++i)
            if (table_.has(i)) out.push_back(i);
        return out;
    }
    std::string describe(const std::any& row) const override { return describe_(std::any_cast<const Row&>(row)); }

private:
    std::string name_;
    CatalogueTable<Row>& table_;
    Parse parse_;
    Describe describe_;
};

// A table kept as a map from a number to its owner's row. The owner hands the map out on
// each use, as reloading its content may put the map elsewhere.
template <class Row>
class MapRows : public ExtensionTable {
public:
    using Table = std::function<std::map<int, Row>&()>;
    using Parse = std::function<std::optional<Row>(const json&, std::string&)>;
    using Describe = std::function<std::string(const Row&)>;

    // The table argument is a function and is called again on each access, so no reference to the
    // map is kept between calls. minKey comes last because it has a default; tables numbered from
    // 1 pass it.
    MapRows(std::string name, Table table, int maxKey, Parse parse, Describe describe, int minKey = 0)
        : name_(std::move(name)), table_(std::move(table)), minKey_(minKey), maxKey_(maxKey), parse_(std::move(parse)),
          describe_(std::move(describe)) {}

    const std::string& name() const override { return name_; }
    int minKey() const override { return minKey_; }
    int maxKey() const override { return maxKey_; }
    std::optional<std::any> parse(const json& row, std::string& error) const override {
        auto parsed = parse_(row, error);
        if (!parsed) return std::nullopt;
        return std::any(std::move(*parsed));
    }
    std::optional<std::any> current(int key) const override {
        // This reference is used only within the call, in keeping with a map that may move when
        // its content is reloaded.
        const auto& table = table_();
        const auto it = table.find(key);
        if (it == table.end()) return std::nullopt;
        return std::any(it->second);
    }
    void apply(int key, const std::any* row) override {
        // Indexing makes the row where there is none and overwrites it where there is one. Erasing
        // a key that is not there does nothing, so apply may be repeated without harm.
        if (row) table_()[key] = std::any_cast<const Row&>(*row);
        else table_().erase(key);
    }
    std::vector<int> keys() const override {
        std::vector<int> out;
        // A map iterates in key order, so the keys are ascending.
        for (const auto& [key, value] : table_()) out.push_back(key);
        return out;
    }
    std::string describe(const std::any& row) const override { return describe_(std::any_cast<const Row&>(row)); }

private:
    std::string name_;
    Table table_;
    int minKey_;
    int maxKey_;
    Parse parse_;
    Describe describe_;
};

// A map from a number to a whole number (story defaults, quest descriptions).
std::unique_ptr<ExtensionTable> numberRows(std::string name, std::map<int, int>& table, int minimum) {
    // The lambda holds the map by reference, so the map must outlive the table and stay the same
    // object. That sets these maps apart from those an owner hands out through a function.
    return std::make_unique<MapRows<int>>(
        std::move(name), [&table]() -> std::map<int, int>& { return table; }, int(rows::wholeLimit),
        [minimum](const json& row, std::string& error) -> std::optional<int> {
            int value;
            // The minimum decides whether 0 is a value: defaultCharacterFactions passes 0 and
            // takes it, while missionDescriptions and defaultDefaults pass 1 and refuse it.
            if (rows::wholeValue(row, minimum, int(rows::wholeLimit), value)) return value;
            error = "bad value " + rows::quoted(row) + " (expected " +
                    rows::describe("a whole number", minimum, rows::wholeLimit) + ")";
            return std::nullopt;
        },
        [](const int& value) { return std::to_string(value); });
}

// Texts by id: the row is the id's text in each language, {"1": "Salt", "2": "Sel"}.
class TextRows : public ExtensionTable {
public:
    const std::string& name() const override { return name_; }
    int maxKey() const override { return int(rows::wholeLimit); }
    std::optional<std::any> parse(const json& row, std::string& error) const override {
        // An object without languages is refused because an empty Texts::Row already means that
        // the id has no row, both in current and in apply.
        if (!row.is_object() || row.empty()) {
            error = "a text row is an object of language number -> text";
            return std::nullopt;
        }
        Texts::Row out;
        for (const auto& [language, text] : row.items()) {
            // Language numbers run from 1 to 1000. One bad language or text refuses the whole row,
            // so no partly read row gets out.
            const auto number = rows::rowNumber(language, 1, 1000);
            if (!number) {
                error = "\"" + language.substr(0, 40) + "\" is no language number";
                return std::nullopt;
            }
            if (!text.is_string()) {
                error = "bad text for language " + language + ": " + rows::quoted(text) + " (expected a text)";
                return std::nullopt;
            }
            // {"1": "Salt", "2": "Sel"} gives out[1].text "Salt" and out[2].text "Sel". The row
            // replaces the id's texts in the other languages too, as apply sets it whole.
            out[*number].text = text.get<std::string>();
            out[*number].file = "extension";
        }
        return std::any(std::move(out));
    }
    std::optional<std::any> current(int key) const override {
        Texts::Row row = Texts::row(key);
        // Texts::row gives a Row by value, and an empty one is read as no row at this id.
        if (row.empty()) return std::nullopt;
        return std::any(std::move(row));
    }
    void apply(int key, const std::any* row) override {
        // Deletion is written as an empty Row, the counterpart of the test in current.
        Texts::setRow(key, row ? std::any_cast<const Texts::Row&>(*row) : Texts::Row{});
    }
    std::vector<int> keys() const override { return Texts::ids(); }
    std::string describe(const std::any& row) const override {
        std::string text;
        // Each language adds number=text|female|abbr; so a row with two plain texts reads
        // "1=Salt||;2=Sel||;". The bars stay when a part is empty, which keeps the parts in place.
        for (const auto& [language, entry] : std::any_cast<const Texts::Row&>(row))
            text += std::to_string(language) + "=" + entry.text + "|" + entry.female + "|" + entry.abbr + ";";
        return text;
    }

private:
    std::string name_ = "texts";
};

// Standard base64, padding required; nothing for anything else.
std::optional<std::string> fromBase64(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Four characters carry three bytes, so another length cannot be whole groups. An empty text
    // passes and gives empty bytes, not a refusal; the reader of the bytes has to judge those.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int padding = 0;
        // Padding counts only at the end of the last group. An "=" anywhere else is looked up in
        // the alphabet, not found there, and refuses the text.
        if (i + 4 == text.size() && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            // Padded places shift in six zero bits, so the group is always 24 bits wide and the
            // bytes below sit at fixed positions.
            if (int(j) >= 4 - padding) {
                group <<= 6;
                continue;
            }
            const auto at = alphabet.find(text[i + j]);
            if (at == std::string::npos) return std::nullopt;
            // "TWE=" gives the values 19, 22 and 4 and one padded place, together 0x4D6100. With
            // one place padded, the top two bytes 0x4D and 0x61 are written: "Ma".
            group = group << 6 | std::uint32_t(at);
        }
        out += char(group >> 16 & 0xFF);
        if (padding < 2) out += char(group >> 8 & 0xFF);
        if (padding < 1) out += char(group & 0xFF);
    }
    return out;
}

// Pictures as base64 PNG under library names, in front of the shipped art; removing one
// shows the shipped art again. No SVG: a small one can take a minute and gigabytes to draw.
class PictureRows : public ExtensionTable {
public:
    static constexpr int largestSide = 1024;

    explicit PictureRows(std::string name) : name_(std::move(name)) {}

    const std::string& name() const override { return name_; }
    std::optional<std::any> parse(const json& row, std::string& error) const override {
        // A row that is not a string takes the same way out as bad base64, so both get the same
        // message.
        const auto bytes = row.is_string() ? fromBase64(row.get<std::string>()) : std::nullopt;
        if (!bytes) {
            error = "a picture is a PNG file in base64";
            return std::nullopt;
        }
        rt::BitmapDataPtr picture = rt::Library::decodePng(*bytes, error);
        if (!picture) return std::nullopt;
        // The limit holds for each side alone: 1024 by 1024 passes, 1025 by 1 does not.
        if (picture->width() > largestSide || picture->height() > largestSide) {
            error = "the picture is larger than " + std::to_string(largestSide) + " pixels a side";
            return std::nullopt;
        }
        // The any holds a BitmapDataPtr, not the pixels, and the casts in apply and describe name
        // that same pointer type.
        return std::any(picture);
    }
    // Four bytes a pixel, by the PNG header; a row parse will refuse counts nothing.
    std::size_t decodedBytes(const json& row) const override {
        if (!row.is_string()) return 0;
        // A PNG starts with 8 bytes of signature, 4 of chunk length, 4 of chunk type and then
        // width and height of 4 bytes each: 24 bytes, which take 32 characters of base64.
        constexpr std::size_t headerText = 32; // base64 of the 24 bytes up to the size
        // The cut falls on a multiple of four characters, so the start of a longer text still
        // decodes by itself. get_ref avoids copying the whole picture text just to read its start.
        const auto header = fromBase64(row.get_ref<const std::string&>().substr(0, headerText));
        rt::SymbolSize size;
        if (!header || !rt::Library::pngHeaderSize(*header, size)) return 0;
        // Each side is widened before multiplying, so the product is not worked out in a narrower
        // type. A picture of 1024 by 1024 gives 4,194,304.
        return std::size_t(size.width) * std::size_t(size.height) * 4;
    }
    std::optional<std::any> current(int key) const override {
        // Only added pictures count as rows. Where just shipped art stands, current finds nothing,
        // so taking the last layer away removes the added picture instead of putting a copy of the
        // art in its place.
        rt::BitmapDataPtr picture = rt::Library::shared().addedPicture(pictureName(key));
        if (!picture) return std::nullopt;
        return std::any(picture);
    }
    void apply(int key, const std::any* row) override {
        if (row) {
            rt::Library::shared().addPicture(pictureName(key), std::any_cast<const rt::BitmapDataPtr&>(*row));
            // keys_ records which numbers have a picture put through this table, as keys() lists
            // from it. It has to change together with the library in both branches.
            keys_.insert(key);
        } else {
            rt::Library::shared().removePicture(pictureName(key));
            keys_.erase(key);
        }
    }
    std::vector<int> keys() const override { return {keys_.begin(), keys_.end()}; }
    std::string describe(const std::any& row) const override {
        const auto& picture = std::any_cast<const rt::BitmapDataPtr&>(row);
        return std::to_string(picture->width()) + "x" + std::to_string(picture->height());
    }

protected:
    // Has to give the same name for a key on each call, as removal and lookup find the picture by
    // that name alone.
    virtual std::string pictureName(int key) const = 0;

private:
    std::string name_;
    std::set<int> keys_;
};

// Item icons by number: the picture "itemIcon<n>.png" that goods row n shows (or any goods
// row naming n in pictureFrom).
class ItemIconRows : public PictureRows {
public:
    ItemIconRows() : PictureRows("itemIcons") {}
    int maxKey() const override { return CatalogueTable<int>::maxIndex; }

private:
    // Key 40 gives "itemIcon40.png".
    std::string pictureName(int key) const override { return "itemIcon" + std::to_string(key) + ".png"; }
};

// Keys of the sprite tables: an atlas name of letters, then numbers, "Head/3" (a sprite type)
// or "Head/3/1/12" (a frame: type, direction, frame). Each key read gets a number of its own.
class SpriteKeys {
public:
    // A split key: numbers holds the type alone, or type, direction and frame in that order when
    // the table is keyed by frames. Users index it by position and rely on read having filled each
    // place.
    struct Parts {
        std::string atlas;
        std::vector<int> numbers;
    };

    explicit SpriteKeys(bool frames) : frames_(frames) {}

    std::string form() const {
        return frames_ ? "\"<atlas>/<type>/<direction>/<frame>\" (letters, 1 to 999, 0 to 3, 1 to 9999)"
                       : "\"<atlas>/<type>\" (letters, then a sprite type from 1 to 999)";
    }
    std::optional<int> read(std::string_view text) const {
        Parts parts;
        std::size_t at = text.find('/');
        // Without a slash, at is npos and the whole text becomes the atlas; the first turn of the
        // loop then refuses it, as a number is still due.
        parts.atlas = std::string(text.substr(0, at));
        const bool letters = !parts.atlas.empty() && parts.atlas.size() <= 40 &&
                             std::all_of(parts.atlas.begin(), parts.atlas.end(),
                                         [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
        if (!letters) return std::nullopt;
        // One range for each number the key must have, in the order written. The limits here are
        // the ones form puts into words.
        const std::vector<std::pair<int, int>> ranges =
            frames_ ? std::vector<std::pair<int, int>>{{1, AnimationData::maxSpriteType},
                                                       {0, 3},
                                                       {1, AnimationData::maxFrame}}
                    : std::vector<std::pair<int, int>>{{1, AnimationData::maxSpriteType}};
        for (const auto& [minimum, maximum] : ranges) {
            // A number is due but no slash is left, as for "Head/3/1" in a table of frames, which
            // lacks its frame.
            if (at == std::string_view::npos) return std::nullopt;
            const std::size_t next = text.find('/', at + 1);
            // On the last number next is npos. The length is then far past the end and substr
            // stops at the end of the text. For "Head/3", at is 4, so the number is read from
            // place 5 on.
            const auto number = rows::rowNumber(text.substr(at + 1, next - (at + 1)), minimum, maximum);
            if (!number) return std::nullopt;
            parts.numbers.push_back(*number);
            at = next;
        }
        // A slash still open after the last number means too many parts, such as "Head/3/1" in a
        // table keyed by type.
        if (at != std::string_view::npos) return std::nullopt;
        return number(std::move(parts));
    }
    // Gives a key its number, the same one each time it is asked for. Numbers follow the order in
    // which keys are first seen, so they mean nothing in another run or in another SpriteKeys; the
    // text form does.
    int number(Parts parts) const {
        std::string text = parts.atlas;
        for (int n : parts.numbers) text += "/" + std::to_string(n);
        // The new number is the size of parts_ before the push, that is, the index the parts are
        // about to get. "Head/3" first gives 0, "Body/2" then 1, and "Head/3" again 0. Entries are
        // not removed, so numbers handed out stay good.
        const auto [it, fresh] = numbers_.try_emplace(text, int(parts_.size()));
        if (fresh) parts_.push_back(std::move(parts));
        return it->second;
    }
    // Throws std::out_of_range for a number not given out here. The reference may dangle once
    // number adds another key, since the vector can move.
    const Parts& parts(int key) const { return parts_.at(std::size_t(key)); }
    std::string text(int key) const {
        std::string out = parts(key).atlas;
        for (int n : parts(key).numbers) out += "/" + std::to_string(n);
        return out;
    }

private:
    bool frames_;
    // Mutable because reading a key or listing keys is const in ExtensionTable and yet may number
    // a key not seen before. The map and the vector grow together, one entry each for a new key.
    mutable std::map<std::string, int> numbers_;
    mutable std::vector<Parts> parts_;
};

// A table keyed by atlas and numbers.
class SpriteRows : public ExtensionTable {
public:
    SpriteRows(std::string name, bool frames) : name_(std::move(name)), keys_(frames) {}

    const std::string& name() const override { return name_; }
    // key and keyForm are overridden here, so this bound plays no part in reading a key as it does
    // for tables with plain numbers.
    int maxKey() const override { return int(rows::wholeLimit); }
    std::optional<int> key(std::string_view text) const override { return keys_.read(text); }
    std::string keyForm() const override { return keys_.form(); }
    std::string keyText(int key) const override { return keys_.text(key); }
    // Numbers a key that comes from the owner's data and not from a package's text. Both ways meet
    // in SpriteKeys::number, so "Head/3" read from a package and the pair Head and 3 get the same
    // key.
    int keyOf(std::string atlas, std::vector<int> numbers) const { return keys_.number({std::move(atlas), numbers}); }

protected:
    const SpriteKeys::Parts& parts(int key) const { return keys_.parts(key); }
    // Listing may number types that no package has named yet. The order is that of the owner's
    // list, not of the key numbers.
    std::vector<int> keysOf(const std::vector<std::pair<std::string, int>>& types) const {
        std::vector<int> out;
        for (const auto& [atlas, type] : types) out.push_back(keyOf(atlas, {type}));
        return out;
    }

private:
    std::string name_;
    SpriteKeys keys_;
};

std::string describeBoundary(const SpriteBoundary& b) { return numbers({b.x, b.y, b.width, b.height}); }

// Every frame of a sprite type, by "atlas/type".
class SpriteBoundaryRows : public SpriteRows {
public:
    SpriteBoundaryRows() : SpriteRows("spriteBoundaries", false) {}

    std::optional<std::any> parse(const json& row, std::string& error) const override {
        auto parsed = AnimationData::parseTypeBoundaries(row, error);
        if (!parsed) return std::nullopt;
        return std::any(std::move(*parsed));
    }
    std::optional<std::any> current(int key) const override {
        // Keys of this table are made with a single number, so numbers[0] is there and is the
        // sprite type.
        auto bounds = AnimationData::typeBoundaries(parts(key).atlas, parts(key).numbers[0]);
        if (!bounds) return std::nullopt;
        return std::any(std::move(*bounds));
    }
    void apply(int key, const std::any* row) override {
        // The owner takes a pointer, null for deletion. It points into the caller's any, so it is
        // good only during this call.
        AnimationData::setTypeBoundaries(parts(key).atlas, parts(key).numbers[0],
                                         row ? &std::any_cast<const SpriteTypeBoundaries&>(*row) : nullptr);
    }
    std::vector<int> keys() const override { return keysOf(AnimationData::boundedTypes()); }
    std::string describe(const std::any& row) const override {
        const auto& bounds = std::any_cast<const SpriteTypeBoundaries&>(row);
        // The first word tells onSheet apart, then each frame follows as its two numbers and its
        // box, so a change to either shows in a dump.
        std::string text = bounds.onSheet ? "box" : "own";
        for (const auto& [at, b] : bounds.frames)
            text += " " + std::to_string(at.first) + "/" + std::to_string(at.second) + " " + describeBoundary(b);
        return text;
    }
};

// The dimensions of a sprite type, by "atlas/type".
class SpriteDimensionRows : public SpriteRows {
public:
    SpriteDimensionRows() : SpriteRows("spriteDimensions", false) {}

    std::optional<std::any> parse(const json& row, std::string& error) const override {
        auto parsed = AnimationData::parseDimensions(row, error);
        if (!parsed) return std::nullopt;
        return std::any(*parsed);
    }
    std::optional<std::any> current(int key) const override {
        // The pointer belongs to AnimationData; the dimensions are copied out at once, so a later
        // change there leaves the copy as it was.
        const SpriteDimensions* d = AnimationData::spriteDimensions(parts(key).atlas, parts(key).numbers[0]);
        if (!d) return std::nullopt;
        return std::any(*d);
    }
    void apply(int key, const std::any* row) override {
        AnimationData::setSpriteDimensions(parts(key).atlas, parts(key).numbers[0],
                                           row ? &std::any_cast<const SpriteDimensions&>(*row) : nullptr);
    }
    std::vector<int> keys() const override { return keysOf(AnimationData::dimensionedTypes()); }
    std::string describe(const std::any& row) const override {
        const auto& d = std::any_cast<const SpriteDimensions&>(row);
        return std::to_string(d.width) + "x" + std::to_string(d.height);
    }
};

// The pictures of sprite frames, by "atlas/type/direction/frame": the library pictures the
// figures draw (AnimationData::spriteName).
class StoredSpriteRows : public PictureRows {
public:
    // Holds its own SpriteKeys, as it comes from PictureRows and not from SpriteRows. The same
    // number can therefore stand for different keys here and in the other sprite tables.
    StoredSpriteRows() : PictureRows("storedSprites"), keys_(true) {}

    int maxKey() const override { return int(rows::wholeLimit); }
    std::optional<int> key(std::string_view text) const override { return keys_.read(text); }
    std::string keyForm() const override { return keys_.form(); }
    std::string keyText(int key) const override { return keys_.text(key); }

private:
    std::string pictureName(int key) const override {
        // These keys are made with three numbers: "Head/3/1/12" asks for the name of Head, type 3,
        // direction 1, frame 12.
        const SpriteKeys::Parts& p = keys_.parts(key);
        return AnimationData::spriteName(p.atlas, p.numbers[0], p.numbers[1], p.numbers[2]);
    }

    SpriteKeys keys_;
};

// A dump compares only what these texts hold, so a difference in a field not listed here does not
// show in it.
std::string describeGood(const GoodsType& g) {
    return numbers({double(g.name), g.weight, g.price, double(g.description), double(g.food), g.calories}) + " " +
           g.unit;
}

std::string describeArmor(const ArmorType& a) { return numbers({double(a.name), a.price, a.weight}); }
std::string describeWeapon(const WeaponData& w) { return numbers({double(w.name), w.weight, w.price}); }
std::string describeAmmo(const AmmoData& a) {
    return numbers({double(a.type), double(a.variation), a.projectileMass, a.price, a.weight});
}
std::string describeCaliber(const CaliberData& c) {
    return numbers({double(c.name), c.bulletDiameter, c.caseAndPropellantWeight, double(c.shotgun)});
}
std::string describeAttachment(const AttachmentData& a) { return numbers({double(a.name), a.weight, a.price}); }

// The words between the lists mark where each begins, as their lengths vary: without them a
// material could not be told from a tool.
std::string describeRecipe(const WorkshopRecipe& r) {
    std::string text = numbers({double(r.outcome), r.outcomeAmount, r.perDay}) + " materials";
    for (const auto& m : r.requiredMaterials) text += " " + numbers({double(m.type), m.amount});
    text += " tools";
    for (int tool : r.requiredTools) text += " " + std::to_string(tool);
    text += " skills";
    for (const auto& skill : r.requiredSkills) text += " " + skill.skill + " " + rt::numberToString(skill.min);
    return text;
}

// Places are written out one by one, while industries and obligatory people appear only as counts,
// so swapping one industry for another leaves the text unchanged.
std::string describeTown(const TownPreset& t) {
    std::string text = numbers({double(t.name), t.x, t.y, t.faction, t.tax, t.population, double(t.allowsSlaves),
                                double(t.industries.size()), double(t.obligatoryPeople.size())}) +
                       " places";
    for (const auto& l : t.locations)
        text += " " + numbers({double(l.category), double(l.subCategory), double(l.name)});
    return text;
}

// Responses added to or taken from an entry's list: {"add": [ids]} or {"remove": [ids]}.
struct ResponseListChange {
    // False means the ids are removed.
    bool add = true;
    std::vector<int> ids;
};

// Dialogue entries, put whole or changed in their response lists. Added ids go below the
// ones there, repeats included; a removed id goes wherever it stands, as often as it does.
class EntryRows : public MapRows<DialogueEntry> {
public:
    // Entries are numbered from 1, so key 0 is refused. The map is reached through
    // Dialogues::entries on each use.
    EntryRows() : MapRows("entries", Dialogues::entries, Dialogues::maxId, Dialogues::parseEntry, describeEntry, 1) {}

    std::optional<std::any> parse(const json& row, std::string& error) const override {
        // Only an object with "add" or "remove" as its single key is an edit. One with both, or
        // with further keys, goes to the entry parser like a whole row.
        if (!row.is_object() || row.size() != 1 || (!row.contains("add") && !row.contains("remove")))
            return MapRows::parse(row, error);
        ResponseListChange change{row.contains("add"), {}};
        const json& ids = row.begin().value();
        bool good = ids.is_array();
        // emplace_back makes the slot that wholeValue fills. The loop stops at the first bad id
        // and the whole change is refused. {"add": [40, 41]} gives the ids 40 and 41; an empty
        // list is accepted and changes nothing.
        for (std::size_t i = 0; good && i < ids.size(); ++i)
            good = rows::wholeValue(ids[i], 1, Dialogues::maxId, change.ids.emplace_back());
        if (good) return std::any(std::move(change));
        error = "bad value for \"" + row.begin().key() + "\": " + rows::quoted(ids) + " (expected a list of " +
                rows::describe("whole numbers", 1, Dialogues::maxId) + ")";
        return std::nullopt;
    }
    // The type inside the any is what tells the two kinds of row apart: parse gives a
    // ResponseListChange for an edit and a DialogueEntry for a whole row.
    bool isEdit(const std::any& parsed) const override { return parsed.type() == typeid(ResponseListChange); }
    std::optional<std::any> merge(const std::any& edit, const std::optional<std::any>& below,
                                  std::string& error) const override {
        const auto& change = std::any_cast<const ResponseListChange&>(edit);
        if (!below) {
            error = "there is no such entry to change";
            return std::nullopt;
        }
        // Works on a copy, since the row below belongs to the caller. Responses {7, 9, 7} become
        // {9} when 7 is removed, and {7, 9, 7, 9} when 9 is added.
        DialogueEntry entry = std::any_cast<const DialogueEntry&>(*below);
        for (int id : change.ids)
            if (change.add) entry.responses.push_back(id);
            else std::erase(entry.responses, id);
        return std::any(std::move(entry));
    }

private:
    static std::string describeEntry(const DialogueEntry& e) {
        std::string text = std::to_string(e.text) + " responses";
        for (int r : e.responses) text += " " + std::to_string(r);
        return text;
    }
};

} // namespace

// Fills the list in the order that dump prints. Names must differ: find stops at the first match,
// and ExtensionLayers files its records under table name and key, so two tables of one name would
// share them.
ExtensionTables::ExtensionTables() {
    using L = CatalogueLoader;
    tables_.push_back(std::make_unique<CatalogueRows<ItemTypeEntry>>(
        "Items", Catalogue::Items, L::parseItem, [](const ItemTypeEntry& e) {
            return numbers({double(e.category), double(e.subCategory)});
        }));
    tables_.push_back(
        std::make_unique<CatalogueRows<GoodsType>>("Goods", Catalogue::Goods, L::parseGood, describeGood));
    tables_.push_back(
        std::make_unique<CatalogueRows<ArmorType>>("Armor", Catalogue::Armor, L::parseArmor, describeArmor));
    tables_.push_back(
        std::make_unique<CatalogueRows<WeaponData>>("Weapons", Catalogue::Weapons, L::parseWeapon, describeWeapon));
    tables_.push_back(std::make_unique<CatalogueRows<CaliberData>>("Calibers", Catalogue::Calibers, L::parseCaliber,
                                                                   describeCaliber));
    tables_.push_back(std::make_unique<CatalogueRows<AmmoData>>("Ammo", Catalogue::Ammo, L::parseAmmo, describeAmmo));
    tables_.push_back(std::make_unique<CatalogueRows<AttachmentData>>("Attachments", Catalogue::Attachments,
                                                                      L::parseAttachment, describeAttachment));
    tables_.push_back(std::make_unique<CatalogueRows<int>>("AnimationTypes", Catalogue::AnimationTypes,
                                                           L::parseAnimationType,
                                                           [](const int& type) { return std::to_string(type); }));
    tables_.push_back(std::make_unique<TextRows>());
    tables_.push_back(std::make_unique<ItemIconRows>());
    tables_.push_back(numberRows("missionDescriptions", GameData::missionDescriptions, 1));
    tables_.push_back(numberRows("defaultDefaults", Qavrelin2MainStory::defaultDefaults, 1));
    tables_.push_back(numberRows("defaultCharacterFactions", Qavrelin2MainStory::defaultCharacterFactions, 0));
    // GameData::workshopRecipes is an object and not a function, so a lambda hands it out in the
    // form MapRows asks for.
    tables_.push_back(std::make_unique<MapRows<WorkshopRecipe>>(
        "workshopRecipes", []() -> WorkshopRecipes& { return GameData::workshopRecipes; }, maxWorkshopRecipe,
        readWorkshopRecipe, describeRecipe));
    tables_.push_back(std::make_unique<MapRows<TownPreset>>("townPresets", Presets::shippedTowns, Presets::maxRow,
                                                            Presets::parseTown, describeTown));
    tables_.push_back(std::make_unique<SpriteBoundaryRows>());
    tables_.push_back(std::make_unique<SpriteDimensionRows>());
    tables_.push_back(std::make_unique<StoredSpriteRows>());
    tables_.push_back(std::make_unique<EntryRows>());
    // parseResponse takes a third argument, which the lambda supplies so that the parser fits the
    // two MapRows passes.
    tables_.push_back(std::make_unique<MapRows<DialogueResponse>>(
        "responses", Dialogues::responses, Dialogues::maxId,
        [](const json& row, std::string& error) { return Dialogues::parseResponse(row, error, "extension response"); },
        [](const DialogueResponse& r) {
            return numbers({double(r.text), double(r.goTo)});
        },
        1));
    tables_.push_back(std::make_unique<MapRows<std::string>>(
        "characterNames", Dialogues::characterNames, Dialogues::maxId, Dialogues::parseCharacterName,
        [](const std::string& name) { return name; }, 1));
}

ExtensionTables::~ExtensionTables() = default;

// The pointer stays owned by tables_ and is good as long as this object lives. why is written only
// when nothing is found.
ExtensionTable* ExtensionTables::find(std::string_view name, std::string& why) const {
    for (const auto& table : tables_)
        if (table->name() == name) return table.get();
    why = "unknown table \"" + std::string(name.substr(0, 40)) + "\"";
    return nullptr;
}

// Looks at the content in force, not at a single package, so rows that refer to each other must be
// in place before it is called. Problems that were there before any package are listed too;
// newProblem is what sets those apart.
std::vector<std::string> ExtensionTables::check() {
    std::vector<std::string> problems = CatalogueLoader::check();
    for (const auto& more : {checkWorkshopRecipes(GameData::workshopRecipes), Presets::check(), Presets::checkTables(),
                             Dialogues::check(false)})
        problems.insert(problems.end(), more.begin(), more.end());
    for (int id : CatalogueLoader::usedTextIds())
        if (!Texts::hasEnglish(id)) problems.push_back("text " + std::to_string(id) + " has no English text");
    for (const auto& [quest, text] : GameData::missionDescriptions)
        if (!Texts::hasEnglish(text))
            problems.push_back("missionDescriptions row " + std::to_string(quest) + ": text " + std::to_string(text) +
                               " has no English text");
    for (const auto& [number, town] : Presets::tables().Towns()) {
        // Starts with the town's own name and adds those of its places: a town named by text 500
        // with places 501 and 502 has three texts looked up.
        std::vector<int> names{town.name};
        for (const auto& place : town.locations) names.push_back(place.name);
        for (int text : names)
            if (!Texts::hasEnglish(text))
                problems.push_back("townPresets row " + std::to_string(number) + ": text " + std::to_string(text) +
                                   " has no English text");
    }
    return problems;
}

// before must be the result of check taken ahead of the change. Problems are compared as whole
// texts, so one that reads the same as an old one is not new. Gives the first new one, or an empty
// text when there is none.
std::string ExtensionTables::newProblem(const std::vector<std::string>& before) {
    for (std::string& problem : check())
        if (std::find(before.begin(), before.end(), problem) == before.end()) return std::move(problem);
    return {};
}

// One line for each row, as in "itemIcons 40: 32x32", table by table in the constructor's order.
// keyText is used because the number of a sprite key depends on the order of reading, while its
// text does not.
std::string ExtensionTables::dump() const {
    std::string text;
    for (const auto& table : tables_)
        for (int key : table->keys())
            if (auto row = table->current(key))
                text += table->name() + " " + table->keyText(key) + ": " + table->describe(*row) + "\n";
    return text;
}

} // namespace q2
