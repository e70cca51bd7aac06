#include "platform/core/System.h"
#include "platform/store/LocalStore.h"
#include "shell/IntroVideo.h"
#include "shell/Qavrelin2.h"

namespace q2 {

void Qavrelin2::EF(rt::Event*) {
    guarded("frame handler", [this] {
        // 1. Staged loading: one stage a frame; a stage that refuses the bytes ends the load.
        if (loadingStage_ && GD) {
            static const rt::Bytes none;
            int stage = *loadingStage_;
            if (!GD->load(loadData ? *loadData : none, stage)) return failLoad();
            loadingStage_ = stage + 1;
            if (*loadingStage_ == 7) {
                GD->finishInitialization();
                loadData.reset();
                rt::collectGarbage();
                GD->executeDLCOnInit();
                GD->setMode(1);
                loadingStage_.reset();
            }
        }
        // 2. The extension service's keep-alive comes with that service.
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
