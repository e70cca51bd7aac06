/*
 * Checks the battle camera: gliding to a target, the wrapping floor, the start of a turn, the
 * mini-map frame and the scroll limits. The fixture builds a field without running its start-up
 * frames, and the tests call cameraStep by hand. centerViewOn and the viewTarget fields say where
 * the view should go, cameraStep moves it there, and phase and interfaceOnOff show when a turn
 * begins.
 */
#include "IsoEngine/battle/battle_fixture.h"

namespace q2 {
namespace {

using testing::BattleScreen;

class BattleCamera : public BattleScreen {
protected:
    std::shared_ptr<BattleField> field;
    std::vector<bool> switches;
    void SetUp() override {
        BattleScreen::SetUp();
        field = std::make_shared<BattleField>(640, 445, 30, 30, std::make_shared<std::vector<ObstaclePlacement>>());
        // cameraStep moves these two containers, so empty ones are put in place before a test
        // calls it.
        field->MobilePart = std::make_shared<rt::Container>();
        field->Floor = std::make_shared<rt::Container>();
        field->interfaceOnOff = [this](bool on) { switches.push_back(on); };
    }
    // The view's position is the shift applied to the field, so it goes negative as the screen
    // moves right or down.
    rt::DisplayObject& view() { return *field->MobilePart; }
};

TEST_F(BattleCamera, TheViewEasesTowardsItsTargetAndTheFloorFollows) {
    field->phase = 1;
    field->viewTargetX = 100;
    field->viewTargetY = -100;
    // Each step averages the last step with a fifth of the distance left: (0 + 100 x 0.2) / 2 =
    // 10.
    field->cameraStep();
    EXPECT_DOUBLE_EQ(view().x, 10);
    EXPECT_DOUBLE_EQ(view().y, -10);
    field->cameraStep();
    EXPECT_DOUBLE_EQ(view().x, 24) << "(10 + 90 x 0.2) / 2 more";
    for (int i = 0; i < 200; ++i) field->cameraStep();
    EXPECT_NEAR(view().x, 100, 1e-6);
    EXPECT_NEAR(view().y, -100, 1e-6);

    struct Case {
        double offset, floorX;
    };
    // The floor repeats every 450 px across and 260 down and must not start inside the view, so a
    // positive offset is pulled back one tile: 500 leaves 50, then 50 - 450 = -400. fmod keeps the
    // sign, so -500 gives -50 with no correction.
    for (const Case c : {Case{500, -400}, Case{-500, -50}, Case{0, 0}, Case{450, -450}, Case{-10, -10}}) {
        // With view and target on the same spot the step adds no movement, and the floor depends
        // on the offset alone.
        view().x = field->viewTargetX = c.offset;
        view().y = field->viewTargetY = c.offset;
        field->cameraStep();
        EXPECT_DOUBLE_EQ(field->Floor->x, c.floorX) << c.offset;
        EXPECT_DOUBLE_EQ(field->Floor->y, std::fmod(c.offset, 260.0) - (c.offset > 0 ? 260 : 0)) << c.offset;
    }
}

TEST_F(BattleCamera, ATurnStartsOnceTheViewHasArrived) {
    field->nowActing = -1;
    field->phase = 0;
    field->centerViewOn(900, 900);
    int frames = 0;
    // The cap of 100 ends the loop even if the phase never changes.
    while (field->phase == 0 && frames < 100) {
        field->cameraStep();
        ++frames;
    }
    EXPECT_GT(frames, 1) << "the glide takes some frames";
    // The turn may begin before the glide has quite ended; less than 50 px left on each axis is
    // what counts as arrived.
    EXPECT_LT(std::abs(view().x - field->viewTargetX), 50);
    EXPECT_LT(std::abs(view().y - field->viewTargetY), 50);
    EXPECT_EQ(switches, std::vector<bool>{false}) << "nobody in control";

    // Without automatic centring the turn starts at once, wherever the view is.
    field->autoCenter = false;
    field->phase = 0;
    field->centerViewOn(0, 0);
    field->cameraStep();
    EXPECT_EQ(field->phase, 1);
    EXPECT_EQ(switches.size(), 2u);
    // A started turn is left alone.
    field->phase = 2;
    field->cameraStep();
    EXPECT_EQ(field->phase, 2);
    EXPECT_EQ(switches.size(), 2u);
}

TEST_F(BattleCamera, TheMiniMapFrameMovesOnlyWithTheView) {
    field->phase = 1;
    view().x = field->viewTargetX = -320;
    view().y = field->viewTargetY = -64;
    field->cameraStep();
    // The frame is in squares of 32 px with the sign turned: 320 / 32 = 10 and 64 / 32 = 2.
    EXPECT_DOUBLE_EQ(field->interfaceData.miniMapFrame->x, 10);
    EXPECT_DOUBLE_EQ(field->interfaceData.miniMapFrame->y, 2);
    field->interfaceData.miniMapFrame->x = 99; // not moved again while the view stands
    field->cameraStep();
    EXPECT_DOUBLE_EQ(field->interfaceData.miniMapFrame->x, 99);
    field->centerViewOn(480, 480, true);
    field->cameraStep();
    EXPECT_DOUBLE_EQ(field->interfaceData.miniMapFrame->x, -view().x / 32);
}

TEST_F(BattleCamera, MovingTheScreenStaysWithinHalfAViewOfTheField) {
    field->leftViewLimit = -500;
    field->rightViewLimit = 900;
    field->topViewLimit = -200;
    field->bottomViewLimit = 800;
    field->centerViewOn(480, 480, true);
    const double x0 = view().x;
    field->moveScreen(15, 0);
    EXPECT_DOUBLE_EQ(view().x, std::max(x0 - 15, 640 - 900.0));
    // The target moves along with the view, otherwise the next cameraStep would glide back to the
    // old one.
    EXPECT_DOUBLE_EQ(field->viewTargetX, view().x);
    struct Case {
        double dx, dy, x, y;
    };
    // The limits hold x between 640 - 900 = -260 and 500, and y between 445 - 800 = -355 and 200.
    // A positive dx lowers x, so the huge negative move ends at the upper bounds.
    for (const Case c : {Case{-5000, -5000, 500, 200}, Case{5000, 5000, 640 - 900, 445 - 800}}) {
        field->moveScreen(c.dx, c.dy);
        EXPECT_DOUBLE_EQ(view().x, c.x);
        EXPECT_DOUBLE_EQ(view().y, c.y);
        EXPECT_DOUBLE_EQ(field->viewTargetX, c.x);
        EXPECT_DOUBLE_EQ(field->viewTargetY, c.y);
    }
    // An instant centring puts the point in the middle of the view.
    field->centerViewOn(300, 200, true);
    const PointRecord p = field->map2Screen(300, 200);
    EXPECT_DOUBLE_EQ(p.x + view().x, 320);
    EXPECT_DOUBLE_EQ(p.y + view().y, 222.5);
}

} // namespace
} // namespace q2
