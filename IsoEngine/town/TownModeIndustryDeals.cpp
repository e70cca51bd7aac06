/*
 * Carries out the player's dealings with a town's works, storage room and deposited money. A works
 * deal starts from a card, checks what is possible, asks for an amount on the shared calculator
 * pad where one is needed, and changes the game only once the shared dialogue is approved. Until
 * then the works waits in buyingIndustry, startingIndustry or changingIndustry, which the approval
 * empties. Buying storage room goes through pad and dialogue too, while paying money in or out
 * needs only the pad, and trading with the storage goes to the trade window. Applied deals end in
 * dealDone, which refreshes the page.
 */
#include "IsoEngine/town/TownMode.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Calculator.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/MathFunctions.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/economy/Industry.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/TradeWindow.h"
#include "platform/media/Sound.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

// Text numbers. The placeholder names between @ signs in the calls below have to match those in
// the fetched texts exactly, since industryText leaves a text unchanged where it finds no match.
constexpr int buyQuestion = 1315, startQuestion = 4174;
constexpr int expandInfo = 1330, expandSide = 1331, expandQuestion = 1332;
constexpr int downsizeInfo = 1326, downsizeSide = 1325, downsizeQuestion = 1327, downsizeRefusal = 3398;
constexpr int sellRefusal = 4283, sellQuestion = 1329;
constexpr int storageName = 1355, storageDeal = 4170, storageQuestion = 1333;
constexpr int payInInfo = 1321, takeOutInfo = 1322;
constexpr int weightUnit = 12;
// Founding works in these towns opens a place on their map.
constexpr int oasisTown = 20, oasisPlace = 0, quarryTown = 17, quarryPlace = 1;
// At scale 0.09 the 620 by 360 sheet comes out 55.8 by 32.4.
constexpr double silhouetteWidth = 620, silhouetteHeight = 360, silhouetteScale = 0.09;

std::string euros(double v) { return MathFunctions::NumberFormat(v, 0) + " €"; }
std::string plain(double v) { return rt::numberToString(v); }
std::string kilograms(double v) { return MathFunctions::NumberFormat(v, 1, true) + " " + Texts::fetch(weightUnit); }

} // namespace

// Fetches a text and fills its placeholders in the order given. With gendered set, the variant for
// gender 0 is fetched.
std::string TownMode::industryText(int id, const std::vector<std::pair<std::string, std::string>>& values,
                                   bool gendered) {
    // Gender 0: the leader's.
    std::string text = gendered ? Texts::fetch(id, 0) : Texts::fetch(id);
    // Only the first occurrence of each placeholder is replaced, so a text that repeats one needs
    // it listed twice in values.
    for (const auto& [placeholder, value] : values) {
        const std::size_t at = text.find(placeholder);
        if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    }
    // Upper-casing has to come last: done earlier, it would turn "@money@" into "@MONEY@" and the
    // search would miss it. It also means that inserted names and units come out in capitals.
    return rt::toUpper(text);
}

// One calculator serves every deal here, so each opening replaces the bounds, the info text and
// both callbacks of the one before. The side function may be null, as it is for paying money in
// and out; done receives the entered amount.
void TownMode::openIndustriesPad(double max, int info, std::function<std::string(double)> side,
                                 std::function<void(double)> done) {
    Calculator& pad = *calculator;
    pad.min = 0;
    pad.max = max;
    // The side function is moved into the closure because the pad goes on calling it after this
    // method has returned.
    pad.onUpdate = [this, side = std::move(side)] {
        Calculator& c = *calculator;
        if (!c.rightSideText) return;
        // The side text is blank at zero, above the maximum and when there is no side function, so
        // no price is quoted for an amount outside the bounds.
        c.rightSideText->setText(side && c.value > 0 && c.value <= c.max ? side(c.value) : "");
    };
    pad.visible = true;
    pad.setValue(0);
    pad.info->setText(screenParts::upper(info));
    pad.onDone = std::move(done);
}

// Callers put their changes to money and works inside approve, so asking the question alone alters
// neither. Text and callback belong to the latest call, as the dialogue is shared.
void TownMode::confirmDeal(const std::string& text, std::function<void()> approve) {
    confirmDialogue->setText(text);
    confirmDialogue->onApprove = std::move(approve);
    confirmDialogue->visible = true;
}

// Common last step of the deals that change money, works or room; a new kind of deal should end
// here as well, or the page keeps showing the old state.
void TownMode::dealDone() { updateIndustries(); }

