/*
 * Draws the town's map page and answers the pointer on it. buildTownMap lays down the picture and
 * one set of pins per placed location, updateTownScreen shows or hides them from the town's state,
 * hoverStep fades highlights and names the place pointed at, and a click opens what the location's
 * category calls for. Signs, presets and the town's live locations share one index, so their order
 * must agree. Story sites also use up or check cargo and then hide themselves through the same
 * visible flag that the pins and the pointer test read.
 */
#include "IsoEngine/town/TownMode.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/List.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/game/GameData.h"
#include "IsoEngine/town/HealingFacility.h"
#include "IsoEngine/town/PoliceStation.h"
#include "IsoEngine/town/School.h"
#include "platform/display/Event.h"
#include "platform/display/Stage.h"
#include "platform/media/Sound.h"
#include "platform/serial/Value.h"
#include "platform/text/TextUtil.h"

namespace q2 {

namespace {

constexpr int renameExtension = 5;
constexpr int transmitterItem = 194, bombItem = 208;
constexpr int noTransmitterText = 5782, noBombText = 6732;
constexpr int bombEvent = 108;
// Values of a preset's category, matched in clickOnLocationSign; a location with another value has
// a sign, but a click on it only makes the sound.
constexpr int tradeCategory = 1, healingCategory = 2, conversationCategory = 3, schoolCategory = 4, policeCategory = 5,
              storyCategory = 6;

// A school's or police station's caption: the place and the town.
std::string facilityTitle(const Town& town, const TownLocationPreset& place) {
    return rt::toUpper(Texts::fetch(place.name)) + ", " + rt::toUpper(town.name());
}
// Follows the five transmitter spots in the story subcategories: 1 to 5 install a transmitter, 6
// sets the bomb.
constexpr int bombSite = 6;
// The tip sits at the sign's origin and the head's centre 35 above it. The outline is 2 wider in
// radius and reaches 6 below the tip, which leaves a dark rim around the pin.
constexpr double pinRadius = 20, pinRise = 35, outlineRadius = 22, outlineDrop = 6;
constexpr double symbolScale = 0.7;
// From 0 to the top of 0.7 a highlight takes seven steps, and as many back.
constexpr double highlightStep = 0.1, highlightTop = 0.7;

// The transmitter sites by story spot 1 to 5: town and location.
struct Site {
    // Indexes into GD->Towns and into that town's locations.
    int town, location;
};
constexpr std::array<Site, 5> transmitterSites = {{{66, 3}, {63, 5}, {12, 6}, {40, 5}, {32, 5}}};
constexpr Site bombLocation = {5, 8};

// The symbol table's plain entries by number; composites and the scaled one are built apart.
constexpr std::array<const char*, 35> symbolNames = {
    "",
    "filtericonmarket",
    "filtericonequipmentshop",
    "filtericoncars",
    "filtericonfirstaid",
    "filtericonveterinary",
    "filtericonmechanicalshop",
    "filtericonwater",
    "filtericonperson",
    "filtericongeneralstore",
    "filtericonanimals",
    "filtericonweapons",
    "filtericoncarts",
    "filtericonslaves",
    "filtericonpeople",
    "filtericonroom",
    "filtericontent",
    "filtericonstorage",
    "filtericonhouse",
    "filtericonvolunteers",
    "filtericonbook",
    "filtericonsheriff",
    "filtericonprisoners",
    "",
    "filtericonalkubrapolice",
    "filtericonliberationarmy",
    "filtericonworkforcemerchants",
    "",
    "",
    "filtericonkendo",
    "filtericontransmitter",
    "filtericonbomb",
    "filtericonqubba",
    "filtericonfederation",
    "",
};

// A book between two small emblems, as schools of a trade are marked.
rt::ContainerPtr bookWith(const char* emblem, double scale) {
    // The book is added first so that the emblems lie over it, one at 9.5 to either side and both
    // raised by 1.
    auto drawing = std::make_shared<rt::Container>();
    drawing->addChild(List::librarySymbol("filtericonbook"));
    for (double side : {-9.5, 9.5}) {
        auto small = List::librarySymbol(emblem);
        small->scaleX = small->scaleY = scale;
        small->x = side;
        small->y = -1;
        drawing->addChild(small);
    }
    return drawing;
}

// The pin: a circle above the tip joined to it by a triangle.
void drawPin(rt::Graphics& g, double radius, double rise, double drop, unsigned colour, double alpha) {
    g.beginFill(colour, alpha);
    g.drawCircle(0, -rise, radius);
    // For radius 20 the shoulders are 14 to each side and 14 below the centre. That is 19.8 away
    // from it, just inside the circle, so triangle and head join without a gap.
    const double half = radius * 0.7;
    g.moveTo(-half, -rise + radius * 0.7);
    g.lineTo(0, drop);
    g.lineTo(half, -rise + radius * 0.7);
    g.lineTo(-half, -rise + radius * 0.7);
    g.endFill();
}

// A pin of the foreground's texture with the symbol cut out of it.
rt::ContainerPtr pinWithSymbol(int symbol, unsigned colour, double alpha) {
    auto pin = std::make_shared<rt::Container>();
    // The Erase blend of the symbol needs a Layer parent: it then cuts a hole in this pin only,
    // through which the outline and the map show.
    pin->blendMode = rt::BlendMode::Layer;
    drawPin(pin->graphics, pinRadius, pinRise, 0, colour, alpha);
    auto cut = TownMode::getLocationSymbol(symbol);
    cut->scaleX = cut->scaleY = symbolScale;
    cut->y = -pinRise;
    cut->blendMode = rt::BlendMode::Erase;
    pin->addChild(cut);
    // Sign and highlight ignore the mouse, so a click on them reaches the outline below, the part
    // that carries the listener.
    pin->mouseEnabled = false;
    pin->mouseChildren = false;
    return pin;
}

bool finite(double v) { return std::isfinite(v); }

} // namespace

// Gives a pointer into the preset's own list, or null when there is no town or the index is out of
// range; callers have to test it.
const TownLocationPreset* TownMode::locationPreset(int index) const {
    const Town* place = townObject();
    if (!place || index < 0) return nullptr;
    const auto& list = place->preset().locations;
    return std::size_t(index) < list.size() ? &list[std::size_t(index)] : nullptr;
}

rt::ContainerPtr TownMode::getLocationSymbol(int symbol) {
    // Composites and the scaled drawing come before the table lookup. Numbers 23, 27, 28 and 34
    // are empty strings in the table, so a new composite needs its case here as well as its blank
    // entry there.
    switch (symbol) {
    case 22: {
        auto drawing = List::librarySymbol("filtericonprisoners");
        drawing->scaleX = drawing->scaleY = 0.8;
        // The holder keeps the 0.8 scale on the inner drawing. pinWithSymbol sets the scale of
        // what it receives, which would otherwise overwrite it.
        auto holder = std::make_shared<rt::Container>();
        holder->addChild(drawing);
        return holder;
    }
    case 23: return bookWith("filtericonsheriff", 0.3);
    case 27: return bookWith("filtericonmechanicalshop", 0.4);
    case 28: return bookWith("filtericonveterinary", 0.4);
    case 34: return bookWith("filtericonfirstaid", 0.4);
    default: break;
    }
    // A number the table has no drawing for shows an empty pin.
    if (symbol < 1 || std::size_t(symbol) >= symbolNames.size() || !*symbolNames[std::size_t(symbol)])
        return std::make_shared<rt::Container>();
    return List::librarySymbol(symbolNames[std::size_t(symbol)]);
}

void TownMode::buildTownMap() {
    TownLayer& page = screens[1];
    townPicture = std::make_shared<ImportedBitmap>("town" + std::to_string(town) + ".png");
    townPicture->x = pictureX;
    townPicture->y = pictureY;
    page.stencil->addChild(townPicture);
    const Town* place = townObject();
    if (!place) return;
    const auto& presets = place->preset().locations;
    // Sized by the presets before any sign is built, so each sign sits at its location's index.
    // Entries without a position keep a null outline, which the loops below test for.
    locationSigns.resize(presets.size());
    // The first location lies on top, so a click picks the sign the pointer test names.
    for (std::size_t i = presets.size(); i-- > 0;) buildLocationSign(int(i), presets[i]);
}

void TownMode::buildLocationSign(int index, const TownLocationPreset& preset) {
    // A location without a place on the picture has no sign.
    if (!finite(preset.x) || !finite(preset.y)) return;
    LocationSign& s = locationSigns[std::size_t(index)];
    TownLayer& page = screens[1];
    const double x = pictureX + preset.x, y = pictureY + preset.y;

    // Adding order is stacking order: outline at the bottom, then the sign, then the highlight.
    s.outline = page.content->make<rt::Container>();
    drawPin(s.outline->graphics, outlineRadius, pinRise, outlineDrop, 0x1E1610, 0.55);
    s.outline->x = x;
    s.outline->y = y;
    s.outline->buttonMode = true;
    // Captures the index and not the preset, so the click reads the town's state as it is at that
    // moment.
    s.clickListener =
        s.outline->addEventListener(rt::events::CLICK, [this, index](rt::Event&) { clickOnLocationSign(index); });

    s.sign = pinWithSymbol(preset.symbol, 0xB9843F, 1);
    s.sign->x = x;
    s.sign->y = y;
    page.content->addChild(s.sign);

    // The same pin in a lighter colour, laid exactly over the sign. It starts fully transparent
    // and hoverStep raises its alpha, so the sign seems to light up.
    s.highlight = pinWithSymbol(preset.symbol, 0xF1E2C0, 1);
    s.highlight->x = x;
    s.highlight->y = y;
    s.highlight->alpha = 0;
    page.content->addChild(s.highlight);
}

void TownMode::updateTownScreen() {
    const Town* place = townObject();
    if (!place) return;
    // Signs are counted from the presets and visibility from the town's own locations. Both bounds
    // are needed, as the two lists may differ in length.
    for (std::size_t i = 0; i < locationSigns.size() && i < place->locations.size(); ++i) {
        LocationSign& s = locationSigns[i];
        if (!s.outline) continue;
        const bool shown = place->locations[i].visible;
        s.outline->visible = s.sign->visible = s.highlight->visible = shown;
    }
    // Extensions place their controls on the screen shown: one still being built, held or
    // torn down is not it.
    if (GD && GD->currentScreenContainer.get() == this)
        GameData::executeDLCFunction(renameExtension, "updateChangeNameButton", rt::Value(town));
}

// Returns the lowest index whose visible pin lies under the point, given in stage coordinates. The
// outline stands for the whole pin, as it is the largest of the three shapes.
std::optional<int> TownMode::hoveredLocation(double stageX, double stageY) const {
    const Town* place = townObject();
    if (!place) return std::nullopt;
    // The page is clipped: a sign's part outside it is not there to point at.
    const rt::Point local = screens[1].disp->globalToLocal({stageX, stageY});
    // The page is half-open: a point at exactly pageWidth or pageHeight is already outside.
    if (local.x < 0 || local.y < 0 || local.x >= pageWidth || local.y >= pageHeight) return std::nullopt;
    for (std::size_t i = 0; i < locationSigns.size() && i < place->locations.size(); ++i) {
        const LocationSign& s = locationSigns[i];
        if (s.outline && place->locations[i].visible && s.outline->hitTestPoint(stageX, stageY, true)) return int(i);
    }
    return std::nullopt;
}

// Advances the highlights by one step per call and returns the upper-cased name under the pointer,
// or nothing. It has to be called repeatedly for the fade to run.
std::optional<std::string> TownMode::hoverStep() {
    const rt::Stage* on = stage();
    const Town* place = townObject();
    if (!on || !place) return std::nullopt;
    const std::optional<int> hovered = hoveredLocation(on->pointerX(), on->pointerY());
    for (std::size_t i = 0; i < locationSigns.size() && i < place->locations.size(); ++i) {
        LocationSign& s = locationSigns[i];
        if (!s.highlight || !place->locations[i].visible) continue;
        // The pin pointed at gains 0.1 and every other visible one loses 0.1, so on moving from
        // one to the next both fade at once. The clamp holds them between 0 and 0.7.
        const double step = hovered && std::size_t(*hovered) == i ? highlightStep : -highlightStep;
        s.highlight->alpha = std::clamp(s.highlight->alpha + step, 0.0, highlightTop);
    }
    if (!hovered) return std::nullopt;
    return rt::toUpper(locationName(*hovered));
}

// Names a location, by its character where there is one to talk to and the preset does not force
// the place's name. An unknown index gives an empty string.
std::string TownMode::locationName(int index) const {
    const Town* place = townObject();
    const TownLocationPreset* preset = locationPreset(index);
    if (!place || !preset || std::size_t(index) >= place->locations.size()) return {};
    const TownLocation& location = place->locations[std::size_t(index)];
    if (preset->category == conversationCategory && !preset->forceName && location.character) {
        const std::string id = Dialogues::characterName(*location.character);
        // The character's name arrives as a text number written in a string, hence the conversion
        // before the fetch. An empty one falls through to the location's own name.
        if (!id.empty()) return Texts::fetch(int(rt::stringToNumber(id)));
    }
    return Texts::fetch(location.name);
}

// Sends a click on to the window, conversation or story step of the location's category. Facility
// windows are filled before they are made visible, and a window that does not exist is passed
// over.
void TownMode::clickOnLocationSign(int index) {
    if (GameData::soundFXOn) rt::Sound::play("SFXClick");
    Town* place = townObject();
    const TownLocationPreset* preset = locationPreset(index);
    if (!GD || !place || !preset || std::size_t(index) >= place->locations.size()) return;
    const TownLocation& location = place->locations[std::size_t(index)];
    switch (preset->category) {
    case tradeCategory: openTradeLocation(index); break;
    case conversationCategory:
        // A place whose character is gone has no one to talk to.
        if (location.character) GD->setMode(GameData::conversationMode, *location.character);
        break;
    case storyCategory:
        // The range check keeps installStoryItem within the table of sites.
        if (preset->subCategory >= 1 && preset->subCategory <= int(transmitterSites.size()))
            installStoryItem(preset->subCategory);
        else if (preset->subCategory == bombSite) setBomb();
        break;
    case healingCategory:
        if (!healingFacility) break;
        healingFacility->setFacility(place, &place->locations[std::size_t(index)], getLocationSymbol(preset->symbol),
                                     preset->subCategory);
        healingFacility->visible = true;
        break;
    case schoolCategory:
        if (!school) break;
        school->setFacility(preset->studies, preset->price, &place->locations[std::size_t(index)],
                            facilityTitle(*place, *preset), getLocationSymbol(preset->symbol));
        school->visible = true;
        break;
    case policeCategory:
        if (!policeStation) break;
        policeStation->setFacility(preset->faction, preset->reward, facilityTitle(*place, *preset),
                                   getLocationSymbol(preset->symbol));
        policeStation->visible = true;
        break;
    default: break;
    }
}

namespace {

// Gender of the first person in the player's caravan, used to choose the wording of a refusal; 0
// when there is no caravan or nobody in it.
int leaderGender(const GameData& game) {
    const Caravan* player = game.Caravans.empty() ? nullptr : game.Caravans[0].get();
    return player && !player->People.empty() ? player->People[0]->gender : 0;
}

// Clears the visible flag in the game's data, not just on the page, so the place stays hidden when
// the map is drawn again. A site that does not exist is ignored.
void hideLocation(GameData& game, Site site) {
    if (std::size_t(site.town) >= game.Towns.size() || !game.Towns[std::size_t(site.town)]) return;
    auto& locations = game.Towns[std::size_t(site.town)]->locations;
    if (std::size_t(site.location) < locations.size()) locations[std::size_t(site.location)].visible = false;
}

} // namespace

// Expects a spot from 1 to 5 and a valid GD, both checked by clickOnLocationSign. Without a
// transmitter in the cargo it only shows a message.
void TownMode::installStoryItem(int site) {
    Caravan* player = GD->Caravans.empty() ? nullptr : GD->Caravans[0].get();
    if (!player || !player->findCargo(transmitterItem)) {
        showMessage(Texts::fetch(noTransmitterText, leaderGender(*GD)));
        return;
    }
    // One transmitter is used up per site, and it is counted only while a story object exists.
    player->reduceCargo(transmitterItem, 1);
    if (GD->Story) GD->Story->transmittersInstalled += 1;
    // Spots count from 1 and the table from 0: spot 3 reads entry 2, which is town 12, location 6.
    hideLocation(*GD, transmitterSites[std::size_t(site - 1)]);
    setScreen();
    updateBottomLine();
}

// Needs the bomb in the cargo but, unlike installing a transmitter, does not take it out.
void TownMode::setBomb() {
    const Caravan* player = GD->Caravans.empty() ? nullptr : GD->Caravans[0].get();
    if (!player || !player->findCargo(bombItem)) {
        showMessage(Texts::fetch(noBombText, leaderGender(*GD)));
        return;
    }
    hideLocation(*GD, bombLocation);
    setScreen();
    updateBottomLine();
    // The event comes last, so the site is already hidden and the page refreshed when it starts.
    GD->storyInterface.executeMajorEvent(bombEvent);
}

} // namespace q2
