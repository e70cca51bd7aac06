// Setting up a large battle: the battle screen on a 100 x 100 field with random obstacles,
// two caravans of 40 people and 30 units each, armed from their cargo. The set-up runs once,
// inside the frame that switches to the battle.
// The logic frame: the field's handler unrendered with 40 people, one walking, five bleeding.
// Path search: the slower of corner to corner and a walled-in goal on that field size with
// 200 obstacles.
// Hit chance: one ranged calculateHitChance on the hut field (70 x 70, the hut and its
// scenery), the median over 1000 rifleman and target pairs 5 to 40 squares apart.
// Explosion frame: the frame of a detonation among 40 people with ten in the blast, unrendered:
// the 65 rays and the damage pass.
// Shown frame (880 x 495 and 1920 x 1080): a running frame of the battle screen with its
// render on the hut field, 40 people, one walking, three burning in a flamethrower's flames,
// blood on the ground.

// AI: a 2 x 20 battle on the hut field with both sides under the AI (rifles, shotguns,
// rockets and grenades from the cargo), real clock: the longest scoring slice of a frame,
// and the slowest whole AI turn (the frame that planned it plus every slice it took).
#include "BenchTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "Data/BattleScenery.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/BattleInterface.h"
#include "IsoEngine/battle/BattleMode.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Random.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