void TownMode::buyIndustry(int card) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    if (!place || card < 0 || std::size_t(card) >= place->industries.size()) return;
    // Kept by pointer and not by card number, so the approval looks up this very works even if the
    // order of the list has changed meanwhile.
    buyingIndustry = place->industries[std::size_t(card)];
    confirmDeal(industryText(buyQuestion, {{"@industry@", buyingIndustry->name()}}), [this] {
        Town* place = townObject();
        const std::shared_ptr<Industry> x = std::exchange(buyingIndustry, nullptr);
        const auto it = place && x ? std::find(place->industries.begin(), place->industries.end(), x)
                                   : std::vector<std::shared_ptr<Industry>>::iterator{};
        if (!x || it == place->industries.end()) return;
        // The works change hands as they are: the town's treasury and workforce stay as they were.
        const double price = x->price();
        // The local x shares ownership, so the works survives leaving one list before it enters
        // the other.
        place->industries.erase(it);
        place->playersIndustries.push_back(x);
        GD->Caravans[0]->money -= price;
        // Storage room comes with the workers: a works of 8 employees at 25 each adds 200 to the
        // player's space. Selling takes the same product away again.
        place->playersStorageSpace += x->storagePerUnit() * x->employees;
        dealDone();
    });
}

// Founds a works from the page's list of new ones. Unlike a purchase, the cost is the price times
// startIndustryMultiplier, goes into the town's money and takes one person from its unemployed.
void TownMode::startIndustry(int card) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    if (card < 0 || std::size_t(card) >= newIndustryItems.size()) return;
    startingIndustry = newIndustryItems[std::size_t(card)].industry;
    if (!startingIndustry) return;
    confirmDeal(industryText(startQuestion, {{"@industry@", startingIndustry->name()}}), [this] {
        Town* place = townObject();
        const std::shared_ptr<Industry> x = std::exchange(startingIndustry, nullptr);
        if (!place || !x) return;
        const double cost = x->price() * GameData::startIndustryMultiplier;
        GD->Caravans[0]->money -= cost;
        place->money += cost;
        place->playersIndustries.push_back(x);
        place->unemployed -= 1;
        place->playersStorageSpace += x->storagePerUnit() * x->employees;
        // The bounds check lets a town with a shorter location list pass without effect. Capturing
        // by reference is fine here, as the lambda is used only within this approval.
        auto reveal = [&](std::size_t index) {
            if (index < place->locations.size()) place->locations[index].visible = true;
        };
        if (town == oasisTown) reveal(oasisPlace);
        if (town == quarryTown) reveal(quarryPlace);
        dealDone();
    });
}

// Hires workers for an owned works. The pad asks for the number and the dialogue for consent, with
// changingIndustry carrying the works through both steps.
void TownMode::expandIndustry(int card) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    if (!place || card < 0 || std::size_t(card) >= place->playersIndustries.size()) return;
    changingIndustry = place->playersIndustries[std::size_t(card)];
    const Industry& x = *changingIndustry;
    const double perUnit = x.pricePerUnit();
    // The smallest limit wins. With 12 unemployed, money for 9.7 workers and a natural resource of
    // maxSize 40 that employs 35, the limits are 12, 9.7 and 5, so the pad stops at 5.
    double max = std::min(place->unemployed, GD->Caravans[0]->money / perUnit);
    if (x.naturalResource()) max = std::min(max, x.maxSize - x.employees);
    // Whole workers only: a fraction of the idle or of the money must not let MAX hire a part of one.
    max = std::max(0.0, std::floor(max));
    openIndustriesPad(
        max, expandInfo,
        [perUnit](double v) {
            return industryText(expandSide, {{"@money@", euros(perUnit * v)}});
        },
        [this, perUnit](double n) {
            // Confirming zero ends the deal here without a question.
            if (n <= 0 || !changingIndustry) return;
            confirmDeal(industryText(expandQuestion, {{"@industryname@", changingIndustry->name()},
                                                      {"@number@", plain(n)},
                                                      {"@price@", euros(perUnit * n)}}),
                        [this, n] {
                            Town* place = townObject();
                            // The exchange clears the member while the local pointer keeps the
                            // works, so a repeated approval finds null and cannot charge twice.
                            const std::shared_ptr<Industry> x = std::exchange(changingIndustry, nullptr);
                            if (!place || !x) return;
                            const double cost = x->pricePerUnit() * n;
                            x->employees += n;
                            place->unemployed -= n;
                            GD->Caravans[0]->money -= cost;
                            place->money += cost;
                            place->playersStorageSpace += x->storagePerUnit() * n;
                            dealDone();
                        });
        });
}

