#include <gtest/gtest.h>

#include <string>

#include "IsoEngine/story/chapter_fixture.h"

namespace q2::testing {
namespace {

constexpr int calvin = 13, kevin = 17, mustaparta = 18, letter = 118;

using ChapterSecondZone = Chapter;

// Kevin's decision: slaver first, then rep 2 at 5 or more, then rep 5 at 5 or more.
TEST_F(ChapterSecondZone, KevinDecidesBySlaveryWordAndWits) {
    struct Case {
        double rep7, rep2, rep5;
        int entry;
    };
    for (const Case& c : {Case{1, 9, 9, 776}, Case{0, 5, 0, 777}, Case{0, 4.9, 5, 778}, Case{0, 4.9, 4.9, 779}}) {
        SCOPED_TRACE(std::to_string(c.rep7) + " " + std::to_string(c.rep2) + " " + std::to_string(c.rep5));
        reset();
        story().confessedCalvinsPlansToKevin = true;
        story().specificReputations[7] = c.rep7;
        story().specificReputations[2] = c.rep2;
        story().specificReputations[5] = c.rep5;
        openAt(kevin, 773);
        say("Can we work together?");
        EXPECT_EQ(driver->entry(), c.entry);
    }
}

// The trust gain at 743 comes once, however often the answer is chosen.
TEST_F(ChapterSecondZone, CalvinsTrustGainComesOnce) {
    story().heardAboutCalvinsOffer = true;
    openAt(calvin, 740);
    say("What kind of statement?");
    say("Is it legal?");
    say("Then I trust you.");
    say("Tell me about your partners first.");
    say("Who?");
    say("Never heard of him.");
    say("Yes.");
    EXPECT_EQ(reputation(2), 3);
    openAt(calvin, 743);
    say("Then I trust you.");
    EXPECT_EQ(reputation(2), 3);
}

// Handing the letter to Calvin takes one, fails quest 16 and starts the two days; with two
// letters the second is still carried, and the answer is gone once none is left.
TEST_F(ChapterSecondZone, TheLetterHandedToCalvin) {
    player->addCargo(letter, 2);
    story().acceptedQuests = {16};
    game->Time = 1000;
    openAt(calvin, 803);
    say("He gave me a letter");
    say("Take it.");
    say("Two days.");
    EXPECT_EQ(carried(letter), 1);
    EXPECT_TRUE(failed(16));
    EXPECT_EQ(story().calvinsDecryptionReady, 1000 + 172800);
    EXPECT_EQ(story().dialogueDefaults[calvin], 814);
    player->reduceCargo(letter, 1);
    openAt(calvin, 803);
    EXPECT_FALSE(offers("He gave me a letter"));
}

// The price rises by the answers and stops at 70000.
TEST_F(ChapterSecondZone, ThePriceIsCappedAtSeventyThousand) {
    openAt(calvin, 815);
    say("Thirty thousand, and no questions.");
    EXPECT_EQ(story().calvinsReward, 30000);
    say("Then fifty thousand.");
    say("Seventy, or find someone else.");
    say("Get it.");
    say("Let me think.");
    say("Eighty.");
    EXPECT_EQ(story().calvinsReward, 70000);
    say("Agreed.");
    say("I'll see to it.");
    EXPECT_TRUE(accepted(18));
    EXPECT_EQ(story().dialogueDefaults[calvin], 753);
}

// The statement is given once, whether offered at 799, 833 or the menu 832.
TEST_F(ChapterSecondZone, TheStatementIsGivenOnce) {
    for (int start : {799, 833}) {
        SCOPED_TRACE(start);
        reset();
        story().needToGiveAStatement = true;
        story().acceptedQuests = {20};
        openAt(mustaparta, start);
        say("I'm here to give a statement.");
        EXPECT_TRUE(story().gaveStatementAboutKevin);
        for (const char* words : {"Kevin of", "He's a dreamer.", "The roadhouse", "Forty", "Songs", "Nobody I know",
                                  "More than", "Done.", "Is that all?", "Goodbye."})
            say(words);
        EXPECT_TRUE(completed(20));
        for (int again : {799, 833, 832}) {
            openAt(mustaparta, again);
            EXPECT_FALSE(offers("I'm here to give a statement.")) << again;
        }
    }
}

// The first line of each new speaker, saved for the eye.
TEST_F(ChapterSecondZone, FirstLinesAsThePlayerSeesThem) {
    story().acceptedCalvinsMission = story().heardAboutCalvinsOffer = true;
    for (auto [character, entry] : {std::pair{calvin, 523}, {kevin, 754}, {mustaparta, 799}}) {
        openAt(character, entry);
        EXPECT_LE(driver->screen()->questionTextView().textHeight(), 400);
        ASSERT_TRUE(driver->save("chapter_first_" + std::to_string(character) + ".png"));
    }
}

} // namespace
} // namespace q2::testing
