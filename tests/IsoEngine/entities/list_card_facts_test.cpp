/*
 * Checks the plain facts that a list object hands to its card, for people, item stacks, transport
 * units and an empty object. Each test builds objects with the fixture, sets the state that
 * matters, wraps them in a ListObject and compares the returned facts with a table of cases. The
 * facts carry the object's address as identity and a callable that yields the picture on request.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "list_cards_fixture.h"
#include "platform/display/Bitmap.h"

using namespace q2;
using namespace listfx;

namespace {

using Kind = ListCardFacts::Kind;
using ListCardFactsOf = ListStage;

TEST_F(ListCardFactsOf, APersonGivesCategoryHealthInjuriesAndStudy) {
    struct Case {
        int category;
        double share; // of maxHP
        bool eye, arm, leg;
        double studyTime, started;
    };
    // NAN stands for no study at all, whereas a start of 0 in the last case is a real time and
    // must come through as such. That case also covers a person with no health left.
    const Case cases[] = {
        {1, 1, false, false, false, NAN, NAN},
        {2, 0.35, true, false, true, NAN, NAN},
        {4, 0.7, false, true, false, 4000, 1000},
        {7, 0, false, false, false, 100, 0},
    };
    for (const Case& c : cases) {
        auto p = person(c.category);
        // Health is set as a part of this person's own maximum, so the facts must divide by the
        // same maximum to return the share: 0.35 * maxHP gives 0.35 again.
        p->_HP = p->maxHP() * c.share;
        p->eyeDamage = c.eye;
        p->armDamage = c.arm;
        p->legDamage = c.leg;
        p->studyTime = c.studyTime;
        p->startedStudying = c.started;
        const ListCardFacts f = ListObject(p).facts();
        EXPECT_EQ(f.kind, Kind::person);
        EXPECT_EQ(f.identity, p.get());
        EXPECT_EQ(f.category, c.category);
        EXPECT_NEAR(f.healthShare, c.share, 1e-9);
        EXPECT_EQ(f.eyeDamage, c.eye);
        EXPECT_EQ(f.armDamage, c.arm);
        EXPECT_EQ(f.legDamage, c.leg);
        // NAN is unequal even to itself, so the two sides are first compared on being NAN, and by
        // value only when a number is expected.
        EXPECT_EQ(std::isnan(f.studyTime), std::isnan(c.studyTime));
        if (!std::isnan(c.studyTime)) {
            EXPECT_EQ(f.studyTime, c.studyTime);
            EXPECT_EQ(f.startedStudying, c.started);
        }
        // The callable must be set before it is called on the next line.
        ASSERT_TRUE(f.picture);
        auto portrait = std::dynamic_pointer_cast<rt::Bitmap>(f.picture());
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->bitmapData->width(), 250);
    }
}

TEST_F(ListCardFactsOf, AStackGivesItsRowFlagsAndAmounts) {
    struct Case {
        int type;
        double amount, inUse;
        int category;
        bool food, liquid, firstAid;
    };
    const Case cases[] = {
        {waterType, 12.5, 2, 1, false, true, false},  {jerkyType, 3, 0, 1, true, false, false},
        {bandageType, 5, 1, 1, false, false, true},   {rifleType, 1, 1, 2, false, false, false},
        {roundsType, 250, 0, 3, false, false, false},
    };
    for (const Case& c : cases) {
        auto s = stack(c.type, c.amount, c.inUse);
        const ListCardFacts f = ListObject(s).facts();
        EXPECT_EQ(f.kind, Kind::item) << c.type;
        EXPECT_EQ(f.identity, s.get());
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.category, c.category) << c.type;
        EXPECT_EQ(f.food, c.food) << c.type;
        EXPECT_EQ(f.liquid, c.liquid) << c.type;
        EXPECT_EQ(f.firstAidKit, c.firstAid) << c.type;
        // The facts are to carry the amount as the stack reads it, so the expected value comes
        // from the stack and not from the raw number in the table.
        EXPECT_EQ(f.amount, s->amount());
        EXPECT_EQ(f.inUse, c.inUse);
        ASSERT_TRUE(f.picture);
        EXPECT_NE(f.picture(), nullptr);
    }
}

TEST_F(ListCardFactsOf, AUnitGivesSexAndHitch) {
    auto bull = unit(1), cow = unit(1), cart = unit(2), looseCart = unit(2), car = unit(3);
    bull->gender = 1;
    cow->gender = 2;
    // A hitch is recorded at both ends, and each end must report it by itself: the bull through
    // its cart, the cart through what it is attached to. These are raw pointers, kept valid by the
    // shared pointers above.
    bull->cart = cart.get();
    cart->attachedTo = bull.get();
    struct Case {
        std::shared_ptr<TransportUnit> unit;
        int category;
        bool male, hitched;
    };
    const Case cases[] = {
        {bull, 1, true, true},        {cow, 1, false, false}, {cart, 2, false, true},
        {looseCart, 2, false, false}, {car, 3, false, false},
    };
    for (const Case& c : cases) {
        const ListCardFacts f = ListObject(c.unit).facts();
        EXPECT_EQ(f.kind, Kind::transport);
        EXPECT_EQ(f.category, c.category);
        // Only the gender value 1 counts as male here; the cow with 2 and the units whose gender
        // was not set give false.
        EXPECT_EQ(f.male, c.male) << c.category;
        EXPECT_EQ(f.hitched, c.hitched) << c.category;
        ASSERT_TRUE(f.picture);
        EXPECT_NE(f.picture(), nullptr);
    }
    // An object that wraps nothing still answers, with a kind of its own.
    EXPECT_EQ(ListObject().facts().kind, Kind::none);
}

} // namespace