// Dismisses workers from an owned works, up to all of them. Fewer workers mean less storage room,
// so the amount is checked against the goods stored before the question is asked.
void TownMode::downsizeIndustry(int card) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    if (!place || card < 0 || std::size_t(card) >= place->playersIndustries.size()) return;
    changingIndustry = place->playersIndustries[std::size_t(card)];
    const double perUnit = changingIndustry->pricePerUnit();
    openIndustriesPad(
        std::max(0.0, std::floor(changingIndustry->employees)), downsizeInfo,
        [perUnit](double v) {
            return industryText(downsizeSide, {{"@money@", euros(perUnit * v * GameData::downsizeIndustriesRate)}});
        },
        [this](double n) {
            Town* place = townObject();
            if (n <= 0 || !place || !changingIndustry) return;
            const Industry& x = *changingIndustry;
            const double perWorker = x.storagePerUnit();
            // Room not taken up by goods; only this much can be given back.
            const double free = place->playersStorageSpace - place->occupiedPlayersStorageSpace();
            const double left = free - perWorker * n;
            // Works that bring no storage take none away when cut.
            if (perWorker > 0 && left < 0) {
                // With 120 free, 50 per worker and 3 workers to go, left is -30: the message names
                // 30 as the missing weight, 30 as the room to add, and floor(120 / 50) = 2 as the
                // workers that can go. The test for perWorker above zero also keeps this division
                // valid.
                showMessage(industryText(downsizeRefusal, {{"@number@", plain(n)},
                                                           {"@weight@", kilograms(-left)},
                                                           {"@expand@", plain(std::ceil(-left))},
                                                           {"@downsize@", plain(std::floor(free / perWorker))}}));
                return;
            }
            confirmDeal(industryText(downsizeQuestion, {{"@industryname@", x.name()}, {"@number@", plain(n)}}),
                        [this, n] { doDownsize(n); });
        });
}

// Applies an approved downsizing. The storage check has already been made by downsizeIndustry, the
// caller, and is not repeated here.
void TownMode::doDownsize(double workers) {
    Town* place = townObject();
    const std::shared_ptr<Industry> x = std::exchange(changingIndustry, nullptr);
    if (!place || !x) return;
    x->employees -= workers;
    place->unemployed += workers;
    // Paid in full even when it empties the treasury.
    const double refund = x->pricePerUnit() * workers * GameData::downsizeIndustriesRate;
    GD->Caravans[0]->money += refund;
    // A refund of 500 from a treasury of 300 gives the caravan 500 and leaves the town at 0, not
    // at -200.
    place->money = std::max(0.0, place->money - refund);
    // A works without workers leaves the player's list and is not put back among the town's. The
    // local x keeps it alive for the storage line that follows.
    if (x->employees <= 0) std::erase(place->playersIndustries, x);
    place->playersStorageSpace -= x->storagePerUnit() * workers;
    dealDone();
}

// Sells an owned works back to the town, refused when the goods stored would no longer fit without
// the room it provides.
void TownMode::sellIndustry(int card) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    if (!place || card < 0 || std::size_t(card) >= place->playersIndustries.size()) return;
    changingIndustry = place->playersIndustries[std::size_t(card)];
    const Industry& x = *changingIndustry;
    // For example, 1000 of space less 10 workers at 30 each, with 850 occupied, gives -150: the
    // sale is refused and the message asks for 150 more.
    const double left =
        place->playersStorageSpace - x.storagePerUnit() * x.employees - place->occupiedPlayersStorageSpace();
    if (left < 0) {
        showMessage(
            industryText(sellRefusal, {{"@weight@", kilograms(-left)}, {"@expand@", plain(std::ceil(-left))}}, true));
        // No approval will follow to empty the member, so the refusal does it.
        changingIndustry.reset();
        return;
    }
    confirmDeal(industryText(
                    sellQuestion,
                    {{"@industryname@", x.name()}, {"@money@", euros(x.price() * GameData::sellIndustriesRate)}}, true),
                [this] {
                    Town* place = townObject();
                    const std::shared_ptr<Industry> x = std::exchange(changingIndustry, nullptr);
                    if (!place || !x) return;
                    const double pay = x->price() * GameData::sellIndustriesRate;
                    place->money = std::max(0.0, place->money - pay);
                    GD->Caravans[0]->money += pay;
                    // The works keeps its employees and returns to the list buyIndustry draws
                    // from, so it can be bought again; the unemployed do not change.
                    place->industries.push_back(x);
                    std::erase(place->playersIndustries, x);
                    place->playersStorageSpace -= x->storagePerUnit() * x->employees;
                    dealDone();
                });
}

