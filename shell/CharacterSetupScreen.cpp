/*
 * Runs the hero creation screen, which edits one Character directly while parts and colors
 * remember what the player picked. The constructor calls init to read the hero's looks, build to
 * create the widgets, then update to bring hero and widgets into line. Handlers that change
 * attributes, gender or portrait parts alter the state and finish with update, so the display
 * logic sits in one place. newLook swaps in another Character, which is why handlers reach the
 * hero through theCharacter at the time of the click. Leaving the screen goes through the onDone
 * and onCancel callbacks.
 */
#include "shell/CharacterSetupScreen.h"

#include <algorithm>
#include <cmath>

#include "Data/Categories.h"
#include "Data/NamePhonetics.h"
#include "Data/Texts.h"
#include "Interface/Button.h"
#include "Interface/ColorFunctions.h"
#include "Interface/Dialogue.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/MathFunctions.h"
#include "IsoEngine/entities/Character.h"
#include "platform/display/Event.h"
#include "platform/text/TextUtil.h"
#include "shell/Qavrelin2.h"
#include "shell/WebLinks.h"

namespace q2 {

// Positions in this list are the part numbers that buttonsOrder uses, so reordering it means
// changing namesOrder and buttonsOrder too.
const std::vector<std::string> CharacterSetupScreen::partsOrder = {
    "head", "hair",     "nose",     "mouth",     "eyes",  "beard",   "eyebrows",
    "ears", "wrinkles", "whiskers", "moustache", "shirt", "necklace"};
// Caption text ids, one per entry of partsOrder in the same order, plus a last one for stubble,
// which is a grade and not a portrait part.
const std::vector<int> CharacterSetupScreen::namesOrder = {1529, 1530, 1531, 1532, 1533, 1534, 1535,
                                                           1536, 1537, 1538, 1539, 1540, 1541, 1542};
// Maps a selector row to a part number: row 2 holds 3, which is "mouth" with caption 1532. The
// value 13 is stubbleIndex and lies past the end of partsOrder, so code using this table must test
// for it before looking up a part.
const std::vector<int> CharacterSetupScreen::buttonsOrder = {0, 1, 3, 4, 2, 6, 5, 7, 8, 10, 9, 13, 11, 12};
// Shares its order with colorNames and colourRanges; all three need the same length.
const std::vector<std::string> CharacterSetupScreen::colorsOrder = {"skin",       "hair",     "lips", "eyes",
                                                                    "eyeSockets", "eyebrows", "beard"};
const std::vector<int> CharacterSetupScreen::colorNames = {1543, 1530, 1544, 1533, 1545, 1535, 1546};

namespace {

constexpr int titleText = 1525, nameText = 1526, genderText = 1527, poolText = 1528, cancelText = 634,
              newLookText = 1547, doneText = 1229, randomNameText = 1548, randomAttributesText = 1549, helpText = 7102;
constexpr int attributeTexts[] = {944, 945, 946, 947};
constexpr int stubbleIndex = 13; // in namesOrder
// Counted in characters, and applied to typing only; a name set by code may be longer.
constexpr int maxNameLength = 30;
constexpr unsigned parchment = 0xF1E2C0;

// Limits for one colour part: hue in degrees, saturation and value in percent. The constructor
// copies them into the matching ColorPartRecord.
struct ColourRange {
    double minH, maxH, minS, maxS, minV, maxV;
};
const ColourRange colourRanges[] = {{10, 30, 20, 35, 25, 100}, {0, 360, 0, 100, 0, 100}, {0, 360, 20, 100, 0, 50},
                                    {10, 240, 0, 50, 0, 75},   {0, 360, 0, 100, 0, 100}, {0, 360, 0, 100, 0, 100},
                                    {0, 360, 0, 100, 0, 100}};

// Turns a part name into the Character member that holds its chosen option, so one loop can read
// and write every part. A name outside the map makes at() throw.
double Character::*portraitField(const std::string& part) {
    static const std::map<std::string, double Character::*> fields = {
        {"head", &Character::portraitHead},           {"hair", &Character::portraitHair},
        {"nose", &Character::portraitNose},           {"mouth", &Character::portraitMouth},
        {"eyes", &Character::portraitEyes},           {"beard", &Character::portraitBeard},
        {"eyebrows", &Character::portraitEyebrows},   {"ears", &Character::portraitEars},
        {"wrinkles", &Character::portraitWrinkles},   {"whiskers", &Character::portraitWhiskers},
        {"moustache", &Character::portraitMoustache}, {"shirt", &Character::portraitShirt},
        {"necklace", &Character::portraitNecklace}};
    return fields.at(part);
}

// The index is the attribute number that the handlers and attributeTexts use, so both lists must
// keep the same order.
double Character::*const attributeFields[] = {&Character::basePhysical, &Character::baseAgility,
                                              &Character::baseAccuracy, &Character::baseIntelligence};

// The shown colour as HSV: the channels times the brightness factor.
HSVColor shownHsv(const ColorRecord& c) { return ColorFunctions::rgb2hsv(c.r * c.bc, c.g * c.bc, c.b * c.bc); }

std::string upper(int id, int maxLength = 0) { return rt::toUpper(Texts::fetch(id, 0, maxLength)); }

// Adds the text to the container at once; the returned pointer matters only to callers that change
// the text later.
std::shared_ptr<EngineText> label(rt::Container& into, const std::string& text, double x, double y, double size = 12,
                                  const std::string& align = "left", double width = NAN) {
    auto t = std::make_shared<EngineText>(text, parchment, size, align, x, y, width, NAN, false, false, "", "bold");
    into.addChild(t);
    return t;
}

// Wraps the action in Qavrelin2::guarded itself, so callers pass the bare function.
std::shared_ptr<Button> arrow(rt::Container& into, bool next, double x, double y, std::function<void()> click) {
    auto b = std::make_shared<Button>(
        7, [click] { Qavrelin2::guarded("hero creation", click); }, next ? ">" : "<");
    b->x = x;
    b->y = y;
    into.addChild(b);
    return b;
}

// Draws both shapes around x, y in the container's space, but returns only the inner dot: update
// shows or hides it to mark the choice while the ring stays.
rt::ShapePtr radioDot(rt::Container& into, double x, double y) {
    auto ring = into.make<rt::Shape>();
    ring->graphics.beginFill(0xFFFFFF);
    ring->graphics.drawCircle(x, y, 8);
    ring->graphics.endFill();
    auto dot = into.make<rt::Shape>();
    dot->graphics.beginFill(0x231710);
    dot->graphics.drawCircle(x, y, 4);
    dot->graphics.endFill();
    return dot;
}

} // namespace

CharacterSetupScreen::CharacterSetupScreen(std::shared_ptr<Character> setCharacter)
    : theCharacter(std::move(setCharacter)) {
    // Without a hero to edit, a new one starts at age 25 with 5 in each of the four attributes, so
    // 20 points are already spent when the pool is worked out below.
    if (!theCharacter) {
        CharacterSettings settings;
        settings.age = 25;
        theCharacter = std::make_shared<Character>(settings);
        for (auto field : attributeFields) theCharacter.get()->*field = 5;
        theCharacter->gender = 1;
    }
    double sum = 0;
    for (auto field : attributeFields) sum += theCharacter.get()->*field;
    // A hero who arrives with more than pointsTotal spent gets an empty pool, not a negative one.
    availablePoints = std::max(0, int(pointsTotal - sum));

    // Must come before update, which takes the wanted options and the default hue and saturation
    // from what init stores.
    init();
    for (std::size_t i = 0; i < colorsOrder.size(); ++i) {
        ColorPartRecord& c = colors[colorsOrder[i]];
        const ColourRange& r = colourRanges[i];
        c.minH = r.minH, c.maxH = r.maxH, c.minS = r.minS, c.maxS = r.maxS, c.minV = r.minV, c.maxV = r.maxV;
    }
    HSVColor skin = shownHsv(theCharacter->skinColor), stubble = shownHsv(theCharacter->bristleColor);
    // update lowers saturation and value by 10 each per stubble grade, so a combined difference of
    // 20 is one grade. Skin at 30 and 80 with stubble at 10 and 60 gives 40 / 20 = 2. Adding 0.5
    // before floor rounds to the nearest grade, and the clamp keeps it within the selector's
    // range.
    double grade = std::floor((skin.s - stubble.s + skin.v - stubble.v) / 20 + 0.5);
    bristleGrade = int(std::clamp(grade, 0.0, double(maxBristleGrades - 1)));

    // build leaves the value labels and portrait holder empty, and update fills them. The picker
    // is added after both so that it lies above the panel.
    build();
    update();
    colorPicker = std::make_shared<ColorPicker>();
    colorPicker->visible = false;
    addChild(colorPicker);
}

// Takes the hero's present looks as the wanted ones. It must run again whenever theCharacter is
// replaced, or update would write the former hero's portrait options onto the new one.
void CharacterSetupScreen::init() {
    for (const auto& part : partsOrder) parts[part].desired = theCharacter.get()->*portraitField(part);
    for (const auto& part : colorsOrder) {
        ColorPartRecord& c = colors[part];
        c.hsv = shownHsv(theCharacter.get()->*colourField(part));
        // update puts these two back over the hue and saturation it recomputes, so a grey or black
        // colour, which has no hue of its own, keeps the one recorded here.
        c.defaultH = c.hsv.h;
        c.defaultS = c.hsv.s;
    }
}

// Brings hero, portrait and labels into line with the stored choices. The order matters: part
// options and stubble colour are settled before the portrait is drawn from them.
void CharacterSetupScreen::update() {
    Character& hero = *theCharacter;
    for (const auto& part : colorsOrder) {
        ColorPartRecord& c = colors[part];
        const ColorRecord& colour = hero.*colourField(part);
        c.hsv = shownHsv(colour);
        c.hsv.h = c.defaultH;
        c.hsv.s = c.defaultS;
        if (c.box) {
            c.box->graphics.clear();
            c.box->graphics.beginFill(
                unsigned(ColorFunctions::rgb2num(colour.r * colour.bc, colour.g * colour.bc, colour.b * colour.bc)));
            // One pixel smaller on each side than the black frame made in build, which therefore
            // shows as a border.
            c.box->graphics.drawRect(0, 0, 34, 14);
            c.box->graphics.endFill();
        }
    }
    for (std::size_t i = 0; i < partsOrder.size(); ++i) {
        PartRecord& p = parts[partsOrder[i]];
        const std::span<const int> options = hero.getPortraitOptions(partsOrder[i]);
        p.available.assign(options.begin(), options.end());
        // An empty list leaves the hero's field as it is and avoids drawing a random index from 0
        // to -1.
        if (p.available.empty()) continue;
        auto at = [&](double option) { return std::find(p.available.begin(), p.available.end(), option); };
        if (at(p.desired) != p.available.end()) p.currentInd = int(at(p.desired) - p.available.begin());
        else if (p.temporary && at(*p.temporary) != p.available.end())
            p.currentInd = int(at(*p.temporary) - p.available.begin());
        else {
            p.currentInd = int(MathFunctions::random(0, double(p.available.size()) - 1));
            p.temporary = p.available[std::size_t(p.currentInd)];
        }
        hero.*portraitField(partsOrder[i]) = p.available[std::size_t(p.currentInd)];
    }
    const ColorPartRecord& skin = colors["skin"];
    // Gender 2 takes the skin colour itself as stubble. bristleGrade is left alone, so switching
    // back brings the earlier grade back.
    if (hero.gender == 2) hero.bristleColor = hero.skinColor;
    else {
        // Each grade takes 10 off saturation and value, stopping at 0: grade 2 turns 30 and 80
        // into 10 and 60.
        RGBColor rgb = ColorFunctions::hsv2rgb(skin.hsv.h, std::max(0.0, skin.hsv.s - 10.0 * bristleGrade),
                                               std::max(0.0, skin.hsv.v - 10.0 * bristleGrade));
        hero.bristleColor = ColorRecord(rgb, hero.skinColor.bc);
    }
    if (portraitHolder_) {
        // The old portrait has to go first, or each update would stack another one on top.
        portraitHolder_->removeChildren();
        portraitHolder_->addChild(hero.getPortrait(true));
    }
    for (int i = 0; i < int(attributeValues_.size()); ++i)
        attributeValues_[std::size_t(i)]->setText(std::to_string(int(attribute(i))));
    if (poolValue_) poolValue_->setText(std::to_string(availablePoints));
    if (femaleDot_) femaleDot_->visible = hero.gender == 2;
    if (maleDot_) maleDot_->visible = hero.gender != 2;
    // build pushes these labels in row order, so the same index serves selectorValues_ and
    // buttonsOrder.
    for (std::size_t row = 0; row < selectorValues_.size(); ++row) {
        int index = buttonsOrder[row];
        if (index == stubbleIndex) selectorValues_[row]->setText(std::to_string(bristleGrade));
        else {
            const PartRecord& p = parts[partsOrder[std::size_t(index)]];
            // currentInd counts from 0 but the player sees it from 1: index 0 of five options
            // reads "1/5".
            selectorValues_[row]->setText(std::to_string(p.currentInd + 1) + "/" + std::to_string(p.available.size()));
        }
    }
}

double CharacterSetupScreen::attribute(int a) const { return theCharacter.get()->*attributeFields[a]; }

void CharacterSetupScreen::setAttribute(int a, double value) { theCharacter.get()->*attributeFields[a] = value; }

// Moves one point from the attribute to the pool, keeping their total the same. At attributeMin
// nothing moves.
void CharacterSetupScreen::decreaseAttribute(int a) {
    if (attribute(a) > attributeMin) {
        setAttribute(a, attribute(a) - 1);
        ++availablePoints;
    }
    update();
}

// The reverse of decreaseAttribute: it needs a point in the pool and an attribute still below
// attributeMax.
void CharacterSetupScreen::increaseAttribute(int a) {
    if (availablePoints > 0 && attribute(a) < attributeMax) {
        setAttribute(a, attribute(a) + 1);
        --availablePoints;
    }
    update();
}

void CharacterSetupScreen::randomAttributes() {
    for (int a = 0; a < 4; ++a) setAttribute(a, attributeMin);
    // The 4 stands for the points already given as minimums, which fits an attributeMin of 1. The
    // loop ends only if the four attributes can hold pointsTotal between them, so 4 * attributeMax
    // must not be less than that.
    for (int handed = 0; handed < pointsTotal - 4;) {
        int a = int(MathFunctions::random(0, 3));
        // A full attribute is drawn again without counting the point as handed out.
        if (attribute(a) >= attributeMax) continue;
        setAttribute(a, attribute(a) + 1);
        ++handed;
    }
    availablePoints = 0;
    update();
}

void CharacterSetupScreen::randomName() {
    // The name is stored in the hero directly because CHANGE reports the user's edits, not text
    // set by code.
    theCharacter->name = NamePhonetics::randomName(theCharacter->gender);
    if (nameField) nameField->setText(theCharacter->name);
}

// Any value other than 2 is stored as 1. The update that follows fetches the portrait options
// again and recomputes the stubble colour.
void CharacterSetupScreen::clickRadio(int gender) {
    Qavrelin2::clickSound();
    theCharacter->gender = gender == 2 ? 2 : 1;
    update();
}

// row is the selector's place on the screen, not a part number; at() throws if it is out of range.
void CharacterSetupScreen::stepSelector(int row, int step) {
    int index = buttonsOrder.at(std::size_t(row));
    if (index == stubbleIndex) {
        bristleGrade += step;
        // Stepping past either end jumps to the other end, which suits the steps of 1 and -1 that
        // the arrows send.
        if (bristleGrade < 0) bristleGrade = maxBristleGrades - 1;
        if (bristleGrade >= maxBristleGrades) bristleGrade = 0;
    } else {
        PartRecord& p = parts[partsOrder[std::size_t(index)]];
        int n = int(p.available.size());
        if (n > 0) {
            // In C++ the remainder of a negative number is negative, hence the added n: with five
            // options, index 0 and step -1 give -1, then 4.
            p.currentInd = ((p.currentInd + step) % n + n) % n;
            // Storing the choice in desired makes it the player's wish, which update then prefers
            // to any temporary pick.
            p.desired = p.available[std::size_t(p.currentInd)];
        }
    }
    update();
}

void CharacterSetupScreen::clickColorBox(const std::string& part) {
    Qavrelin2::clickSound();
    ColorPartRecord& c = colors.at(part);
    // Read afresh from the hero, because update leaves the default hue and saturation in this
    // record and not those of the current colour.
    c.hsv = shownHsv(theCharacter.get()->*colourField(part));
    auto it = std::find(colorsOrder.begin(), colorsOrder.end(), part);
    colorPicker->update(upper(colorNames[std::size_t(it - colorsOrder.begin())]), c, part, theCharacter, this);
    colorPicker->visible = true;
}

// Age, gender, name, base attributes and caravan carry over, while the looks are whatever the new
// Character starts with. The point pool and stubble grade stay as they were. From here on
// theCharacter is a different object from the one given to the constructor, so the owner has to
// take the finished hero from this screen.
void CharacterSetupScreen::newLook() {
    CharacterSettings settings;
    settings.age = theCharacter->age;
    settings.gender = theCharacter->gender;
    settings.name = theCharacter->name;
    settings.physical = theCharacter->basePhysical;
    settings.agility = theCharacter->baseAgility;
    settings.accuracy = theCharacter->baseAccuracy;
    settings.intelligence = theCharacter->baseIntelligence;
    settings.caravan = theCharacter->caravan;
    theCharacter = std::make_shared<Character>(settings);
    theCharacter->category = PersonCategory::volunteer;
    theCharacter->neverPanic = true;
    // The stored choices still describe the former hero, so they are reloaded before update
    // applies them.
    init();
    update();
}

void CharacterSetupScreen::done() {
    // Done before the callback, so that onDone already finds the hero with the refreshed
    // appearance.
    theCharacter->updateBattlefieldAppearence();
    if (onDone) onDone();
}

void CharacterSetupScreen::cancel() {
    if (onCancel) onCancel();
}

void CharacterSetupScreen::openHelp() { WebLinks::open("instructions", "q2officialinstructions.php?page=4"); }

// Meant to run once, after init: a second call would append more labels to attributeValues_ and
// selectorValues_, whose indices update and the arrows take as attribute and row numbers.
void CharacterSetupScreen::build() {
    auto panel = std::make_shared<Dialogue>(880, 495);
    addChild(panel);
    panel->addToMask(std::make_shared<EngineText>(upper(titleText), 0xFFFFFF, 18, "center", 0, 8, 880, NAN, false,
                                                  false, "", "bold"));
    auto& screen = *this;
    // Gives plain buttons the same wrapping that arrow applies to its own action.
    auto guard = [](std::function<void()> f) { return [f] { Qavrelin2::guarded("hero creation", f); }; };

    // Portrait with the colour rows under it.
    auto backdrop = std::make_shared<ImportedBitmap>("GenericBackgroundLarge.png");
    backdrop->x = 20;
    backdrop->y = 40;
    // Adding 30 to each colour channel lightens the picture behind the portrait.
    backdrop->colorTransform.redOffset = backdrop->colorTransform.greenOffset = backdrop->colorTransform.blueOffset =
        30;
    screen.addChild(backdrop);
    // Sits exactly over the backdrop and stays empty until update puts a portrait in it.
    portraitHolder_ = screen.make<rt::Container>();
    portraitHolder_->x = 20;
    portraitHolder_->y = 40;
    for (std::size_t i = 0; i < colorsOrder.size(); ++i) {
        double y = 300 + 22.0 * double(i);
        ColorPartRecord& c = colors[colorsOrder[i]];
        c.caption = label(screen, upper(colorNames[i], 12) + ":", 20, y);
        auto holder = screen.make<rt::Container>();
        holder->x = 150;
        holder->y = y + 3;
        auto frame = holder->make<rt::Shape>();
        frame->graphics.beginFill(0x000000);
        frame->graphics.drawRect(-1, -1, 36, 16);
        frame->graphics.endFill();
        c.box = holder->make<rt::Shape>();
        holder->buttonMode = true;
        // The listener outlives this loop, so it keeps its own copy of the name.
        std::string part = colorsOrder[i];
        holder->addEventListener(rt::events::CLICK, [this, part](rt::Event&) {
            Qavrelin2::guarded("hero creation", [&] { clickColorBox(part); });
        });
    }

    // Name and gender.
    constexpr double left = 300, right = 600;
    label(screen, upper(nameText, 15) + ":", left, 44);
    auto field = screen.make<rt::Shape>();
    field->graphics.beginFill(0x000000, 0.45);
    // The input box is 216 wide and starts 2 pixels further in, so this dark strip of 220 shows
    // evenly on both sides of it.
    field->graphics.drawRect(left + 110, 42, 220, 22);
    field->graphics.endFill();
    nameField = std::make_shared<EngineText>(theCharacter->name, 0xFFFFFF, 13, "left", left + 112, 43, 216, 20, false,
                                             false, "", "bold");
    nameField->setType(rt::TextFieldType::Input);
    nameField->setMaxChars(maxNameLength);
    // Looks up theCharacter at each edit, so typing still reaches the right hero after newLook has
    // replaced it.
    nameField->addEventListener(rt::events::CHANGE, [this](rt::Event&) { theCharacter->name = nameField->text(); });
    screen.addChild(nameField);
    auto randomNameButton = std::make_shared<Button>(2, guard([this] { randomName(); }), upper(randomNameText, 20));
    randomNameButton->x = left + 345;
    randomNameButton->y = 42;
    screen.addChild(randomNameButton);

    label(screen, upper(genderText, 15) + ":", left, 74);
    // Each radio is one container over its ring, dot and symbol, so a click anywhere on it
    // targets the radio itself.
    auto radio = [&](int gender, double x, const char* icon) {
        auto button = screen.make<rt::Container>();
        // With an alpha of 0 the rectangle is invisible, but it fills the gap between ring and
        // symbol for the pointer.
        button->graphics.beginFill(0xFFFFFF, 0);
        button->graphics.drawRect(x - 10, 72, 40, 22);
        button->graphics.endFill();
        auto dot = radioDot(*button, x, 83);
        auto symbol = std::make_shared<ImportedBitmap>(icon);
        symbol->scaleX = symbol->scaleY = 0.25;
        symbol->x = x + 12;
        symbol->y = 75;
        button->addChild(symbol);
        button->buttonMode = true;
        button->mouseChildren = false;
        button->addEventListener(rt::events::CLICK, [this, gender](rt::Event&) {
            Qavrelin2::guarded("hero creation", [&] { clickRadio(gender); });
        });
        return dot;
    };
    // Only the dots are kept, since they are the only parts of the radios that update changes.
    maleDot_ = radio(1, left + 120, "InterfaceIconMale.png");
    femaleDot_ = radio(2, left + 180, "InterfaceIconFemale.png");

    // Attributes and the pool.
    for (int a = 0; a < 4; ++a) {
        double y = 106 + 22.0 * a;
        label(screen, upper(attributeTexts[a], 25) + ":", left, y);
        arrow(screen, false, left + 200, y + 2, [this, a] { decreaseAttribute(a); });
        // Pushed in attribute order, as update writes attribute i into label i; the text stays
        // empty until then.
        attributeValues_.push_back(label(screen, "", left + 218, y, 12, "center", 30));
        arrow(screen, true, left + 250, y + 2, [this, a] { increaseAttribute(a); });
    }
    label(screen, upper(poolText) + ":", left, 196);
    poolValue_ = label(screen, "", left + 218, 196, 12, "center", 30);
    auto randomAttributesButton =
        std::make_shared<Button>(2, guard([this] { randomAttributes(); }), upper(randomAttributesText, 20));
    randomAttributesButton->x = left + 345;
    randomAttributesButton->y = 150;
    screen.addChild(randomAttributesButton);

    // The two columns of selectors.
    for (std::size_t row = 0; row < buttonsOrder.size(); ++row) {
        // Rows 0 to 6 fill the left column and 7 to 13 the right one, each starting again at y =
        // 236; the last row of each is at 236 + 24 * 6 = 380.
        double x = row < 7 ? left : right, y = 236 + 24.0 * double(row % 7);
        label(screen, upper(namesOrder[std::size_t(buttonsOrder[row])], 20) + ":", x, y);
        int r = int(row);
        arrow(screen, false, x + 180, y + 2, [this, r] { stepSelector(r, -1); });
        selectorValues_.push_back(label(screen, "", x + 196, y, 12, "center", 50));
        arrow(screen, true, x + 248, y + 2, [this, r] { stepSelector(r, 1); });
    }

    // The buttons at the bottom and the help link.
    struct Bottom {
        int text;
        double x;
        std::function<void()> click;
    };
    // The row starts at the left column's edge, with the buttons 150 pixels apart.
    for (const Bottom& b :
         {Bottom{cancelText, left, [this] { cancel(); }}, Bottom{newLookText, left + 150, [this] { newLook(); }},
          Bottom{doneText, left + 300, [this] { done(); }}}) {
        auto button = std::make_shared<Button>(6, guard(b.click), upper(b.text, 20));
        button->x = b.x;
        button->y = 448;
        screen.addChild(button);
    }
    // A label used as a link, so it needs its own hand cursor and guarded listener, which buttons
    // made through guard do not. It spans 750 to 870, inside the panel's 880.
    auto help = label(screen, upper(helpText), right + 150, 452, 12, "center", 120);
    help->setTextColor(0xD8B57A);
    help->buttonMode = true;
    help->addEventListener(rt::events::CLICK,
                           [this](rt::Event&) { Qavrelin2::guarded("hero creation", [&] { openHelp(); }); });
}

// Takes the screen apart for good; clickColorBox uses colorPicker without a check, so it must not
// run afterwards. Leaving the parent comes last because the parent may hold the final shared
// reference to this screen, and no member may be touched once that is gone.
void CharacterSetupScreen::remove() {
    if (colorPicker) colorPicker->remove();
    colorPicker.reset();
    portraitHolder_.reset();
    removeAllEventListeners();
    removeChildren();
    removeFromParent();
}

} // namespace q2
