/*
 * Drives a Stage by hand with pointer, key, wheel and frame calls, and checks which objects hear
 * which events and in what order. Several tests record events in a Log as text, such as "mouseOver
 * panel via button", and compare the whole joined line, so a missing, extra or reordered event
 * fails. Listeners capture locals by reference, so those locals have to outlive any dispatch that
 * can still call them. The double click test also replaces the global clock, which makes the time
 * between presses exact.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display_fixtures.h"
#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "platform/headless/Headless.h"

using namespace rt;
using testfx::rectBox;
using testfx::rectShape;

namespace {

// Collects heard events as text in one shared order across objects. Its listeners keep a pointer
// to the Log, so it must stay in place and alive while the objects can still be dispatched to.
struct Log {
    std::vector<std::string> lines;
    void listen(const std::shared_ptr<DisplayObject>& o, std::initializer_list<const char*> types) {
        // The lambda takes the raw pointer, since an object whose own listener held a shared_ptr
        // to it would never be freed. The type is kept as a bare char pointer, so callers have to
        // pass strings that last, such as constants.
        for (const char* t : types)
            o->addEventListener(t, [this, o = o.get(), t](Event& e) {
                // The "via" part appears only when the event came up from a descendant, which
                // tells a bubbled event from one aimed at the object itself.
                lines.push_back(std::string(t) + " " + o->name + (e.target != o ? " via " + e.target->name : ""));
            });
    }
    std::string joined() const {
        std::string s;
        for (auto& l : lines) s += (s.empty() ? "" : "; ") + l;
        return s;
    }
};

// Puts the process-wide clock under the test's control for the life of this object. The installed
// function reads the member through this, so the object must not be copied or moved, and the
// destructor has to uninstall it before the member is gone.
struct FakeClock {
    double now = 1000;
    FakeClock() {
        setClock([this] { return now; });
    }
    ~FakeClock() { setClock({}); }
};

} // namespace

TEST(DisplayEvents, BubbleFromTargetThroughAncestorsToTheStage) {
    Stage stage;
    stage.name = "stage";
    auto outer = stage.make<Container>();
    outer->name = "outer";
    auto inner = outer->make<Container>();
    inner->name = "inner";
    std::vector<std::string> seen;
    for (DisplayObject* o : {static_cast<DisplayObject*>(&stage), static_cast<DisplayObject*>(outer.get()),
                             static_cast<DisplayObject*>(inner.get())})
        o->addEventListener("ping", [&seen, o](Event& e) {
            // Three names per call: the object listened on, currentTarget and target. While
            // bubbling, the first two move up together and the last stays at inner.
            seen.push_back(o->name + "/" + e.currentTarget->name + "/" + e.target->name);
        });
    Event e("ping", true);
    inner->dispatchEvent(e);
    EXPECT_EQ(seen, (std::vector<std::string>{"inner/inner/inner", "outer/outer/inner", "stage/stage/inner"}));

    seen.clear();
    outer->addEventListener("ping", [](Event& ev) { ev.stopPropagation(); });
    Event again("ping", true);
    inner->dispatchEvent(again);
    // Outer's recording listener was added before the one that stops the event, so inner and outer
    // are both recorded.
    EXPECT_EQ(seen.size(), 2u); // the stage never hears it
    seen.clear();
    Event flat("ping", false);
    inner->dispatchEvent(flat);
    EXPECT_EQ(seen, (std::vector<std::string>{"inner/inner/inner"}));
}

TEST(DisplayEvents, OverOutAndRollSequences) {
    Stage stage;
    auto panel = rectBox(0, 0, 200, 200);
    panel->name = "panel";
    auto button = rectBox(50, 50, 50, 50);
    button->name = "button";
    panel->addChild(button);
    stage.addChild(panel);
    Log log;
    log.listen(panel, {events::MOUSE_OVER, events::MOUSE_OUT, events::ROLL_OVER, events::ROLL_OUT});
    log.listen(button, {events::MOUSE_OVER, events::MOUSE_OUT, events::ROLL_OVER, events::ROLL_OUT});

    stage.pointerMove(10, 10);
    EXPECT_EQ(log.joined(), "rollOver panel; mouseOver panel");
    log.lines.clear();
    stage.pointerMove(60, 60); // into the child: the panel is still rolled over
    // The over and out events bubble, so the panel also hears the button's mouseOver. The roll
    // events do not, and the panel gets no rollOut because the pointer is still within its
    // subtree.
    EXPECT_EQ(log.joined(), "mouseOut panel; rollOver button; mouseOver button; mouseOver panel via button");
    log.lines.clear();
    stage.pointerMove(70, 70);
    EXPECT_EQ(log.joined(), "");
    stage.pointerMove(300, 300); // out of both
    // The out events come first, then the roll events from the innermost object outwards.
    EXPECT_EQ(log.joined(), "mouseOut button; mouseOut panel via button; rollOut button; rollOut panel");
    log.lines.clear();

    // Something appearing under a still pointer counts at the next frame.
    stage.pointerMove(60, 60);
    log.lines.clear();
    button->visible = false;
    stage.dispatchFrame();
    // The hidden button still gets its out events, and the panel gets mouseOver without rollOver,
    // having been rolled over all along.
    EXPECT_EQ(log.joined(), "mouseOut button; mouseOut panel via button; rollOut button; mouseOver panel");
    log.lines.clear();
    stage.pointerLeave();
    EXPECT_EQ(log.joined(), "mouseOut panel; rollOut panel");
}

TEST(DisplayEvents, ClickNeedsPressAndReleaseOnOneTarget) {
    Stage stage;
    stage.name = "stage";
    auto a = rectBox(0, 0, 50, 50);
    a->name = "a";
    auto b = rectBox(100, 0, 50, 50);
    b->name = "b";
    stage.addChild(a);
    stage.addChild(b);
    Log log;
    log.listen(a, {events::MOUSE_DOWN, events::MOUSE_UP, events::CLICK});
    log.listen(b, {events::MOUSE_UP, events::CLICK});
    int stageUps = 0;
    stage.addEventListener(events::MOUSE_UP, [&](Event&) { ++stageUps; });

    stage.pointerDown(10, 10);
    stage.pointerUp(10, 10);
    EXPECT_EQ(log.joined(), "mouseDown a; mouseUp a; click a");
    log.lines.clear();
    stage.pointerDown(10, 10);
    stage.pointerUp(110, 10); // released over another button: no click anywhere
    EXPECT_EQ(log.joined(), "mouseDown a; mouseUp b");
    log.lines.clear();
    stage.pointerDown(10, 10);
    stage.pointerUp(900, 10); // released outside the stage: only the stage hears it
    EXPECT_EQ(log.joined(), "mouseDown a");
    // One for each release: the first two bubble up from a and b, the third goes to the stage
    // directly.
    EXPECT_EQ(stageUps, 3);
    EXPECT_FALSE(stage.pointerButtonDown());
}

TEST(DisplayEvents, ADoubleClickTakesThePlaceOfTheSecondClick) {
    struct Press {
        // The delay is counted from the previous press and is added to the clock before this one.
        double x, after; // a at x 10 takes double clicks, b at x 110 does not
    };
    struct Case {
        std::vector<Press> presses;
        const char* log;
    };
    // The limit is inclusive: a second click exactly this many milliseconds later still pairs, one
    // millisecond more does not.
    const double t = Stage::doubleClickMs;
    const Case cases[] = {
        {{{10, 0}, {10, t}}, "click a; doubleClick a"}, // just in time
        {{{10, 0}, {10, t + 1}}, "click a; click a"}, // too slow
        {{{10, 0}, {10, 10}, {10, 10}}, "click a; doubleClick a; click a"}, // a third starts a new pair
        {{{10, 0}, {10, 10}, {10, 10}, {10, 10}}, "click a; doubleClick a; click a; doubleClick a"},
        {{{10, 0}, {110, 10}, {10, 10}}, "click a; click b; click a"}, // another target breaks the pair
        {{{110, 0}, {110, 10}}, "click b; click b"}, // no double clicks without asking for them
    };
    for (const Case& c : cases) {
        // A new clock and stage for each case, so that a click left over from one case cannot pair
        // with the first of the next.
        FakeClock clock;
        Stage stage;
        auto a = rectBox(0, 0, 50, 50);
        a->name = "a";
        a->doubleClickEnabled = true;
        auto b = rectBox(100, 0, 50, 50);
        b->name = "b";
        stage.addChild(a);
        stage.addChild(b);
        Log log;
        for (auto& o : {a, b}) log.listen(o, {events::CLICK, events::DOUBLE_CLICK});
        for (const Press& p : c.presses) {
            clock.now += p.after;
            stage.pointerDown(p.x, 10);
            stage.pointerUp(p.x, 10);
        }
        EXPECT_EQ(log.joined(), c.log);
    }
}

TEST(DisplayEvents, ListenersMayTearDownWhatIsRunning) {
    Stage stage;
    auto screen = std::make_shared<Container>();
    auto button = rectBox(0, 0, 50, 50);
    screen->addChild(button);
    stage.addChild(screen);
    std::weak_ptr<Container> watch = button;
    int later = 0;
    // On press the whole screen goes away and the last references are dropped.
    button->addEventListener(events::MOUSE_DOWN, [&](Event& e) {
        // Together these three lines drop the stage's and the test's references, so only the
        // running dispatch can keep the button alive.
        stage.removeChildren();
        screen.reset();
        button.reset();
        EXPECT_NE(e.currentTarget, nullptr);
        e.currentTarget->name = "still alive"; // ASan would catch a dead object here
    });
    button->addEventListener(events::MOUSE_DOWN, [&](Event&) { ++later; });
    stage.addEventListener(events::MOUSE_DOWN, [&](Event&) { ++later; });
    stage.pointerDown(10, 10);
    EXPECT_EQ(later, 2); // the path was fixed when the event started
    // Once pointerDown has returned nothing may still own the button, not even the stage's memory
    // of what was pressed.
    EXPECT_TRUE(watch.expired());
    // The pressed object no longer exists, and the release has to cope with that. Not crashing is
    // the whole check.
    stage.pointerUp(10, 10);

    // Removing itself, adding and removing listeners from inside a listener.
    auto self = rectBox(0, 0, 50, 50);
    stage.addChild(self);
    int runs = 0, added = 0;
    // Declared ahead of the first listener, which captures it by reference and runs only after the
    // real id has been stored below.
    ListenerId second = 0;
    self->addEventListener(events::CLICK, [&](Event&) {
        ++runs;
        // Takes effect within the running dispatch: the second listener is skipped, or runs would
        // reach 2.
        self->removeEventListener(second);
        // A listener added during a dispatch waits for the next event of its type, so added stays
        // 0.
        self->addEventListener(events::CLICK, [&](Event&) { ++added; });
        self->removeFromParent();
        // Has to come last, since the lines above reach the object through this same captured
        // pointer.
        self.reset();
    });
    second = self->addEventListener(events::CLICK, [&](Event&) { ++runs; });
    stage.pointerDown(10, 10);
    stage.pointerUp(10, 10);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(added, 0);
}

TEST(DisplayEvents, FrameEventsReachEveryListenerOnStageOrNot) {
    Stage stage;
    auto onStage = stage.make<Container>();
    auto offStage = std::make_shared<Container>();
    auto hidden = stage.make<Shape>();
    hidden->visible = false;
    int a = 0, b = 0, c = 0;
    onStage->addEventListener(events::ENTER_FRAME, [&](Event&) { ++a; });
    offStage->addEventListener(events::ENTER_FRAME, [&](Event&) { ++b; });
    hidden->addEventListener(events::ENTER_FRAME, [&](Event&) { ++c; });
    stage.dispatchFrame();
    stage.dispatchFrame();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(stage.frameCount(), 2);

    // A listener that destroys another listener's object: that one is not called again.
    auto victim = std::make_shared<Container>();
    int victimRuns = 0;
    victim->addEventListener(events::ENTER_FRAME, [&](Event&) { ++victimRuns; });
    std::weak_ptr<Container> gone = victim;
    onStage->addEventListener(events::ENTER_FRAME, [&](Event&) { victim.reset(); });
    stage.dispatchFrame(); // victim joined after onStage, so it still runs this frame, held alive
    stage.dispatchFrame();
    EXPECT_TRUE(gone.expired());
    // The reset in the first of the two frames leaves nothing to call in the second, so the count
    // stops at 1.
    EXPECT_EQ(victimRuns, 1);
    offStage->removeEventListeners(events::ENTER_FRAME);
    stage.dispatchFrame();
    // Four frames had run before the removal, and the fifth adds nothing.
    EXPECT_EQ(b, 4);
}

TEST(DisplayEvents, StageAttachmentReachesTheWholeSubtree) {
    Stage stage;
    auto root = std::make_shared<Container>();
    root->name = "root";
    auto child = root->make<Container>();
    child->name = "child";
    auto leaf = child->make<Shape>();
    leaf->name = "leaf";
    Log log;
    for (auto o : std::vector<DisplayObjectPtr>{root, child, leaf})
        log.listen(o, {events::ADDED_TO_STAGE, events::REMOVED_FROM_STAGE});
    auto holder = std::make_shared<Container>();
    holder->addChild(root); // off the stage: nothing
    EXPECT_EQ(log.joined(), "");
    stage.addChild(holder);
    // Parents hear of it before their children, although it was the holder, one level higher, that
    // was added.
    EXPECT_EQ(log.joined(), "addedToStage root; addedToStage child; addedToStage leaf");
    log.lines.clear();
    bool onStageWhileRemoved = false;
    leaf->addEventListener(events::REMOVED_FROM_STAGE, [&](Event&) { onStageWhileRemoved = leaf->onStage(); });
    stage.removeChild(holder);
    EXPECT_EQ(log.joined(), "removedFromStage root; removedFromStage child; removedFromStage leaf");
    // The removal event is sent while the leaf still counts as on the stage, so a listener can use
    // the stage to clean up.
    EXPECT_TRUE(onStageWhileRemoved);
    EXPECT_FALSE(leaf->onStage());
}

TEST(DisplayEvents, KeysAndTextGoToTheFocusAndBubble) {
    Stage stage;
    stage.name = "stage";
    auto form = stage.make<Container>();
    form->name = "form";
    auto field = form->make<Container>();
    field->name = "field";
    Log log;
    log.listen(field, {events::KEY_DOWN, events::TEXT_INPUT});
    // Log::listen wants a shared_ptr, but the stage is a local variable. The empty deleter keeps
    // the pointer from destroying it.
    std::shared_ptr<DisplayObject> stageRef(&stage, [](DisplayObject*) {});
    log.listen(stageRef, {events::KEY_DOWN, events::KEY_UP});
    int code = 0;
    bool shift = false;
    stage.addEventListener(events::KEY_DOWN, [&](Event& e) {
        auto& k = static_cast<KeyboardEvent&>(e);
        code = k.keyCode;
        shift = k.shiftKey;
    });
    stage.keyDown(65, 'A', true);
    // With no focus set, the stage itself is the target, so there is no "via".
    EXPECT_EQ(log.joined(), "keyDown stage");
    EXPECT_EQ(code, 65);
    EXPECT_TRUE(shift);
    EXPECT_TRUE(stage.shiftDown());
    log.lines.clear();
    stage.setFocus(field.get());
    stage.keyDown(keys::BACKSPACE);
    stage.textInput("é");
    stage.keyUp(keys::BACKSPACE);
    // Each object logs only the types it listens for: the field has no keyUp listener and the
    // stage no textInput one, which is why those appear once.
    EXPECT_EQ(log.joined(), "keyDown field; keyDown stage via field; textInput field; keyUp stage via field");
    form->removeChild(field); // focus does not outlive the field's place on the stage
    EXPECT_EQ(stage.focus(), nullptr);
}

TEST(DisplayEvents, WheelHandCursorAndMoveCarryThePointer) {
    Stage stage;
    auto card = rectBox(0, 0, 50, 50);
    card->x = 100;
    auto picture = rectShape(0, 0, 50, 50, 0);
    card->addChild(picture);
    stage.addChild(card);
    int delta = 0;
    double localX = -1;
    card->addEventListener(events::MOUSE_WHEEL, [&](Event& e) { delta = static_cast<MouseEvent&>(e).delta; });
    card->addEventListener(events::MOUSE_MOVE, [&](Event& e) { localX = static_cast<MouseEvent&>(e).localX; });
    stage.wheel(110, 10, -3);
    EXPECT_EQ(delta, -3);
    stage.pointerMove(120, 10);
    // The position is in the card's own space: stage x 120 less the card's x of 100.
    EXPECT_DOUBLE_EQ(localX, 20);
    EXPECT_FALSE(stage.handCursor());
    card->buttonMode = true;
    // The answer follows the flags at once, with no new pointer move. It takes both buttonMode and
    // useHandCursor to show the hand.
    EXPECT_TRUE(stage.handCursor());
    card->useHandCursor = false;
    EXPECT_FALSE(stage.handCursor());
}

// The audit of unreachable listeners agrees with what the stage delivers: every object it
// names hears nothing, and every object it passes hears a click on it unless it was switched
// off with mouseEnabled, which is idle on purpose (the open tab of a menu).
TEST(DisplayEvents, TheListenerAuditNamesExactlyWhatNoClickReaches) {
    Stage stage;
    Headless h(stage);
    std::vector<std::string> heard;
    auto listen = [&](const std::shared_ptr<DisplayObject>& o, const char* name) {
        o->name = name;
        o->addEventListener(events::CLICK, [&heard, name](Event&) { heard.push_back(name); });
    };
    // What a click does and what the audit says are separate columns, because "disabled" is
    // neither reached nor named.
    struct Case {
        const char* name;
        bool reached;
        bool named;
    };
    // The order matters: entry i is tested by a click in column i built below.
    const Case cases[] = {{"shape", false, true},
                          {"box", true, false},
                          {"insideShut", false, true},
                          {"disabled", false, false},
                          {"disabledOverBox", true, false}};
    auto column = [&](int i) {
        auto holder = stage.make<Container>();
        // Columns start 100 apart and hold squares 50 wide, so a click at 100 * i + 25 hits the
        // middle of one square only.
        holder->x = 100.0 * i;
        return holder;
    };
    listen(column(0)->addChild(rectShape(0, 0, 50, 50, 0x101010)), "shape");
    listen(column(1)->addChild(rectBox(0, 0, 50, 50)), "box");
    auto shut = column(2)->make<Container>();
    // Clicks on the box inside stop at this container, so a listener on the box is never reached.
    shut->mouseChildren = false;
    listen(shut->addChild(rectBox(0, 0, 50, 50)), "insideShut");
    auto disabled = column(3)->make<Container>();
    disabled->mouseEnabled = false;
    disabled->addChild(rectShape(0, 0, 50, 50, 0x101010));
    listen(disabled, "disabled");
    auto overBox = column(4)->make<Container>();
    overBox->mouseEnabled = false;
    // The box takes the click and it bubbles up, so the listener on the container hears it though
    // mouseEnabled is off there.
    overBox->addChild(rectBox(0, 0, 50, 50));
    listen(overBox, "disabledOverBox");

    const std::vector<std::string> unreachable = Headless::unreachableListeners(stage);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        heard.clear();
        h.click(100.0 * i + 25, 25);
        EXPECT_EQ(!heard.empty(), c.reached) << c.name;
        // Audit entries are matched by their ending. Including the opening quote makes the whole
        // last name match, not just its tail.
        const std::string quoted = std::string("'") + c.name + "'";
        const bool named = std::any_of(unreachable.begin(), unreachable.end(), [&](const std::string& path) {
            return path.size() >= quoted.size() &&
                   path.compare(path.size() - quoted.size(), quoted.size(), quoted) == 0;
        });
        EXPECT_EQ(named, c.named) << c.name;
    }
    // Only "shape" and "insideShut", so nothing outside the table was named either.
    EXPECT_EQ(unreachable.size(), 2u);
}
