/*
 * Writes the battle log and places sounds around the view. Both generateMessage overloads reduce
 * their subject to a name, a suffix and two candidate kinds, and composeMessage looks up the
 * event, fills in the text and passes it to addMessage, which stores and announces it. Sounds go
 * through playSoundAt, whose volume and pan come from the source's distance to the middle of the
 * screen.
 */
#include <algorithm>
#include <cmath>
#include <variant>

#include "Data/Texts.h"
#include "IsoEngine/battle/BattleField.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/TransportUnit.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

// One event of the log: its text id, whether the caravan suffix and the number go into the line,
// and which of the subject's two kinds applies.
struct MessageRow {
    std::string_view event;
    int text;
    bool withSuffix;
    bool withNumber;
    bool goodForSubject;
    bool neutral; // kind 2 whatever the side
};

// "got hit" without a positive number is its own row (3654), picked in composeMessage.
constexpr MessageRow messageRows[] = {
    {"got hit", 65, true, true, false, false},        {"bleeding", 879, true, true, false, false},
    {"burning", 880, true, true, false, false},       {"die", 881, true, false, false, false},
    {"panic", 882, true, false, false, false},        {"heal", 883, true, true, true, false},
    {"leg damage", 1098, false, false, false, false}, {"arm damage", 1097, false, false, false, false},
    {"eye damage", 1099, false, false, false, false}, {"no damage hit", 4183, false, false, false, true},
};

} // namespace

// The kind reflects whose side benefits: harm to someone of band 2 gets kind 1, the same as good
// fortune for band 1. Other bands get the neutral 2.
int BattleField::decideKind(const Character& subject, bool good) {
    if (subject.band == 1) return good ? 1 : 3;
    if (subject.band == 2) return good ? 3 : 1;
    return 2;
}

int BattleField::decideKind(const TransportUnit&, bool) { return 2; }

void BattleField::generateMessage(const Character& subject, std::string_view event, std::optional<double> number) {
    std::string suffix;
    // group can hold something other than an int, and an int can lie outside the caravan list or
    // name an empty entry; in these cases the name stands without a suffix.
    const int* group = std::get_if<int>(&subject.group);
    if (group && *group >= 0 && std::size_t(*group) < GroupCaravans.size() && GroupCaravans[std::size_t(*group)])
        suffix = " (" + GroupCaravans[std::size_t(*group)]->name + ")";
    composeMessage(subject.gender, subject.name, suffix, decideKind(subject, false), decideKind(subject, true), event,
                   number);
}

void BattleField::generateMessage(const TransportUnit& subject, std::string_view event, std::optional<double> number) {
    // An animal or vehicle has no gender for the log: the texts' first variant.
    composeMessage(1, subject.name(), "", decideKind(subject, false), decideKind(subject, true), event, number);
}

void BattleField::composeMessage(int gender, const std::string& name, const std::string& suffix, int badKind,
                                 int goodKind, std::string_view event, std::optional<double> number) {
    const auto row = std::find_if(std::begin(messageRows), std::end(messageRows),
                                  [&](const MessageRow& r) { return r.event == event; });
    // An event without a row is dropped silently, so a new event needs a row in messageRows to
    // appear in the log.
    if (row == std::end(messageRows)) return;
    int text = row->text;
    int kind = row->neutral ? 2 : row->goodForSubject ? goodKind : badKind;
    bool withNumber = row->withNumber;
    // Written as a negation so that a missing number, zero, a negative value and NaN all lead to
    // the row without a number.
    if (text == 65 && !(number && *number > 0)) {
        text = 3654;
        kind = 2;
        withNumber = false;
    }
    std::string line = Texts::replace(Texts::fetch(text, gender), "@name@", row->withSuffix ? name + suffix : name);
    if (withNumber) line = Texts::replace(line, "@number@", rt::numberToString(number ? *number : NaN));
    addMessage(kind, line);
}

// Stored before the callback runs, so a handler reading interfaceData.Messages already finds the
// new line.
void BattleField::addMessage(int kind, const std::string& text) {
    interfaceData.Messages.push_back({kind, text});
    onMessage(kind, text);
}

rt::SoundChannel BattleField::playSoundAt(const std::string& sound, double x, double y, double factor) {
    // Only registered names play: a name from content is never a path.
    if (!rt::Library::shared().hasSound(sound)) return {};
    rt::SoundChannel channel = rt::Sound::play(sound);
    if (channel.playing()) applySoundTransform(channel, x, y, factor);
    return channel;
}

BattleField::SoundPlacement BattleField::soundPlacementAt(double x, double y, double factor) const {
    const PointRecord p = map2Screen(x, y);
    // map2Screen gives a position within the movable layer, so that layer's current offset is
    // added to get the place on screen.
    const double sx = p.x + (MobilePart ? MobilePart->x : 0), sy = p.y + (MobilePart ? MobilePart->y : 0);
    const double d = std::hypot(sx - screenWidth / 2, sy - screenHeight / 2);
    SoundPlacement out;
    // Volume falls with the fourth power of closeness: full at the centre, 0.0625 of the factor at
    // 2000 pixels and silent from 4000. The max stops the even power from making distant sounds
    // loud again.
    out.volume = std::pow(std::max(4000 - d, 0.0) / 4000, 4) * factor;
    // A source 300 pixels right of the middle pans to 0.5; from 600 pixels on it is fully to one
    // side.
    out.pan = std::clamp((sx - screenWidth / 2) / 600, -1.0, 1.0);
    return out;
}

void BattleField::applySoundTransform(rt::SoundChannel& channel, double x, double y, double factor) const {
    const SoundPlacement placement = soundPlacementAt(x, y, factor);
    channel.setVolumeAndPan(placement.volume, placement.pan);
}

} // namespace q2
