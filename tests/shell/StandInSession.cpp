/*
 * Logs each call from the shell as text, in order, so that a test can compare the whole sequence.
 * Loading does real work only at stage 0, where the bytes are unpacked and decoded into the
 * record; later stages accept whatever they get. Setting the mode builds a plain screen under the
 * node given at construction, and its button calls the leave handler.
 */
#include "shell/StandInSession.h"

#include <memory>

#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "platform/serial/Amf3.h"
#include "platform/serial/Zlib.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {
constexpr int worldStandInText = 9507, backToTitleText = 9508;
}

StandInSession::StandInSession(rt::ContainerPtr screenNode, bool saved)
    : saved(saved), screenNode_(std::move(screenNode)) {
    calls.push_back(saved ? "create saved" : "create new");
}

bool StandInSession::load(const std::vector<std::uint8_t>& data, int stage) {
    calls.push_back("load " + std::to_string(stage));
    // Checked before the bytes are looked at, so stage 0 can be refused as well. The call is
    // already logged by then, and the default of -1 matches no real stage.
    if (stage == failStage) return false;
    if (stage != 0) return true;
    auto unpacked = rt::zlibUncompress(data);
    if (!unpacked) return false;
    auto decoded = rt::decodeAmf3(unpacked.value);
    if (!decoded || !decoded.value.isObject()) return false;
    // Reached only when unpacking and decoding both worked and gave an object, so a failed load
    // leaves the earlier record as it was.
    record = decoded.value;
    return true;
}

void StandInSession::finishInitialization() { calls.push_back("finishInitialization"); }

void StandInSession::executeDLCOnInit() { calls.push_back("executeDLCOnInit"); }

void StandInSession::setMode(int mode) {
    calls.push_back("setMode " + std::to_string(mode));
    auto panel = std::make_shared<Dialogue>(880, 495);
    screenNode_->addChild(panel);
    auto text = std::make_shared<EngineText>(Texts::fetch(worldStandInText), 0xFFFFFF, 16, "center", 140, 200, 600, NAN,
                                             true, true, "", "bold");
    panel->addToMask(text);
    auto back = std::make_shared<Button>(
        5,
        [this] {
            // The handler is looked up at the click, so it may be set after setMode, and an unset
            // one is skipped. The button holds a bare pointer to this session, which must still
            // exist when it is clicked.
            if (onLeave) onLeave();
        },
        rt::toUpper(Texts::fetch(backToTitleText)));
    back->x = 365;
    back->y = 300;
    panel->addChild(back);
}

void StandInSession::remove() { calls.push_back("remove"); }

void StandInSession::netStatusError(const rt::StoreStatus&) { calls.push_back("netStatusError"); }

} // namespace q2
