/*
 * Lets a test fire a single story event and read its effects in a few words. fire() hands the
 * number to the interface, and the small readers then look at quests, towns, reputations and
 * caravans through the current story and engine. runCases() does the same for a table, with a new
 * game for each row.
 */
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "Data/Qavrelin2MainStory.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/story/story_fixture.h"

namespace q2::testing {

// A new game's world for driving the story's numbered events one at a time.
class StoryEvents : public StoryGame {
protected:
    // One case of a table: a fresh game set up, the event fired, its effects checked.
    struct Case {
        // Shown in the failure trace, so that a failing row of a table can be told from the
        // others.
        std::string name;
        std::function<void()> before;
        int event;
        std::function<void()> check;
    };
    // before() has to run after reset(), or its set-up would be lost. The array is taken by
    // reference so that its length N is deduced.
    template <std::size_t N>
    void runCases(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            reset();
            c.before();
            fire(c.event);
            c.check();
        }
    }
    void fire(int event) { interface().executeMajorEvent(event, {}); }
    std::vector<std::shared_ptr<Caravan>> ofRole(int role) { return engine->caravansOfRole(role); }
    bool visible(int town, int location) { return townNumber(town).locations.at(std::size_t(location)).visible; }
    // Gives -1 for a character without an entry, and looks it up with find() so that asking does
    // not add one.
    int startPoint(int character) {
        const auto found = story().dialogueDefaults.find(character);
        return found == story().dialogueDefaults.end() ? -1 : found->second;
    }
    double relation(int character) { return story().characterRelations[character]; }
    double reputation(int r) { return story().specificReputations[r]; }
    static bool has(const std::vector<int>& quests, int quest) {
        return std::find(quests.begin(), quests.end(), quest) != quests.end();
    }
    using Rgb = std::array<double, 3>;
    static Rgb rgb(const ColorRecord& c) { return {c.r, c.g, c.b}; }
    bool failed(int quest) { return has(story().failedQuests, quest); }
    bool completed(int quest) { return has(story().completedQuests, quest); }
};

} // namespace q2::testing
