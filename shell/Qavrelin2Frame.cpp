#include <exception>

#include "platform/core/System.h"
#include "platform/store/LocalStore.h"
#include "shell/IntroVideo.h"
#include "shell/Qavrelin2.h"
#include "shell/ShellLog.h"

namespace q2 {

// A stage that throws has refused the bytes as surely as one that says so.
bool Qavrelin2::loadStage(int stage) {
    static const rt::Bytes none;
    try {
        return GD->load(loadData ? *loadData : none, stage);
    } catch (const std::exception& e) {
        logProblem("load stage " + std::to_string(stage) + ": " + e.what());
        return false;
    }
}

void Qavrelin2::EF(rt::Event*) {
    guarded("frame handler", [this] {
        // 1. Staged loading: one stage a frame; a stage that refuses the bytes ends the load.
        if (loadingStage_ && GD) {
            int stage = *loadingStage_;
            if (stage < loadedStage) {
                if (!loadStage(stage)) return failLoad();
                loadingStage_ = ++stage;
            }
            if (stage == loadedStage) {
                GD->finishInitialization();
                loadData.reset();
                rt::collectGarbage();
                GD->executeDLCOnInit();
                GD->setMode(1);
                loadingStage_.reset();
            }
        }
        // 2. The extension service's keep-alive and transfers.
        serviceFrame();
        // 3. The countdown to a new game.
        if (countdown > 0 && --countdown == 0) return setScreen(4);
        // 4. The credits roll.
        if (screenNumber() == 10) creditsFrame();
        // 5. The end of the intro clip.
        if (intro && intro->currentFrame() >= 201) {
            intro->stop();
            setScreen(config().has("language") ? 9 : 1);
        }
    });
}

} // namespace q2
