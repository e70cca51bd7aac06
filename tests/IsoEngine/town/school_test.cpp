/*
 * Drives the school panel on a headless stage, from a click on a card to the money, the people and
 * their experience. Sending someone leads from the caravan's list through the number pad, or
 * straight past it, to a yes/no box whose approval moves the person; coming back runs from the
 * school's list into the caravan. Both ways share the booking fields on the person and the people
 * list of the location, so tests also write these directly to stand at a chosen moment of a study.
 * The last two tests use the shipped towns instead of the fixture's.
 */
#include <cmath>

#include "Interface/Calculator.h"
#include "IsoEngine/game/fake_host.h"
#include "IsoEngine/town/School.h"
#include "facility_fixture.h"

namespace q2::testing {
namespace {

constexpr double day = School::secondsPerDay;

class SchoolTest : public FacilityTest {
protected:
    void SetUp() override {
        FacilityTest::SetUp();
        town->locations[0].name = 30315;
        town->locations[0].people.emplace();
        panel = build<School>();
    }
    School& open(std::vector<StudyEntry> studies = {{"doctorExperience", 100}}, double price = 50) {
        panel->setFacility(studies, price, &town->locations[0], "SCHOOL, QESH AMAR",
                           List::librarySymbol("filtericonpeople"));
        panel->visible = true;
        runner.step();
        return *panel;
    }
    // With intelligence pinned at 14, the gains expected below are twice the course's daily
    // points: three days at 100 points give 600.
    std::shared_ptr<Character> student(double intelligence = 14) {
        auto p = person(100);
        p->baseIntelligence = intelligence;
        return p;
    }
    // Someone booked for `days`, `ago` seconds back.
    std::shared_ptr<Character> studying(double days, double ago) {
        // Moves the person from the caravan to the school without the panel, so no fee is paid and
        // a panel already open has to be updated. When more time has passed than was booked, the
        // study is overdue.
        auto p = student();
        you->removePerson(p.get());
        p->studyTime = days * day;
        p->startedStudying = game.Time - ago;
        town->locations[0].people->push_back(p);
        return p;
    }
    // Cards are matched by the identity of the person they hold, and the click lands in the middle
    // of the card as it stands on the stage. It returns right after the click, since the handler
    // may rebuild the list being walked.
    static void click(rt::Headless& runner, rt::Stage& stage, const List& list, const void* who) {
        for (const ListEntry& e : list.finalList)
            if (e.item.identity() == who) {
                const rt::Rect r = e.pic->getBounds(&stage);
                runner.click(r.x + r.width / 2, r.y + r.height / 2);
                return;
            }
        ADD_FAILURE() << "no card";
    }
    Calculator& pad() { return *panel->calculator; }

