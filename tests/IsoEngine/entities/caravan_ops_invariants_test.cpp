/*
 * Builds 150 random but repeatable caravans, runs the routines that share out weapons, ammunition,
 * armour and seats, and checks after each stage that the records still agree. No particular
 * distribution is expected, only rules that must hold for whatever was drawn. One caravan goes
 * through all stages of its seed, so later steps start from what earlier ones left behind.
 */
#include <map>
#include <random>
#include <set>

#include "caravan_ops_fixture.h"

namespace q2::testing {
namespace {

// Weapons, rounds, grenades, attachments, batteries and armour of the shipped catalogue.
constexpr int stockTypes[] = {21, 22, 24, 2, 3, 4, 28, 29, 30, 32, 47, 216, 220, 219, 153, 92};

class CaravanInvariants : public CaravanOpsTest {
protected:
    std::mt19937 draw;
    // Both ends are included: pick(2, 9) is 2 plus a remainder from 0 to 7. Changing the number or
    // order of draws changes the caravan behind each seed.
    int pick(int from, int to) { return from + int(draw() % unsigned(to - from + 1)); }

    void build(unsigned seed) {
        draw.seed(seed);
        // Run again for each seed to get a fresh caravan; without it people and cargo of earlier
        // seeds would pile up.
        SetUp();
        game.transportAsPassengers = pick(0, 1) == 1;
        game.distributeBatteries = pick(0, 3) != 0;
        for (int i = pick(1, 6); i > 0; --i) {
            CharacterSettings s = plainSettings();
            s.agility = pick(2, 9);
            s.physical = pick(3, 9);
            addPerson(pick(1, 5), s);
        }
        for (int i = pick(0, 6); i > 0; --i) addUnit(pick(1, 15));
        // The bound 15 is the last index of stockTypes and must follow its length. The same type
        // may be drawn more than once.
        for (int i = pick(2, 10); i > 0; --i) caravan->addCargo(stockTypes[pick(0, 15)], pick(1, 40));
    }

    void expectSound(const std::string& when) {
        SCOPED_TRACE(when);
        std::map<int, double> carried;
        for (const auto& p : caravan->People)
            for (const auto& e : p->equipment) carried[e->type] += e->_amount;
        for (const auto& stack : caravan->Cargo) {
            // A type that nobody carries reads as 0 from the map, so a stack left marked as used
            // is caught as well.
            EXPECT_EQ(stack->inUse, carried[stack->type]) << "item " << stack->type;
            EXPECT_LE(stack->inUse, stack->amount()) << "item " << stack->type;
        }
        std::set<const void*> seated;
        for (const auto& u : caravan->Transport)
            for (const Rider& r : u->Passengers) {
                EXPECT_EQ(r.passengerIn(), u.get());
                EXPECT_TRUE(seated.insert(r.person ? static_cast<const void*>(r.person) : r.unit).second)
                    << "a rider sits in two units";
            }
        // Checks the link from the rider's side: whoever points to a carrier must be in its list
        // exactly once. A null pointer means not seated.
        auto listedOnce = [&](const Rider& r) {
            const TransportUnit* in = r.passengerIn();
            if (!in) return true;
            return std::count(in->Passengers.begin(), in->Passengers.end(), r) == 1;
        };
        for (const auto& p : caravan->People) EXPECT_TRUE(listedOnce(p.get()));
        for (const auto& u : caravan->Transport) EXPECT_TRUE(listedOnce(u.get()));
        // Drivers are checked last: seating them may not break the rules above either.
        const bool served = caravan->distributeDrivers();
        // Seating drivers changes the caravan, so the next stage starts with them in place.
        EXPECT_EQ(served, !caravan->hasVehiclesWithoutDrivers());
    }
};

TEST_F(CaravanInvariants, SharingOutAndTransportKeepTheBooksStraight) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        build(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        caravan->distributeWeapons();
        caravan->distributeAmmo();
        caravan->distributeArmor();
        caravan->distributeTransport();
        caravan->distributePassengers();
        expectSound("after sharing out");

        caravan->distributeWeapons(); // again, from what people now carry
        caravan->distributeAmmo();
        expectSound("after sharing out again");

        // The removed unit may be carrying riders or be carried itself, so links on both sides
        // have to be undone.
        if (!caravan->Transport.empty())
            caravan->removeTransport(caravan->Transport[std::size_t(pick(0, int(caravan->Transport.size()) - 1))]);
        caravan->addTransport(pick(1, 15));
        caravan->distributeTransport(false);
        caravan->distributePassengers(pick(0, 1) == 1);
        expectSound("after changing the transport");
        caravan->removeAllPassengers();
        expectSound("after unseating");
    }
}

} // namespace
} // namespace q2::testing
