/*
 * Shows the choices a player has on meeting a group and carries out the one clicked. The
 * constructor makes a button and a caption for each option key it knows and sizes the window
 * around them. A click hands its key to choose(), which opens a dialogue, switches the game's mode
 * or goes on to attackFunction(). That asks for confirmation unless relations are negative, in
 * which case the battle starts at once. The menu does not own the map it points to, and closing it
 * can release it, so what a battle needs is copied beforehand.
 */
#include "IsoEngine/map/CaravanEncounterMenu.h"

#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/YesNoDialogue.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/map/MapMode.h"
#include "platform/display/Stage.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

struct Option {
    const char* key;
    int caption; // text id
};

// The keys are matched by choose() as well, so a key changed here must change there and in the
// option lists.
constexpr Option optionTable[] = {
    {"go to battle", 633}, {"auto distribute ammo and go to battle", 635},
    {"attack", 636},       {"auto distribute ammo and attack", 637},
    {"trade", 638},        {"caravan menu", 1424},
    {"exit game", 1435},   {"cancel", 1266},
};

const Option* findOption(const std::string& key) {
    for (const Option& option : optionTable)
        if (key == option.key) return &option;
    return nullptr;
}

constexpr int tradeDialogue = 6;
// The limit itself still trades: a relation of -2 offers it, -2.5 does not.
constexpr double tradeFromRelation = -2;
constexpr double rowStep = 40, buttonX = 20, captionGap = 10, margin = 15;

} // namespace

std::vector<std::string> CaravanEncounterMenu::hostileOptions() {
    return {"go to battle", "auto distribute ammo and go to battle", "caravan menu", "exit game"};
}

std::vector<std::string> CaravanEncounterMenu::peacefulOptions(GameData& game, const Caravan& group) {
    std::vector<std::string> options;
    // A group without a faction reads relation 0, so it may always trade.
    if (game.getFactionRelations(0, group.faction()) >= tradeFromRelation) options.emplace_back("trade");
    for (const char* key : {"attack", "auto distribute ammo and attack", "caravan menu", "cancel"})
        options.emplace_back(key);
    return options;
}

CaravanEncounterMenu::CaravanEncounterMenu(MapMode& map, int titleNum, const std::vector<std::string>& options,
                                           std::shared_ptr<Caravan> group_,
                                           std::shared_ptr<const BattleSettings> settings_,
                                           std::shared_ptr<const std::vector<ObstaclePlacement>> obstacles_)
    : group(std::move(group_)), settings(std::move(settings_)), obstacles(std::move(obstacles_)), map_(&map) {
    if (group) group->distributeLiquidsContainers(true);

    BG = std::make_shared<rt::Shape>();
    BG->graphics.beginFill(0x000000, 0.5);
    BG->graphics.drawRect(0, 0, rt::stageWidth, rt::stageHeight);
    BG->graphics.endFill();
    addChild(BG);

    std::vector<std::shared_ptr<EngineText>> captions;
    for (const std::string& key : options) {
        const Option* option = findOption(key);
        // An unknown key is skipped before anything is added, which keeps shownOptions, buttons
        // and captions in step, so one index serves all three.
        if (!option) continue;
        // Once a trade was offered the group may carry the player's goods, so it can no
        // longer be rebuilt from the random stream.
        if (key == "trade" && group) group->randomPointer = MapMode::NaN;
        shownOptions.push_back(key);
        // The key is copied into the function because the options list belongs to the caller.
        buttons.push_back(std::make_shared<Button>(1, [this, key] { choose(key); }));
        captions.push_back(
            std::make_shared<EngineText>(rt::toUpper(Texts::fetch(option->caption)), 0xFFFFFF, 14, "left"));
    }

    const std::string groupName = group ? group->name : std::string();
    auto title = std::make_shared<EngineText>(
        rt::toUpper(Texts::replace(Texts::fetch(titleNum == peacefulTitle ? 640 : 639), "@groupname@", groupName)),
        0xFFFFFF, 20);
    auto headCount = std::make_shared<EngineText>(
        Texts::fetch(1425) + ": " + std::to_string(group ? group->People.size() : 0), 0xFFFFFF, 14);

    // The widest text decides. A caption gets 85 extra for its button, gaps and right margin, the
    // headings 40: a title of 200 and a caption of 230 give the larger of 240 and 315.
    double width = std::max(title->textWidth(), headCount->textWidth()) + 40;
    for (const auto& caption : captions) width = std::max(width, caption->textWidth() + 85);
    width = std::ceil(width);

    title->x = (width - title->textWidth()) / 2;
    title->y = margin;
    headCount->x = (width - headCount->textWidth()) / 2;
    headCount->y = title->y + title->textHeight() + 4;
    const double groove = headCount->y + headCount->textHeight() + 8;
    // The warning wraps inside the window, so the width must be final before it is made, and its
    // wrapped height then decides where the button rows begin.
    auto warning = std::make_shared<EngineText>(Texts::fetch(1426), 0xFFFFFF, 12, "center", margin, groove + 8,
                                                width - 2 * margin, MapMode::NaN, true, true);
    const double rowsTop = warning->y + warning->textHeight() + 14;

    // This height stands only for a menu without buttons; otherwise each row replaces it and the
    // last one counts. With rowsTop at 150, the third button sits at 150 + 2 * 40 = 230.
    double height = rowsTop + margin;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button& button = *buttons[i];
        button.x = buttonX;
        button.y = rowsTop + rowStep * double(i);
        EngineText& caption = *captions[i];
        caption.x = buttonX + button.width() + captionGap;
        caption.centreGlyphsOn(button.y + button.height() / 2);
        height = button.y + button.height() + margin;
    }
    height = std::ceil(height);

    D = std::make_shared<Dialogue>(width, height);
    D->x = std::round(MapMode::centreX - width / 2);
    D->y = std::round(MapMode::centreY - height / 2);
    D->drawHorizontalLine(groove);
    D->addToMask(title);
    D->addToMask(headCount);
    D->addToMask(warning);
    for (const auto& caption : captions) D->addToMask(caption);
    for (const auto& button : buttons) D->addChild(button);
    addChild(D);

    // One hidden dialogue serves every click on the exit option. Cancelling only hides it, so its
    // functions have to stay set for the next time. It is added last to cover the menu.
    confirmExitDialogue = std::make_shared<YesNoDialogue>(false);
    confirmExitDialogue->visible = false;
    confirmExitDialogue->dontRemoveFunctions = true;
    confirmExitDialogue->onApprove = [this] {
        if (map_->GD) map_->GD->exitGame();
    };
    confirmExitDialogue->onCancel = [this] { confirmExitDialogue->visible = false; };
    addChild(confirmExitDialogue);
}

