/*
 * Spreads the start-up work over frames so that the window keeps drawing while it runs. The
 * constructor fills a queue of small jobs, frame() runs them in order and updates the bar, and
 * finish() swaps the frame listener for the PROCEED button once the queue is done. The main object
 * is made hidden by the last job, and proceed() reveals it.
 */
#include "shell/Preloader.h"

#include <cmath>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/EngineText.h"
#include "IsoEngine/game/GameData.h"
#include "platform/core/Clock.h"
#include "platform/display/Event.h"
#include "platform/media/Library.h"
#include "shell/Qavrelin2.h"
#include "shell/WebLinks.h"

namespace q2 {

namespace {
constexpr unsigned night = 0x231710, sand = 0xD8B57A, ochre = 0xB9843F;
}

Preloader::Preloader(MainFactory makeMain) : makeMain_(std::move(makeMain)) {
    // An empty factory is replaced here, so the last job can call makeMain_ without a check.
    if (!makeMain_) makeMain_ = [] { return std::make_shared<Qavrelin2>(); };
    graphics.beginFill(night);
    graphics.drawRect(0, 0, 880, 495);
    graphics.endFill();
    graphics.lineStyle(1, ochre);
    graphics.drawRect(barX - 2.5, barY - 2.5, barWidth + 5, barHeight + 5);
    bar_ = make<rt::Shape>();
    status_ = std::make_shared<EngineText>("", sand, 14, "center", 0, barY - 34, 880, NAN, false, false, "", "bold");
    addChild(status_);

    // What the first screens need, drawn or read now so they open without a stall.
    work_.push_back([] { Texts::fetch(1181); });
    work_.push_back([] { WebLinks::address("gameSite"); });
    for (const char* picture : {"InterfaceForeground.png", "TitleScreen.jpg", "TownBG.jpg", "StoryStartBG.jpg",
                                "InterfaceButton5Up.png", "InterfaceButton5Down.png", "InterfaceBackground.png",
                                "SoundSwitchSFX.png", "SoundSwitchMusic.png", "FullScreenOn.png", "FullScreenOff.png"})
        work_.push_back([name = std::string(picture)] { rt::Library::shared().picture(name); });
    for (const auto& row : GameData::languages)
        if (row.enabled)
            work_.push_back([ind = row.ind] { rt::Library::shared().picture("flag" + std::to_string(ind) + ".png"); });
    work_.push_back([] { rt::Library::shared().sound("SFXClick"); });
    // Queued last, so the texts, pictures and sound above have been requested before the main
    // object is constructed. It joins the display list at once but stays invisible until
    // proceed().
    work_.push_back([this] {
        main_ = makeMain_();
        main_->visible = false;
        addChild(main_);
    });
    showProgress(0);
    frameListener_ = addEventListener(rt::events::ENTER_FRAME, [this](rt::Event&) { frame(); });
}

Preloader::~Preloader() = default;

std::string Preloader::statusText(double f) {
    // From 0.995 on, rounding would give 100, so this line takes over and "100% Loaded" is never
    // shown. A share of 0.994 still reads "99% Loaded".
    if (f >= 0.995) return "Initializing. Please Wait.";
    return std::to_string(int(std::floor(f * 100 + 0.5))) + "% Loaded";
}

void Preloader::showProgress(double f) {
    status_->setText(statusText(f));
    bar_->graphics.clear();
    bar_->graphics.beginFill(sand);
    bar_->graphics.drawRect(barX, barY, barWidth * std::clamp(f, 0.0, 1.0), barHeight);
    bar_->graphics.endFill();
}

void Preloader::frame() {
    double start = rt::clock();
    // At least one job runs per frame, since the clock is checked only after a job; a long job can
    // therefore overrun the budget. done_ moves on before the job is called, so a job that throws
    // is not run again.
    while (done_ < work_.size()) {
        work_[done_++]();
        if (rt::clock() - start >= frameBudgetMs) break;
    }
    // The constructor always queues jobs, so the divisor is never zero.
    showProgress(double(done_) / work_.size());
    if (done_ == work_.size()) finish();
}

void Preloader::finish() {
    // Without this the next frame would find the queue still complete and add a second button.
    removeEventListener(frameListener_);
    frameListener_ = 0;
    status_->setText("Ready to play");
    proceed_ = std::make_shared<Button>(
        5, [this] { proceed(); }, "PROCEED");
    proceed_->x = 365;
    proceed_->y = barY - 80;
    addChild(proceed_);
}

void Preloader::proceed() {
    // Does nothing before finish() has made the button, or on a second call, because the first one
    // resets proceed_.
    if (!proceed_ || !main_) return;
    proceed_->remove();
    removeChild(proceed_);
    proceed_.reset();
    main_->visible = true;
    main_->setScreen(11);
}

void Preloader::remove() {
    removeAllEventListeners();
    // main_ keeps the object alive while its remove() detaches it from this container; the
    // reference is dropped afterwards.
    if (main_) main_->remove();
    main_.reset();
    removeChildren();
}

} // namespace q2
