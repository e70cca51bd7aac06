/*
 * Plays long random sequences of barter moves and checks after each that no goods appear or vanish
 * and that money moves only when a deal closes. It runs against a town's market, a shop and a met
 * caravan in turn, using a town built from the shipped tables. Each step takes goods, returns them
 * or tries to close the deal, answers whatever pad or box opens, and compares the sums with those
 * of the step before.
 */
#include <cmath>
#include <map>
#include <random>

#include "Data/Presets.h"
#include "Interface/Button.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/ListCardFacts.h"
#include "barter_fixture.h"

namespace q2::testing {
namespace {

// Goods of the shipped catalogue, none of them liquids.
constexpr int firstGoods = 78, kinds = 8;

// The number of each value also feeds the random seed and the trace, so reordering them changes
// the sequences played.
enum class Partner { market, shop, caravan };

class BarterConservation : public BarterTest {
protected:
    std::shared_ptr<Town> real;

    void startWith(Partner p) {
        real = std::make_shared<Town>(1, &game, Presets::tables().Towns().at(1), false);
        real->money = 5000;
        real->tax = 0.1;
        // The first location is used for every kind of partner, so one is added when the table
        // gives the town none.
        if (real->locations.empty()) real->locations.emplace_back();
        real->locations[0].money = 300;
        game.Towns = {real};
        you->money = 100000;
        you->Cargo.clear();
        met->Cargo.clear();
        met->money = 800;
        for (int i = 0; i < kinds; ++i) {
            you->Cargo.push_back(std::make_shared<Item>(firstGoods + i, 6));
            partnerStock(p).push_back(std::make_shared<Item>(firstGoods + i, 8));
        }
        if (p == Partner::caravan) open(TradePartner(met));
        else open(TradePartner(real), &real->locations[0], p == Partner::market ? 1 : 3);
    }
    // Returns the live list by reference, since startWith fills the partner's stock through it.
    std::vector<std::shared_ptr<Item>>& partnerStock(Partner p) {
        if (p == Partner::caravan) return met->Cargo;
        return p == Partner::market ? real->stock : real->locations[0].stock;
    }
    // Adds up all stacks of a type over both owners. Goods lying on the table still count with
    // their owner, as the test compares these sums after plain moves too.
    std::map<int, double> goods(Partner p) {
        std::map<int, double> sum;
        for (const auto& s : you->Cargo) sum[s->type] += s->_amount;
        for (const auto& s : partnerStock(p)) sum[s->type] += s->_amount;
        return sum;
    }
    // Money the two sides hold; the town's tax on a shop's takings comes on top.
    double money(Partner p) const {
        if (p == Partner::caravan) return you->money + met->money;
        return you->money + (p == Partner::market ? real->money : real->locations[0].money);
    }
    void answerPad(std::mt19937& rng) {
        Calculator& pad = *window->calculator;
        if (!pad.visible) return;
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        double v = pad.min + u * (std::min(pad.max, 1000.0) - pad.min);
        // Cuts the drawn value to the steps the pad allows: between 0.1 and 3.3 a draw of 0.52
        // gives 1.764 and so 1.7. The cut can fall below the minimum, which is why the larger of
        // the two is entered.
        v = pad.afterComa == 0 ? std::floor(v) : std::floor(v * 10) / 10;
        padOk(std::max(v, pad.min));
        // Closed by hand in case the value was not taken, so that no open pad reaches the next
        // step.
        pad.close();
    }
    // A deal can ask twice, about the overload and about the partner's cash, so up to two
    // approvals are given. A refusal is only hidden, and its goods stay on the table.
    void answerBoxes() {
        for (int i = 0; i < 2 && window->ConfirmDialogue->visible; ++i)
            clickOn(*window->ConfirmDialogue->approveButton);
        window->MessageDialogue->visible = false;
    }
};

TEST_F(BarterConservation, RandomTradesKeepEveryGoodAndMoveMoneyOnlyBySettlement) {
    for (Partner p : {Partner::market, Partner::shop, Partner::caravan}) {
        SCOPED_TRACE(int(p));
        startWith(p);
        runner.step();
        std::mt19937 rng(11 + int(p));
        std::map<int, double> held = goods(p);
        int deals = 0;
        for (int step = 0; step < 80; ++step) {
            // Values 0 and 1 take from that side's offer, 2 and 3 return from side 0 or 1, and 4
            // tries to close the deal.
            const int op = int(rng() % 5);
            const double before = money(p), yours = you->money, townBefore = real->money;
            if (op < 2) {
                const List::Objects& offer = window->partners[std::size_t(op)].array;
                if (offer.empty()) continue;
                window->takeItem(op, offer[rng() % offer.size()]);
                answerPad(rng);
            } else if (op < 4) {
                const auto& items = window->partners[std::size_t(op - 2)].items;
                if (items.empty()) continue;
                window->clickBarterItem(items[rng() % items.size()].pic.get());
                answerPad(rng);
            } else {
                window->doBarter();
                answerBoxes();
                ++deals;
            }
            const std::map<int, double> now = goods(p);
            for (const auto& [type, amount] : held) {
                const double left = now.count(type) ? now.at(type) : 0;
                // Removal drops what is left of a stack under 0.05, at most once an owner.
                EXPECT_LE(left, amount + 1e-9) << "type " << type << " step " << step;
                EXPECT_GE(left, amount - 0.1) << "type " << type << " step " << step;
            }
            // Comparing with the previous step keeps the allowance at 0.1 a step, so a larger loss
            // cannot hide in the sum of a long run.
            held = now;
            if (op < 4) {
                EXPECT_EQ(you->money, yours) << "step " << step;
                EXPECT_EQ(money(p), before) << "step " << step;
            } else {
                EXPECT_NEAR(money(p), before, 1e-6) << "step " << step;
                if (p == Partner::shop) {
                    // The tax is a tenth of what the player paid or received, hence the absolute
                    // value; a refused deal moves nothing and gives 0 on both sides.
                    EXPECT_NEAR(real->money - townBefore, std::fabs(you->money - yours) * 0.1, 1e-6);
                }
            }
        }
        EXPECT_GT(deals, 5);
        window->clearAll();
    }
}

} // namespace
} // namespace q2::testing