// A button may be held elsewhere for longer than the menu, and its click function points back
// here, so the function is cleared.
CaravanEncounterMenu::~CaravanEncounterMenu() {
    for (const auto& button : buttons) button->clickFunction = {};
}

void CaravanEncounterMenu::choose(const std::string& key) {
    GameData* game = map_->GD;
    Caravan* player = game && !game->Caravans.empty() ? game->Caravans[0].get() : nullptr;
    if (key == "go to battle") {
        attackFunction(false);
    } else if (key == "auto distribute ammo and go to battle") {
        // Ammo is handed out before attackFunction(), so that the battle starts with it in place.
        // This also comes before any confirmation question, and cancelling that does not undo it.
        if (player) player->distributeAmmo();
        attackFunction(false);
    } else if (key == "attack") {
        attackFunction(true);
    } else if (key == "auto distribute ammo and attack") {
        if (player) player->distributeAmmo();
        attackFunction(true);
    } else if (key == "trade") {
        MapMode::DialogueArgs args;
        args.group = group;
        map_->openDialogue(tradeDialogue, {}, args);
    } else if (key == "caravan menu") {
        if (game) game->setMode(GameData::caravanMenuMode, 3);
    } else if (key == "exit game") {
        confirmExitDialogue->setText(rt::toUpper(Texts::fetch(5637, map_->leaderGender())));
        confirmExitDialogue->visible = true;
    } else if (key == "cancel") {
        // Closing can release this menu, so no member may be used after it.
        map_->closeDialogue();
    }
}

// A relation of 0 or more asks first, and youAttacked then plays no part. Below 0 the battle
// starts at once, and youAttacked picks which cost the relation takes: at -0.5, "attack" applies
// attackCost and "go to battle" applies goToBattleCost.
void CaravanEncounterMenu::attackFunction(bool youAttacked) {
    GameData* game = map_->GD;
    if (!game) return;
    const double faction = group ? group->faction() : MapMode::NaN;
    // No faction reads relation 0: nobody to offend, but the player is still asked.
    const double relation = std::isfinite(faction) ? game->getFactionRelations(0, faction) : 0;
    if (relation >= 0) {
        map_->openDialogue(MapMode::questionDialogue);
        auto box = map_->newestBox();
        if (!box) return;
        box->setText(rt::toUpper(Texts::fetch(1386)));
        box->altVar = group;
        box->dontRemoveFunctions = true;
        MapMode* map = map_;
        // The function holds copies and never the menu itself, since the menu may be gone by the
        // time the player answers or when the dialogues close.
        box->onApprove = [map, game, group = group, settings = settings, obstacles = obstacles] {
            const double f = group ? group->faction() : MapMode::NaN;
            // Relations change only for a group with a faction above 0, while the loss of fairness
            // on the next line applies to any group.
            if (std::isfinite(f) && f > 0) game->affectFactionRelations(friendlyAttackCost, f, 0);
            game->affectSpecificReputation(fairnessReputation, -1);
            game->setMode(GameData::battleMode, CaravanList{game->Caravans.at(0)}, CaravanList{group}, {}, settings,
                          obstacles);
            map->closeAllDialogues();
        };
        box->onCancel = [map] { map->closeDialogue(); };
        return;
    }
    // Only a finite faction can have given a negative relation, so there is a group with a faction
    // here.
    game->affectFactionRelations(youAttacked ? attackCost : goToBattleCost, faction, 0);
    startBattle();
}

void CaravanEncounterMenu::startBattle() {
    // Closing the menu releases it: keep what the battle needs first.
    GameData* game = map_->GD;
    // These shared pointers keep the group and the battle's set-up alive past the closing, and
    // game is a local for the same reason: after closeDialogue() no member is read.
    const auto met = group;
    const auto field = settings;
    const auto placements = obstacles;
    map_->closeDialogue();
    game->setMode(GameData::battleMode, CaravanList{game->Caravans.at(0)}, CaravanList{met}, {}, field, placements);
}

// Clearing the list leaves the destructor no buttons to visit. The null checks allow for parts
// that an earlier call has already let go.
void CaravanEncounterMenu::remove() {
    for (const auto& button : buttons) button->remove();
    buttons.clear();
    if (confirmExitDialogue) confirmExitDialogue->remove();
    confirmExitDialogue.reset();
    if (D) D->remove();
    D.reset();
    BG.reset();
    removeChildren();
}

} // namespace q2