namespace {

using namespace q2;

std::shared_ptr<Caravan> band(GameData& game, double x, double y, int people = 40, int category = 0) {
    auto c = std::make_shared<Caravan>(1, nullptr, &game);
    c->x = x;
    c->y = y;
    for (int i = 0; i < people; ++i) {
        CharacterSettings s;
        s.category = category ? category : 1 + i % 2;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        c->addPerson(p);
    }
    for (int i = 0; i < 30; ++i) c->addTransport(1 + i % 12);
    for (int t = 2; t <= 61; ++t) c->addCargo(t, 20, false, true);
    c->distributeWeapons();
    c->distributeAmmo();
    c->distributeArmor();
    c->distributeTransport();
    return c;
}

// A battle of 20 a side on a 100 x 100 field, past its start-up and its first turn, sound off.
std::shared_ptr<BattleMode> runningBattle(GameData& game, rt::Stage& stage) {
    auto player = band(game, 1000, 1000, 20), enemy = band(game, 1000, 800, 20);
    game.Caravans = {player, enemy};
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 100;
    GameData::soundFXOn = false;
    auto battle = std::make_shared<BattleMode>(&game, BattleMode::CaravanList{player}, BattleMode::CaravanList{enemy},
                                               BattleMode::CaravanList{}, settings, nullptr);
    stage.addChild(battle);
    BattleField& field = *battle->BF;
    field.onWin = field.onLose = field.onAllPanicked = [] {}; // the outcome is not measured
    for (int i = 0; i < 60 && (field.preRendering || field.nowActing < 0); ++i) field.EF();
    return battle;
}

// Whenever the actor stands, it walks a few squares, as an order would start it.
void keepActorWalking(BattleField& field, int& walks) {
    Character* actor = field.actor();
    if (!actor || field.phase == 2) return;
    actor->controlled = true;
    actor->AP = actor->maxAP();
    field.phase = 1;
    const int sx = int(actor->squareX), sy = int(actor->squareY);
    if (const auto goal = field.findFreeSpot(sx + (walks++ % 2 ? 6 : -6), sy)) {
        field.Path = field.convertAStoPath(field.ASMap->findPath(sx, sy, int(goal->x), int(goal->y)));
        field.beginWalk();
    }
}

// One running frame of the field's handler, unrendered: 40 people, 20 a side, the actor
// walking and five people bleeding; the median frame of a few turns.
double battleLogicFrameMs(GameData& game) {
    rt::Stage stage;
    auto battle = runningBattle(game, stage);
    BattleField& field = *battle->BF;
    for (std::size_t i = 0; i < 5 && i * 7 < field.Characters.size(); ++i) field.Characters[i * 7]->bleeding = 3;
    std::vector<double> samples;
    int walks = 0;
    for (int frame = 0; frame < 240 && !field.gameEnded; ++frame) {
        keepActorWalking(field, walks);
        const bench::Clock::time_point start = bench::Clock::now();
        field.EF();
        samples.push_back(bench::msSince(start));
    }
    battle->remove();
    return samples.empty() ? 0 : bench::median(samples);
}

// Path search
double pathSearchMaxMs() {
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
    const auto& types = BattleField::randomObstacles;
    auto draw = [](int n) { return int(rt::Random::real() * n); };
    for (int i = 0; i < 200; ++i)
        layout->push_back({types[std::size_t(draw(int(types.size())))], double(2 + draw(96)), double(2 + draw(96))});
    BattleField field(640, 445, 100, 100, layout);
    AStarMap& map = *field.ASMap;
    // A goal shut in on all four sides, as a person ringed by others is: the whole field is searched.
    for (auto [x, y] : {std::pair{50, 49}, {51, 50}, {50, 51}, {49, 50}}) map.setCell(x, y, 1);
    map.setCell(0, 0, 0);
    map.setCell(99, 99, 0);
    map.setCell(50, 50, 0);
    std::size_t steps = 0;
    const double corner = bench::medianMs(15, [&] {
        const auto path = map.findPath(0, 0, 99, 99);
        steps += path ? path->size() : 0;
    });
    const double shut = bench::medianMs(15, [&] { steps += map.findPath(0, 0, 50, 50) ? 1 : 0; });
    if (steps == 0) std::fprintf(stderr, "no corner path found\n");
    return std::max(corner, shut);
}

// Hit chance
double hitChanceMedianMs() {
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
    layout->push_back({32, 36, 40}); // the hut
    for (const SceneryObstacle& row : BattleScenery::field("A")) layout->push_back({row.type, row.x, row.y});
    BattleField field(640, 445, 70, 70, layout);
    field.Init();
    field.renderIndex = 0;
    while (!field.preRenderObstacles()) {}
    const auto person = [&] {
        CharacterSettings s;
        s.category = 2;
        auto p = std::make_shared<Character>(s);
        p->setHP(p->maxHP());
        p->direction = 0;
        field.Characters.push_back(p);
        return p;
    };
    const auto shooter = person(), target = person();
    shooter->weapons[0] = 21; // the rifle
    shooter->loadedAmmo[0] = std::make_shared<Item>(*Item::itemNumFromCatSubCat(3, 4), 10);
    const auto stand = [&](Character& p, int x, int y) {
        p.squareX = x;
        p.squareY = y;
        p.x = (x + 0.5) * field.squareWidth;
        p.y = (y + 0.5) * field.squareHeight;
        field.CharactersMap[std::size_t(x)][std::size_t(y)] = &p;
    };
    auto draw = [](int n) { return int(rt::Random::real() * n); };
    std::vector<double> samples;
    double sum = 0;
    while (samples.size() < 1000) {
        const int x1 = 1 + draw(68), y1 = 1 + draw(68), x2 = 1 + draw(68), y2 = 1 + draw(68);
        const double d = std::hypot(x2 - x1, y2 - y1);
        if (d < 5 || d > 40 || !field.ASMap->walkable(x1, y1) || !field.ASMap->walkable(x2, y2)) continue;
        stand(*shooter, x1, y1);
        stand(*target, x2, y2);
        const bench::Clock::time_point start = bench::Clock::now();
        sum += field.calculateHitChance(*shooter, *target);
        samples.push_back(bench::msSince(start));
        field.CharactersMap[std::size_t(x1)][std::size_t(y1)] = nullptr;
        field.CharactersMap[std::size_t(x2)][std::size_t(y2)] = nullptr;
    }
    if (!(sum > 0)) std::fprintf(stderr, "no line of fire on the hut field\n");
    return bench::median(std::move(samples));
}

// Shown frame
// One running frame of the battle screen and its render at a picture size: 40 people, 20 a
// side, on the hut field; the actor walking, three people burning in a flamethrower's
// flames, blood on the ground round the first ones; the median of the frames of a few turns.
double battleFrameMs(GameData& game, int width, int height) {
    auto player = band(game, 1000, 1000, 20), enemy = band(game, 1000, 800, 20);
    game.Caravans = {player, enemy};
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 70;
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
    layout->push_back({32, 36, 40}); // the hut
    for (const SceneryObstacle& row : BattleScenery::field("A")) layout->push_back({row.type, row.x, row.y});
    GameData::soundFXOn = false;
    rt::Stage stage;
    rt::Headless runner(stage, width, height);
    auto battle = std::make_shared<BattleMode>(&game, BattleMode::CaravanList{player}, BattleMode::CaravanList{enemy},
                                               BattleMode::CaravanList{}, settings, layout);
    stage.addChild(battle);
    BattleField& field = *battle->BF;
    field.onWin = field.onLose = field.onAllPanicked = [] {};
    for (int i = 0; i < 60 && (field.preRendering || field.nowActing < 0); ++i) runner.step();
    for (std::size_t i = 0; i < 6 && i < field.Characters.size(); ++i)
        for (int k = 0; k < 300; ++k) {
            const Character& p = *field.Characters[i];
            field.stainGround(p.x + 12 * std::sin(k * 0.7), p.y + 9 * std::cos(k * 1.1));
        }
    std::vector<double> samples;
    int walks = 0;
    for (int frame = 0; frame < 150 && !field.gameEnded; ++frame) {
        keepActorWalking(field, walks);
        // three people of the other side burn, and a burst keeps going at them: one flame
        // every second frame, as a flamethrower sends them
        for (std::size_t i = 0; i < 3; ++i) {
            Character& burning = *field.Characters[field.Characters.size() - 1 - i];
            burning.burning = std::max(burning.burning, 5.0);
        }
        if (frame % 2 == 0) {
            const Character& target = *field.Characters.back();
            Projectile flame;
            flame.x = flame.prevX = target.x - 120;
            flame.y = flame.prevY = target.y;
            flame.direction = 1.5;
            flame.speed = 2;
            field.flamethrowerFlames.push_back(flame);
        }
        const bench::Clock::time_point start = bench::Clock::now();
        runner.step();
        samples.push_back(bench::msSince(start));
    }
    battle->remove();
    return samples.empty() ? 0 : bench::median(samples);
}

// Explosion frame
double explosionFrameMs(GameData& game) {
    rt::Stage stage;
    auto battle = runningBattle(game, stage);
    BattleField& field = *battle->BF;
    std::vector<double> samples;
    for (int round = 0; round < 15 && !field.gameEnded; ++round) {
        // the blast bursts beside the first person: the ten nearest stand in it
        const Character& centre = *field.Characters[0];
        const double bx = centre.x + 16, by = centre.y + 16; // a square's corner, inside nobody
        std::vector<Character*> near;
        for (const auto& p : field.Characters)
            if (!p->dead) near.push_back(p.get());
        std::sort(near.begin(), near.end(), [&](const Character* a, const Character* b) {
            return std::hypot(a->x - bx, a->y - by) < std::hypot(b->x - bx, b->y - by);
        });
        for (std::size_t i = 0; i < near.size() && i < 10; ++i) near[i]->setHP(near[i]->maxHP());
        field.phase = 2;
        const bench::Clock::time_point start = bench::Clock::now();
        field.createExplosion(bx, by, 35, 15);
        const double blast = bench::msSince(start);
        int reached = 0; // read before the damage pass clears the marks, and out of the timing
        for (std::size_t i = 0; i < near.size() && i < 10; ++i) reached += near[i]->hitInThisTurn ? 1 : 0;
        const bench::Clock::time_point pass = bench::Clock::now();
        field.EF();
        samples.push_back(blast + bench::msSince(pass));
        if (round == 0 && reached < 10) std::fprintf(stderr, "the first blast reached %d of the ten\n", reached);
    }
    battle->remove();
    return samples.empty() ? 0 : bench::median(samples);
}

struct AIFigures {
    double sliceMax = 0, turnMax = 0;
};

AIFigures aiFigures(GameData& game) {
    // People of category 5 fight under the AI on the player's side too.
    auto player = band(game, 1000, 1000, 20, 5), enemy = band(game, 1000, 800, 20);
    game.Caravans = {player, enemy};
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 70;
    auto layout = std::make_shared<std::vector<ObstaclePlacement>>();
    layout->push_back({32, 36, 40}); // the hut
    for (const SceneryObstacle& row : BattleScenery::field("A")) layout->push_back({row.type, row.x, row.y});
    GameData::soundFXOn = false;
    rt::Stage stage;
    auto battle = std::make_shared<BattleMode>(&game, BattleMode::CaravanList{player}, BattleMode::CaravanList{enemy},
                                               BattleMode::CaravanList{}, settings, layout);
    stage.addChild(battle);
    BattleField& field = *battle->BF;
    field.onWin = field.onLose = field.onAllPanicked = [] {};
    field.autoCenter = false;
    AIFigures out;
    double turn = 0;
    int acting = -2, counter = -1;
    for (int frame = 0; frame < 20000 && !field.gameEnded; ++frame) {
        Character* actor = field.actor();
        double slice = 0;
        if (actor && !actor->controlled && !actor->squaresToProcess.empty()) {
            const bench::Clock::time_point start = bench::Clock::now();
            field.aiScoreSlice(*actor);
            slice = bench::msSince(start);
            out.sliceMax = std::max(out.sliceMax, slice);
        }
        const bench::Clock::time_point start = bench::Clock::now();
        field.EF();
        const double ef = bench::msSince(start);
        if (field.nowActing != acting || field.turnCounter != counter) {
            out.turnMax = std::max(out.turnMax, turn);
            acting = field.nowActing;
            counter = field.turnCounter;
            turn = ef; // the frame that ended the last turn planned this one
        } else {
            turn += slice;
        }
    }
    out.turnMax = std::max(out.turnMax, turn);
    battle->remove();
    return out;
}

} // namespace

