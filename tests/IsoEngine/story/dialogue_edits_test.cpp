/*
 * Checks that rows changed through the extension tables reach an open conversation at its next
 * drawing, and that rows it could not use are turned away with a reason. A change goes through
 * find, parse, merge and apply; the tests then call refresh and read back what the driver offers.
 * The refusal path applies a row just long enough to compare the problems found before and after,
 * then puts the earlier row back.
 */
#include <gtest/gtest.h>

#include <any>

#include <nlohmann/json.hpp>

#include "Data/Texts.h"
#include "IsoEngine/story/conversation_fixture.h"
#include "shell/ExtensionTables.h"

namespace q2::testing {
namespace {

using json = nlohmann::json;

// Edits as extensions make them, through the extension tables, seen at the next drawing.
class DialogueEdits : public Conversation {
protected:
    void edit(const char* table, int key, const json& row) {
        std::string why;
        ExtensionTable* t = tables.find(table, why);
        ASSERT_TRUE(t) << why;
        auto parsed = t->parse(row, why);
        ASSERT_TRUE(parsed) << why;
        // A row such as {"add": [17, 10]} describes a change, so it is merged onto the row now
        // held; a full row is applied as parsed.
        if (t->isEdit(*parsed)) parsed = t->merge(*parsed, t->current(key), why);
        ASSERT_TRUE(parsed) << why;
        t->apply(key, &*parsed);
    }
    // What the extension host refuses: a parse failure, or a change that adds a problem.
    std::string refusal(const char* table, int key, const json& row) {
        std::string why;
        ExtensionTable* t = tables.find(table, why);
        auto parsed = t->parse(row, why);
        if (parsed && t->isEdit(*parsed)) parsed = t->merge(*parsed, t->current(key), why);
        if (!parsed) return why;
        // Problems already present are noted first, so that they are not blamed on the row under
        // trial.
        const auto before = ExtensionTables::check();
        const auto kept = t->current(key);
        t->apply(key, &*parsed);
        why = ExtensionTables::newProblem(before);
        // A key that held no row before, such as response 4444 below, is given back as null.
        t->apply(key, kept ? &*kept : nullptr);
        return why;
    }
    ExtensionTables tables;
};

TEST_F(DialogueEdits, AppendedAnswersShowBelowAndRemovedOnesGoEverywhere) {
    openAt(1, 3);
    edit("entries", 3, {{"add", {17, 10}}});
    talk().refresh();
    // 10 was listed already and now stands twice; the removal further down takes out both.
    EXPECT_EQ(driver->offered(), (std::vector<int>{10, 11, 500, 502, 17, 10}));
    edit("entries", 3, {{"remove", {10}}});
    talk().refresh();
    EXPECT_EQ(driver->offered(), (std::vector<int>{11, 500, 502, 17}));
}

TEST_F(DialogueEdits, AReplacedResponseShowsAndRunsAtTheNextDrawing) {
    openAt(1, 3);
    Texts::setRow(30700, {{Texts::english, {"Wait in the shade.", "", "", "edit", 1}}});
    edit("responses", 10, {{"text", 30700}, {"goTo", 0}, {"do", "waitEffect(1)"}, {"if", "GD.Time > 0"}});
    EXPECT_EQ(answerTexts()[0], "Yes, one more thing."); // not redrawn yet
    talk().refresh();
    EXPECT_EQ(answerTexts()[0], "Wait in the shade.");
    driver->choose(10);
    // With goTo at 0 the move is left to waitEffect(1), which switches to entry 1 under the fade,
    // so frames have to pass first.
    driver->frames(20);
    EXPECT_EQ(driver->entry(), 1);
}

TEST_F(DialogueEdits, EditsTheScreenCannotLiveWithAreRefusedWithTheirReason) {
    const struct {
        const char* table;
        int key;
        json row;
        std::string reason;
    } cases[] = {
        {"entries", 3, {{"text", 100003}, {"responses", {10, 4444}}}, "entries row 3: response 4444 does not exist"},
        {"entries", 3, {{"text", 100003}, {"responses", json::array()}}, "entries row 3: lists no response"},
        {"responses", 10, {{"text", 200010}, {"goTo", 4321}}, "responses row 10: goTo 4321 is no entry"},
        {"responses", 10, {{"text", 200010}, {"goTo", 0}, {"do", "leave("}}, "extension response (do):1:"},
        {"responses",
         10,
         {{"text", 200010}, {"goTo", 1}, {"do", "waitEffect(3)"}},
         "responses row 10: its action moves the conversation, so goTo must be 0"},
    };
    const std::string held = tables.dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // On a mismatch refusal runs a second time for the message, which works because it
        // restores the row it tried.
        EXPECT_NE(refusal(c.table, c.key, c.row).find(c.reason), std::string::npos) << refusal(c.table, c.key, c.row);
        EXPECT_EQ(tables.dump(), held);
    }
    // A response not listed yet is no problem: an extension adds it first and lists it next.
    EXPECT_EQ(refusal("responses", 4444, {{"text", 200010}, {"goTo", 3}}), "");
}

} // namespace
} // namespace q2::testing
