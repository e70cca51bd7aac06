#include "Data/Qavrelin2MainStory.h"

#include <charconv>
#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/core/ClassRegistry.h"

namespace q2 {

namespace {

using Story = Qavrelin2MainStory;
using rt::Unset;
using rt::Value;

// A map keyed by number, saved as a record whose keys are the numbers in decimal. Entries
// without a value (a NaN number) are left out, as saving has always skipped them.
template <class K>
struct NumberKeyed {
    using Type = std::map<int, typename K::Type>;

    static Value write(const Type& map, Unset unset) {
        Value out = Value::object();
        for (const auto& [key, value] : map) {
            if constexpr (std::is_same_v<typename K::Type, double>)
                if (std::isnan(value)) continue;
            out.set(std::to_string(key), K::write(value, unset));
        }
        return out;
    }

    static bool read(const Value& v, Type& out, Unset unset) {
        if (!v.isObject()) return false;
        Type read;
        for (const auto& [key, value] : v.members()) {
            int number = 0;
            const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
            if (error != std::errc() || end != key.data() + key.size()) return false;
            if (value.isNullish()) continue;
            if (!K::read(value, read[number], unset)) return false;
        }
        out = std::move(read);
        return true;
    }
};

using EntryMap = NumberKeyed<rt::saved::Whole>;
using NumberMap = NumberKeyed<rt::saved::Number>;
using QuestList = rt::saved::List<rt::saved::Whole>;

const bool registered = rt::ClassRegistry::global().add<Story>(std::string(Story::qualifiedClassName));

} // namespace

// The first start entry of every story character, one per row of the character names; the
// dialogue content is written for these.
std::map<int, int> Qavrelin2MainStory::defaultDefaults{
    {1, 1},     {2, 173},   {3, 184},   {7, 256},   {8, 285},   {9, 308},   {10, 372},  {11, 402},  {12, 486},
    {13, 523},  {14, 561},  {15, 580},  {16, 605},  {17, 754},  {18, 799},  {19, 800},  {20, 850},  {21, 905},
    {22, 997},  {23, 1094}, {24, 1095}, {25, 1096}, {26, 1109}, {27, 1281}, {28, 1321}, {29, 1378}, {30, 1533},
    {31, 1695}, {32, 1701}, {33, 1755}, {34, 1758}, {35, 1759}, {36, 1774}, {37, 1989}};

// Our choice: the characters whose people the story ties them to. Talking to one of them
// tells the player of that faction; a character of no faction has no row.
std::map<int, int> Qavrelin2MainStory::defaultCharacterFactions{
    {7, 1}, // Kukul lives with the Lintu of town 17
    {8, 3}, // Apis trades from town 18 of the Pullid
    {9, 2}, // Fafnir leads the Drekar of town 20
    {10, 3}, // Lois fights for the Pullid
    {15, 4}, // the Kivi of town 19
    {17, 10}, // Kevin's organisation is the liberation army
    {32, 18}, // Hovald speaks for the people of town 5
    {34, 4}, // character 15 met again
    {35, 2}, // character 9 met again
};

// Flags, numbers and the text are always written; a time with no value is left out.
#define Q2_STORY_ROW(name) rt::savedField<&Story::name>(#name, Unset::AsValue),
#define Q2_STORY_TIME_ROW(name) rt::savedField<&Story::name>(#name, Unset::Skip),
// clang-format off
const std::array<rt::SavedField<Story>, Story::memberCount> Qavrelin2MainStory::variablesToSave{{
    Q2_STORY_FLAGS(Q2_STORY_ROW)
    Q2_STORY_TIMES(Q2_STORY_TIME_ROW)
    Q2_STORY_NUMBERS(Q2_STORY_ROW)
    rt::savedField<&Story::wfmDeliverCharacterName>("wfmDeliverCharacterName", Unset::AsValue),
    rt::savedField<&Story::dialogueDefaults, EntryMap>("dialogueDefaults", Unset::AsValue),
    rt::savedField<&Story::characterRelations, NumberMap>("characterRelations", Unset::AsValue),
    rt::savedField<&Story::specificReputations, NumberMap>("specificReputations", Unset::AsValue),
    rt::savedField<&Story::characterFactions, EntryMap>("characterFactions", Unset::AsValue),
    rt::savedField<&Story::acceptedQuests, QuestList>("acceptedQuests", Unset::AsValue),
    rt::savedField<&Story::completedQuests, QuestList>("completedQuests", Unset::AsValue),
    rt::savedField<&Story::failedQuests, QuestList>("failedQuests", Unset::AsValue),
}};
// clang-format on
#undef Q2_STORY_ROW
#undef Q2_STORY_TIME_ROW

Qavrelin2MainStory::Qavrelin2MainStory() : characterFactions(defaultCharacterFactions) {
    for (int reputation = 1; reputation <= 8; ++reputation) specificReputations[reputation] = 0;
    // Our choice: no conversation names the captive's price, so the story gives it here, in
    // line with what the other missions of that stage pay.
    priceToFreeOlaf = 25000;
    // What Apis's supply mission wants for Lois's band, the equipment the band is given when it
    // rides out; at 0 the mission would be done before it began.
    cleaversToBring = 5;
    boltsToBring = 50;
}

const rt::SavedField<Story>* Qavrelin2MainStory::declared(std::string_view name) {
    static const auto index = [] {
        std::unordered_map<std::string_view, const rt::SavedField<Story>*> rows;
        for (const auto& row : variablesToSave) rows.emplace(row.name, &row);
        return rows;
    }();
    const auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

Value Qavrelin2MainStory::get(std::string_view name) const {
    const auto* row = declared(name);
    return row ? row->get(*this) : Value();
}

bool Qavrelin2MainStory::set(std::string_view name, const Value& value) {
    const auto* row = declared(name);
    return row && row->set(*this, value);
}

} // namespace q2
