#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/battle/battle_fixture.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"

namespace q2::testing {

// A battle field built without its screen, on a stage of its own, for the frame loop's
// rules: the player's caravan and its opponents on an open field, sound off so that every
// draw is the rules' own.
class BattleBoard : public BattleScreen {
protected:
    void SetUp() override {
        BattleScreen::SetUp();
        soundsWere_ = GameData::soundFXOn;
        GameData::soundFXOn = false;
    }
    void TearDown() override {
        if (field) field->remove();
        field.reset();
        GameData::soundFXOn = soundsWere_;
        rt::setClock({});
        BattleScreen::TearDown();
    }

    // An open field of size x size; the player's caravan round `at`, each opponent round `them`.
    BattleField& board(const std::vector<std::shared_ptr<Caravan>>& opponents, int size = 20, PointRecord at = {10, 5},
                       PointRecord them = {10, 14}, std::vector<ObstaclePlacement> obstacles = {}) {
        auto placements = std::make_shared<const std::vector<ObstaclePlacement>>(std::move(obstacles));
        field = std::make_shared<BattleField>(640, 445, size, size, placements, 2, false, 1);
        field->addGroup(player, 1, at);
        for (const auto& o : opponents) field->addGroup(o, 2, them);
        field->onMessage = [this](int, const std::string& text) { messages.push_back(text); };
        field->onWin = [this] { ++wins; };
        field->onLose = [this] { ++losses; };
        field->onAllPanicked = [this] { ++panics; };
        stage.addChild(field);
        field->paused = false;
        return *field;
    }
    // Through the start-up frames, up to the first running frame.
    void startUp() {
        for (int i = 0; i < 20 && field->preRendering; ++i) field->EF();
        ASSERT_FALSE(field->preRendering);
    }
    // A field past its start-up and its first running frame, which gave the first turn.
    BattleField& running(const std::vector<std::shared_ptr<Caravan>>& opponents) {
        BattleField& f = board(opponents);
        startUp();
        f.EF();
        return f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) field->EF();
    }
    // Stands a person on a square, as placement would.
    void standOn(Character& p, int sx, int sy) {
        BattleField& f = *field;
        f.ASMap->setCell(int(p.squareX), int(p.squareY), 0);
        f.CharactersMap[std::size_t(p.squareX)][std::size_t(p.squareY)] = nullptr;
        p.squareX = sx;
        p.squareY = sy;
        p.x = (sx + 0.5) * 32;
        p.y = (sy + 0.5) * 32;
        f.ASMap->setCell(sx, sy, 1);
        f.CharactersMap[std::size_t(sx)][std::size_t(sy)] = &p;
    }
    // Makes the person the actor in phase 1.
    void giveTurn(Character& p) {
        BattleField& f = *field;
        for (std::size_t i = 0; i < f.ActList.size(); ++i)
            if (f.ActList[i].get() == &p) f.nowActing = int(i);
        p.AP = p.maxAP();
        // As the turn order would: the player's fighters are controlled, the AI moves the rest
        // and starts without a plan.
        p.controlled = p.band == 1 && p.category < 3 && p.battleMorale() > Character::panicMorale;
        p.AICue.clear();
        p.squaresToProcess.clear();
        f.phase = 1;
    }
    // The log line the field writes for this event, to compare with what was written.
    std::string line(Character& p, const std::string& event, std::optional<double> number = std::nullopt) {
        const std::size_t before = messages.size();
        field->generateMessage(p, event, number);
        std::string out = messages.size() > before ? messages.back() : "";
        messages.resize(before);
        field->interfaceData.Messages.pop_back();
        return out;
    }
    bool logged(const std::string& text) const {
        for (const auto& m : messages)
            if (m == text) return true;
        return false;
    }
    Character& opponentOf(const std::shared_ptr<Caravan>& c, std::size_t i = 0) { return *c->People[i]; }

    rt::Stage stage;
    std::shared_ptr<BattleField> field;
    std::vector<std::string> messages;
    int wins = 0, losses = 0, panics = 0;

private:
    bool soundsWere_ = true;
};

} // namespace q2::testing