    std::shared_ptr<School> panel;
};

TEST_F(SchoolTest, SendingBooksTheDaysAndTakesTheFeeInAdvance) {
    auto p = student();
    auto last = person(100, PersonCategory::mercenary);
    open();
    click(runner, stage, *panel->yourList, p.get());
    ASSERT_TRUE(pad().visible);
    // The caravan holds 1000, which covers 20 days at 50. The three days chosen below cost 150 and
    // leave 850.
    EXPECT_EQ(pad().max, 20);
    EXPECT_EQ(pad().info->text(), up(2888));
    pad().setValue(3);
    EXPECT_EQ(pad().rightSideText->text(), Texts::fetch(1296) + ": 150 €");
    press(*pad().buttons[pad().buttons.size() - 2]); // OK
    EXPECT_FALSE(pad().visible);
    EXPECT_EQ(message(*panel->ConfirmDialogue), "SEND " + rt::toUpper(p->name) + " TO STUDY FOR 3 DAYS AT 150 €?");
    approve(*panel);
    EXPECT_DOUBLE_EQ(you->money, 850);
    EXPECT_EQ(p->studyTime, 259200);
    EXPECT_EQ(p->startedStudying, game.Time);
    // The person is moved and not copied: gone from the caravan, with the very same object now at
    // the school.
    EXPECT_EQ(std::count(you->People.begin(), you->People.end(), p), 0);
    ASSERT_EQ(town->locations[0].people->size(), 1u);
    EXPECT_EQ(town->locations[0].people->front(), p);
    ASSERT_EQ(panel->studyingList->finalList.size(), 1u);
    EXPECT_EQ(panel->yourList->finalList.size(), 1u); // only the mercenary is left to send
    EXPECT_EQ(panel->yourList->finalList[0].item.identity(), last.get());
}

// The whole days the money buys pick the way on. At a price of 50, 40 buys none and gives a
// notice, 60 buys one and goes straight to the yes/no box, and 1000 buys twenty and opens the pad.
// A price of zero gets the same notice as too little money.
TEST_F(SchoolTest, WhatTheMoneyAffordsDecidesTheQuestion) {
    struct Case {
        const char* name;
        double money, price;
        bool message, confirm, pad;
    } cases[] = {
        {"less than a day", 40, 50, true, false, false},
        {"one day", 60, 50, false, true, false},
        {"a free school offers no days", 1000, 0, true, false, false},
        {"many days", 1000, 50, false, false, true},
    };
    auto p = student();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One panel serves the cases in turn, so what an earlier case left showing has to be
        // hidden first.
        panel->MessageDialogue->visible = panel->ConfirmDialogue->visible = pad().visible = false;
        you->money = c.money;
        open({{"doctorExperience", 100}}, c.price);
        panel->selectYourPerson(ListObject(p));
        EXPECT_EQ(panel->MessageDialogue->visible, c.message);
        EXPECT_EQ(panel->ConfirmDialogue->visible, c.confirm);
        EXPECT_EQ(pad().visible, c.pad);
        if (c.message) {
            EXPECT_EQ(message(*panel->MessageDialogue), up(1273));
        }
    }
    // The box still holds the question of the one-day case, as the two cases after it do not open
    // it.
    EXPECT_NE(message(*panel->ConfirmDialogue).find("FOR 1 DAYS AT 50 €"), std::string::npos);
}

TEST_F(SchoolTest, OnlyVolunteersAndMercenariesBehindTheLeaderAreListed) {
    auto volunteer = person(100, PersonCategory::volunteer);
    auto mercenary = person(100, PersonCategory::mercenary);
    for (int category : {3, 4, 5, 6, 7, 8, 9}) person(100, category);
    open();
    std::vector<const void*> listed;
    for (const ListEntry& e : panel->yourList->finalList) listed.push_back(e.item.identity());
    // Compared as a sequence, so order and duplicates count too.
    EXPECT_EQ(listed, (std::vector<const void*>{volunteer.get(), mercenary.get()}));
}

// The gain is the time studied, capped at the time booked, times 100 points a day, doubled for
// this student. One and a half days give 300, and five days on a booking of three still give 600.
// The question is asked up to and including the exact end, while an overdue student comes back
// without it.
TEST_F(SchoolTest, TakenBackWithExperienceForTheTimeStudied) {
    struct Case {
        const char* name;
        double booked, elapsed, gain;
        bool asks;
    } cases[] = {
        {"three full days, ending now", 3, 3 * day, 600, true},
        {"half way", 3, 1.5 * day, 300, true},
        {"two days late", 3, 5 * day, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = studying(c.booked, c.elapsed);
        const double before = you->money;
        open();
        click(runner, stage, *panel->studyingList, p.get());
        EXPECT_EQ(panel->ConfirmDialogue->visible, c.asks);
        if (c.asks) approve(*panel);
        EXPECT_DOUBLE_EQ(p->doctorExperience, c.gain);
        EXPECT_EQ(you->People.back(), p); // at the end, whatever place it had
        // NaN never equals itself, so the cleared booking cannot be checked with EXPECT_EQ.
        EXPECT_TRUE(std::isnan(p->studyTime) && std::isnan(p->startedStudying));
        EXPECT_TRUE(town->locations[0].people->empty());
        EXPECT_DOUBLE_EQ(you->money, before); // nothing refunded
    }
}

// Selecting someone one day into three only asks. Without approval the person stays in the
// school's list, and the day already studied is not credited.
TEST_F(SchoolTest, DecliningTheEarlyReturnKeepsThePersonStudying) {
    auto p = studying(3, day);
    open();
    panel->selectStudyingPerson(ListObject(p));
    EXPECT_EQ(message(*panel->ConfirmDialogue),
              rt::toUpper(p->name) + " HAS NOT FINISHED. TAKE HIM BACK NOW? THE FEE IS NOT RETURNED.");
    press(*panel->ConfirmDialogue->cancelButton);
    EXPECT_EQ(town->locations[0].people->size(), 1u);
    EXPECT_EQ(p->doctorExperience, 0);
}

// The person sits at the school without a booking having set studyTime or startedStudying. The
// return must then add zero and not carry an unset value into the experience.
TEST_F(SchoolTest, SomeoneHeldWithoutABookingComesBackWithNothing) {
    auto p = student();
    you->removePerson(p.get());
    town->locations[0].people->push_back(p);
    open();
    panel->selectStudyingPerson(ListObject(p));
    approve(*panel);
    EXPECT_EQ(p->doctorExperience, 0);
    EXPECT_EQ(you->People.back(), p);
}

TEST_F(SchoolTest, CoursesNamingNoExperienceFieldAreSkippedAndCounted) {
    open({{"doctorExperience", 100}, {"noSuchExperience", 5}, {"generalBattleExperience", 40}});
    EXPECT_EQ(panel->skippedStudies, 1);
    ASSERT_EQ(panel->studyLines.size(), 2u);
    EXPECT_EQ(panel->studyLines[0]->text(), up(932) + " X 100");
    EXPECT_EQ(panel->studyLines[1]->text(), up(985) + " X 40");
    EXPECT_LT(panel->studyLines[1]->y, panel->studyLines[0]->y); // stacked upwards
    EXPECT_EQ(panel->heading->text(), up(2887) + ":");
    EXPECT_EQ(panel->priceLine->text(), up(1296) + ": 50 € / " + up(941));

    // Booked for one day with two days gone, so the gain is capped at one day: 40 points doubled
    // make 80. Being overdue, the person returns without a question.
    auto p = studying(1, 2 * day);
    const double before = p->generalBattleExperience;
    panel->update();
    panel->selectStudyingPerson(ListObject(p));
    EXPECT_EQ(p->generalBattleExperience - before, 80);
}

TEST_F(SchoolTest, TheHoverBoxTellsWhenTheStudyEnds) {
    auto done = studying(1, day); // ends exactly now
    auto busy = studying(3, day);
    person(100);
    person(60, PersonCategory::mercenary);
    open({{"doctorExperience", 100}, {"firstAidExperience", 60}});
    // Points a little inside the card's corner and gives the box five frames to appear in full. If
    // nobody matches, the pointer stays where it was.
    auto hoverOn = [&](const void* who) {
        for (const ListEntry& e : panel->studyingList->finalList)
            if (e.item.identity() == who) {
                const rt::Rect r = e.pic->getBounds(&stage);
                runner.move(r.x + 20, r.y + 20);
            }
        runner.step(5);
    };
    auto lines = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < panel->cursorInfo->numChildren(); ++i)
            if (auto t = std::dynamic_pointer_cast<rt::TextField>(panel->cursorInfo->getChildAt(i)))
                out.push_back(t->text());
        return out;
    };
    hoverOn(done.get());
    EXPECT_EQ(panel->cursorInfo->alpha, 1);
    auto shown = lines();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.front(), rt::toUpper(done->name));
    EXPECT_EQ(shown[shown.size() - 2], "-=" + up(2891) + "=-");
    EXPECT_EQ(shown.back(), up(2892));
    // Still, a click asks first: the study ends now, not before.
    panel->selectStudyingPerson(ListObject(done));
    EXPECT_TRUE(panel->ConfirmDialogue->visible);
    press(*panel->ConfirmDialogue->cancelButton);

    hoverOn(busy.get());
    shown = lines();
    // Booked for three days and one day in, so the study ends two days from now.
    const GameDate end = game.makeDate(game.Time + 2 * day);
    EXPECT_EQ(shown[shown.size() - 2], up(2890) + " " + std::to_string(end.Day) + "-" + end.ShortMonthName + "-" +
                                           end.Year2d + " " + end.Hour2d + ":" + end.Minute2d);
    ASSERT_TRUE(runner.save(outPath("school.png")));
    rt::Headless large(stage, 1920, 1080);
    large.step();
    ASSERT_TRUE(large.save(outPath("school_1080.png")));

    runner.move(440, 200);
    runner.step();
    EXPECT_FALSE(panel->cursorInfo->visible);
}