rt::DisplayObjectPtr TownMode::storageSymbol() const {
    // The town's outline in white: a plain sheet seen through the picture's alpha.
    auto symbol = std::make_shared<rt::Container>();
    auto sheet = symbol->make<rt::Container>();
    sheet->blendMode = rt::BlendMode::Layer;
    sheet->graphics.beginFill(0xFFFFFF);
    sheet->graphics.drawRect(0, 0, silhouetteWidth, silhouetteHeight);
    sheet->graphics.endFill();
    auto picture = std::make_shared<ImportedBitmap>("town" + std::to_string(town) + ".png");
    picture->blendMode = rt::BlendMode::Alpha;
    sheet->addChild(picture);
    sheet->scaleX = sheet->scaleY = silhouetteScale;
    // Shifts by half the scaled size, -27.9 and -16.2, so that the symbol is centred on its own
    // origin.
    sheet->x = -silhouetteWidth * silhouetteScale / 2;
    sheet->y = -silhouetteHeight * silhouetteScale / 2;
    return symbol;
}

// Handles the page's four buttons by index: 0 trades with the storage, 1 buys room, 2 pays money
// in and 3 takes it out. Other numbers do nothing after the click sound.
void TownMode::pressPlayersIndustriesButton(int index) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    if (!place || !GD || GD->Caravans.empty()) return;
    Caravan& caravan = *GD->Caravans[0];
    switch (index) {
    case 0:
        if (!tradeWindow) return;
        tradeWindow->setPartner(TradePartner(&place->playersStorage), storageSymbol(), nullptr, std::nullopt, true,
                                std::vector<std::string>{"animals", "slaves"},
                                industryText(storageName, {{"@town@", place->name()}}), place->playersStorageSpace,
                                false, screenParts::upper(storageDeal));
        tradeWindow->visible = true;
        return;
    case 1: {
        const double price = place->storagePrice();
        // A town that asks nothing for room would leave the pad without a bound.
        if (!(price > 0)) return;
        // Whole units only: 500 of money at a price of 0.6 gives 833.3, so the pad allows 833.
        // When not even one unit is affordable, the pad stays closed.
        const double max = std::floor(caravan.money / price);
        if (max <= 0) return;
        openIndustriesPad(
            max, expandInfo,
            [price](double v) {
                return industryText(expandSide, {{"@money@", euros(price * v)}});
            },
            [this, price](double kg) {
                Town* place = townObject();
                if (kg <= 0 || !place) return;
                const std::string capacity =
                    MathFunctions::NumberFormat(place->playersStorageSpace + kg, 0) + " " + Texts::fetch(weightUnit);
                confirmDeal(industryText(storageQuestion, {{"@capacity@", capacity}}), [this, price, kg] {
                    Town* place = townObject();
                    if (!place) return;
                    GD->Caravans[0]->money -= price * kg;
                    place->money += price * kg;
                    // Bought room is added to the same total as the room from works, so it also
                    // counts when a sale or downsizing is checked.
                    place->playersStorageSpace += kg;
                    dealDone();
                });
            });
        return;
    }
    case 2:
        // Money moves between caravan and playersMoney, apart from the town's own money, and
        // confirming the pad is enough. An amount of zero changes nothing.
        openIndustriesPad(caravan.money, payInInfo, nullptr, [this](double v) {
            Town* place = townObject();
            if (!place) return;
            GD->Caravans[0]->money -= v;
            place->playersMoney += v;
            dealDone();
        });
        return;
    case 3:
        if (!(place->playersMoney > 0)) return;
        openIndustriesPad(place->playersMoney, takeOutInfo, nullptr, [this](double v) {
            Town* place = townObject();
            if (!place) return;
            place->playersMoney -= v;
            GD->Caravans[0]->money += v;
            dealDone();
        });
        return;
    default: return;
    }
}

} // namespace q2