int main() {
    rt::Random::reseed(63);
    GameData game;
    auto player = band(game, 1000, 1000), enemy = band(game, 1000, 800);
    game.Caravans = {player, enemy};
    auto settings = std::make_shared<BattleSettings>();
    settings->fieldWidth = settings->fieldHeight = 100;
    const double ms = bench::medianMs(9, [&] {
        auto battle =
            std::make_shared<BattleMode>(&game, BattleMode::CaravanList{player}, BattleMode::CaravanList{enemy},
                                         BattleMode::CaravanList{}, settings, nullptr);
        battle->remove();
    });
    std::printf("battle_setup: %.2f ms\n", ms);
    std::printf("battle_logic_frame: %.3f ms\n", battleLogicFrameMs(game));
    std::printf("battle_path_search_max: %.3f ms\n", pathSearchMaxMs());
    std::printf("battle_hit_chance: %.4f ms\n", hitChanceMedianMs());
    std::printf("battle_explosion_frame: %.3f ms\n", explosionFrameMs(game));
    std::printf("battle_frame: %.3f ms\n", battleFrameMs(game, rt::stageWidth, rt::stageHeight));
    std::printf("battle_frame_1080: %.3f ms\n", battleFrameMs(game, 1920, 1080));
    game.Caravans = {player, enemy};
    const AIFigures ai = aiFigures(game);
    std::printf("battle_ai_slice_max: %.2f ms\n", ai.sliceMax);
    std::printf("battle_ai_turn_max: %.2f ms\n", ai.turnMax);
    return 0;
}