// Runs on a full game with the shipped towns, since the person has to pass through the game's own
// save. The first location of category 4 serves as the school.
TEST(SchoolSave, SomeoneStudyingIsBackAtTheSchoolAfterLoading) {
    ASSERT_TRUE(CatalogueLoader::reload().empty());
    FakeHost host("school_save");
    GameData game(nullptr, &host);
    int townNumber = -1, place = -1;
    for (std::size_t t = 0; t < game.Towns.size() && place < 0; ++t)
        for (std::size_t i = 0; i < game.Towns[t]->preset().locations.size(); ++i)
            if (game.Towns[t]->preset().locations[i].category == 4) {
                townNumber = int(t);
                place = int(i);
                break;
            }
    ASSERT_GE(place, 0);
    TownLocation& school = game.Towns[std::size_t(townNumber)]->locations[std::size_t(place)];
    const TownLocationPreset& preset = game.Towns[std::size_t(townNumber)]->preset().locations[std::size_t(place)];
    auto p = std::make_shared<Character>(plainSettings());
    p->name = "Varo Teshin";
    game.Caravans[0]->addPerson(p);
    game.Caravans[0]->money = 1e6;

    auto panel = std::make_shared<School>(&game);
    panel->setFacility(preset.studies, preset.price, &school, "", nullptr);
    panel->selectYourPerson(ListObject(p));
    // Calls the handlers of the pad and the box directly, in the order a player would trigger
    // them: two days chosen, then approved.
    panel->calculator->onDone(2);
    panel->ConfirmDialogue->onApprove();
    ASSERT_EQ(school.people->size(), 1u);

    GameData copy(nullptr, &host, 1);
    ASSERT_TRUE(copy.load(game.generateSave())) << copy.loadError;
    const TownLocation& again = copy.Towns[std::size_t(townNumber)]->locations[std::size_t(place)];
    ASSERT_TRUE(again.people && again.people->size() == 1u);
    // Loading builds new people, so the person is known by name and not by pointer. The times are
    // compared exactly, so the save must keep the doubles whole.
    EXPECT_EQ(again.people->front()->name, "Varo Teshin");
    EXPECT_EQ(again.people->front()->studyTime, 2 * day);
    EXPECT_EQ(again.people->front()->startedStudying, game.Time);
    panel->remove();
}

} // namespace
} // namespace q2::testing

namespace q2::testing {
namespace {

TEST(SchoolCourses, EveryShippedCourseTeachesAnExperienceField) {
    int courses = 0;
    for (const auto& [number, town] : Presets::shippedTowns())
        for (const TownLocationPreset& place : town.locations)
            for (const StudyEntry& s : place.studies) {
                EXPECT_NE(School::experienceName(s.experience), 0) << "town " << number << ": " << s.experience;
                ++courses;
            }
    // Without this the test would pass on empty tables, where the loops check nothing.
    EXPECT_GT(courses, 0);
}

} // namespace
} // namespace q2::testing
