/*
 * Builds and fills the menu's log, a paper sheet with bookmarks for economy, missions and
 * relations. buildLog creates the pages, and updateLog then draws the sheet's outline around the
 * current bookmark, shows that page and fills it from the game data. For the price list,
 * initKnownPrices groups the known prices by item and updateKnownPrices shows one group. The
 * groups hold positions in GD->knownPrices and no copies, so they have to be rebuilt after that
 * list changes. removeLog empties logPages, which turns updateLog into a no-op.
 */
#include <algorithm>
#include <cmath>

#include "Data/Dialogues.h"
#include "Data/Presets.h"
#include "Data/Qavrelin2MainStory.h"
#include "Data/Texts.h"
#include "Interface/EngineText.h"
#include "Interface/ImportedBitmap.h"
#include "Interface/MathFunctions.h"
#include "Interface/RepeatedGraphics.h"
#include "Interface/ScrollableArea.h"
#include "IsoEngine/caravan_menu/CaravanMenu.h"
#include "IsoEngine/economy/ConsProdGraph.h"
#include "IsoEngine/economy/Town.h"
#include "IsoEngine/entities/Caravan.h"
#include "IsoEngine/entities/Character.h"
#include "IsoEngine/entities/Item.h"
#include "IsoEngine/game/GameData.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Event.h"
#include "platform/display/Filters.h"
#include "platform/display/Stage.h"
#include "platform/media/Library.h"
#include "platform/text/TextUtil.h"
#include "shell/ScreenParts.h"

namespace q2 {

namespace {

using screenParts::upper;

constexpr const char* paperPicture = "TownBG.jpg";
constexpr unsigned ink = 0x000000, bookmarkInk = 0x1E1610, sheetEdge = 0x171610;
constexpr double sheetX = 10, sheetY = 10, bookmarkY = 12, labelSize = 14;
constexpr double printRed = 0.3, printGreen = 0.2, printBlue = 0.1, darkening = 0.3;
// The town picture stays a faint watermark under a parchment wash, so the print reads on it.
constexpr double paperWash = 0.88;
// These are the category numbers held in logCategories. currLogCategory is a position in that list
// and must not be compared with them.
constexpr int economy = 1, missions = 2, relations = 3;
constexpr int notMeasured[] = {34, 35, 37}; // story characters whose attitude the log keeps to itself

// Inside the sheet: the areas stand 10 pixels in from its sides, their bars included.
constexpr double areaX = 20, areaWidth = 610, barWidth = 10;
// The chart's box ends at 48 + 180 = 228, followed by the rule at 236 and the price selector at
// 246.
constexpr double graphY = 48, graphWidth = 620, graphHeight = 180, ruleY = 236;
constexpr double selectorY = 246, arrowSize = 20, prevX = 200, nextX = 620, headsY = 274;
constexpr double listY = 294, listHeight = 155, rowHeight = 20;
constexpr double acceptedHeadY = 54, acceptedY = 70, missionHeight = 160, halfWidth = 290;
// With its bar the completed list spans 20 to 320 and the failed one 340 to 640, which is also the
// right edge of the accepted list above.
constexpr double finishedHeadY = 252, finishedY = 268, failedX = 340;
constexpr double mainY = 50, mainHeight = 400, lineWidth = 600;

std::shared_ptr<rt::Filter> softShadow() {
    return std::make_shared<rt::DropShadowFilter>(3, 45, 0x000000, 0.6, 5, 5, 1, 2);
}

// A line of the sheet; one given a width is one line high, so it covers nothing below it.
std::shared_ptr<EngineText> print(rt::Container& into, const std::string& text, double size, const std::string& align,
                                  double x, double y, double width = NAN) {
    auto t = std::make_shared<EngineText>(text, ink, size, align, x, y, width, std::isnan(width) ? NAN : 20.0);
    into.addChild(t);
    return t;
}

// width does not include the scroll bar, but the frame does: a width of 610 gives a frame of 610 +
// 10 + 6 = 626, standing 3 pixels out on each side.
std::shared_ptr<ScrollableArea> framedArea(rt::Container& into, double x, double y, double width, double height) {
    auto frame = into.make<rt::Shape>();
    frame->graphics.lineStyle(1, ink);
    frame->graphics.drawRect(x - 3, y - 3, width + barWidth + 6, height + 6);
    auto area = std::make_shared<ScrollableArea>(width, height, NAN, NAN, true, false, true, 3, barWidth);
    area->x = x;
    area->y = y;
    into.addChild(area);
    return area;
}

// A holder the pointer passes through: a picture counts as a hit on its parent otherwise, and
// the print layer's full-stage pictures would cover the bookmarks and the tabs.
rt::Container& passive(rt::Container& into) {
    auto holder = into.make<rt::Container>();
    holder->mouseEnabled = holder->mouseChildren = false;
    return *holder;
}

// A black square with an arrow cut out of it.
rt::ContainerPtr arrowButton(int shape, double x, double y) {
    auto button = std::make_shared<rt::Container>();
    // Layer draws the button by itself before it joins the page, so the Erase arrow cuts a hole
    // only in this black square and not in what lies behind it.
    button->blendMode = rt::BlendMode::Layer;
    button->graphics.beginFill(ink);
    button->graphics.drawRect(0, 0, arrowSize, arrowSize);
    button->graphics.endFill();
    auto arrow = button->make<RepeatedGraphics>(shape, 0xFFFFFF);
    arrow->x = arrow->y = arrowSize / 2;
    arrow->scaleX = arrow->scaleY = 1.4;
    arrow->blendMode = rt::BlendMode::Erase;
    button->x = x;
    button->y = y;
    button->buttonMode = true;
    button->mouseChildren = false;
    return button;
}

std::string line(const std::string& name, double value) { return name + ": " + CaravanMenu::relationValue(value); }

// Turns two times in seconds into whole days, with halves going up: 129600 seconds are 1.5 days
// and give "2". A time of 0 or NaN means that there is none, and gives "-".
std::string daysSince(double now, double time) {
    if (time == 0 || std::isnan(time)) return "-";
    return rt::numberToString(std::floor((now - time) / 86400 + 0.5));
}

// NaN marks a price that is not known. A price of 0 is a real value and is printed.
std::string priceText(double price) { return std::isnan(price) ? "-" : MathFunctions::NumberFormat(price, 2); }

} // namespace

// Adds its parts from back to front: bookmarks, sheet, chart, print layer. Bookmarks and pages are
// both made in the order of logCategories, so one index serves for both lists; updateLog depends
// on that.
void CaravanMenu::buildLog() {
    rt::Container& controls = *categoriesNormal[logPage];
    const auto count = double(logCategories.size());
    // The bookmarks and the gaps between them fill the sheet's width. Three of them on a sheet of
    // 620 with gaps of 10, for example, would be (620 - 20) / 3 = 200 wide.
    logBookmarkWidth = (logSheetWidth - (count - 1) * logBookmarkGap) / count;
    // Reckons with 9 pixels a letter and a margin of 10: a width of 200 allows 190 / 9, cut to 21
    // letters.
    const int labelLength = int(std::floor((logBookmarkWidth - 10) / 9));
    const auto paper = rt::Library::shared().pictureOrFallback(paperPicture);

    for (std::size_t i = 0; i < logCategories.size(); ++i) {
        LogBookmark mark;
        mark.category = logCategories[i];
        mark.disp = controls.make<rt::Container>();
        mark.disp->x = sheetX + double(i) * (logBookmarkWidth + logBookmarkGap);
        mark.disp->y = bookmarkY;
        mark.disp->graphics.beginBitmapFill(paper);
        mark.disp->graphics.drawRect(0, 0, logBookmarkWidth, logTabHeight);
        mark.disp->graphics.beginFill(screenParts::parchment, paperWash);
        mark.disp->graphics.drawRect(0, 0, logBookmarkWidth, logTabHeight);
        mark.disp->graphics.endFill();
        mark.disp->filters = {softShadow()};
        // Added before the label, so it darkens the paper but not the writing.
        mark.darken = mark.disp->make<rt::Shape>();
        mark.darken->graphics.beginFill(0x000000, darkening);
        mark.darken->graphics.drawRect(0, 0, logBookmarkWidth, logTabHeight);
        mark.darken->graphics.endFill();
        mark.text = mark.disp->make<EngineText>(upper(logCategoryNames[std::size_t(mark.category)], labelLength),
                                                bookmarkInk, labelSize, "center", 0, 0, logBookmarkWidth, 20);
        mark.text->centreGlyphsOn(logTabHeight / 2);
        mark.disp->buttonMode = true;
        mark.disp->mouseChildren = false;
        listeners_.emplace_back(mark.disp.get(), mark.disp->addEventListener(rt::events::CLICK, [this](rt::Event& e) {
            clickOnLogBookmark(&e);
        }));
        logBookmarks.push_back(std::move(mark));
    }

    // Left empty here; updateLog draws it, because its shape depends on the current bookmark.
    logFG = controls.make<rt::Shape>();
    logFG->x = sheetX;
    logFG->y = sheetY;
    logFG->filters = {softShadow()};

    // The chart keeps its own colours, on the sheet under the print layer: its texts reach
    // below its box, and would take the arrows' clicks from above.
    economyGraph = controls.make<ConsProdGraph>(graphWidth, graphHeight);
    economyGraph->x = areaX;
    economyGraph->y = graphY;
    economyGraph->visible = false;

    // The print layer: the brown-tinted foreground shows only where the pages have ink, as
    // if printed on the sheet.
    logLayer = controls.make<rt::Container>();
    logLayer->blendMode = rt::BlendMode::Layer;
    // Only the layer itself ignores the pointer. Its children still receive it, which the arrows
    // and the scroll areas inside need.
    logLayer->mouseEnabled = false;
    auto noise = std::make_shared<ImportedBitmap>("InterfaceForeground.png");
    noise->colorTransform.redMultiplier = printRed;
    noise->colorTransform.greenMultiplier = printGreen;
    noise->colorTransform.blueMultiplier = printBlue;
    passive(*logLayer).addChild(noise);
    logNoise = noise;
    logAlphas = logLayer->make<rt::Container>();
    // Alpha makes the opacity of these contents a mask for the foreground already in logLayer, and
    // it works only because that parent is a Layer. What counts on the pages is therefore how
    // opaque the ink is, not its colour.
    logAlphas->blendMode = rt::BlendMode::Alpha;
    logAlphas->mouseEnabled = false;
    // A fully transparent picture as large as the stage gives the mask opacity 0 over its whole
    // area, so that the foreground shows only through the print.
    passive(*logAlphas).make<rt::Bitmap>(std::make_shared<rt::BitmapData>(rt::stageWidth, rt::stageHeight, true, 0));
    // Stands in for the label of the current bookmark, which updateLog hides. It is centred in the
    // tab's width less 5 pixels on each side.
    logCurrName = print(*logAlphas, "", labelSize, "center", 0, 0, logBookmarkWidth - 10);
    logCurrName->centreGlyphsOn(sheetY + logTabHeight / 2);

    for (const int category : logCategories) {
        LogPage page;
        page.category = category;
        page.disp = logAlphas->make<rt::Container>();
        // Pages start hidden; updateLog shows the current one.
        page.disp->visible = false;
        rt::Container& sheet = *page.disp;
        if (category == economy) {
            auto rule = sheet.make<rt::Shape>();
            rule->graphics.beginFill(ink);
            rule->graphics.drawRect(areaX, ruleY, areaWidth + barWidth, 2);
            rule->graphics.endFill();

            KnownPricesArea& k = knownPricesArea;
            k.disp = sheet.make<rt::Container>();
            const double middle = selectorY + arrowSize / 2;
            k.priceFor = print(*k.disp, upper(6803, 15) + ":", labelSize, "left", areaX + 5, 0);
            k.priceFor->centreGlyphsOn(middle);
            // Under the arrows: a drawing takes the pointer within its bounds.
            auto selectorFrame = k.disp->make<rt::Shape>();
            selectorFrame->graphics.lineStyle(1, ink);
            selectorFrame->graphics.drawRect(prevX - 4, selectorY - 4, nextX - prevX + 8, arrowSize + 8);
            k.prevButton = arrowButton(1, prevX, selectorY);
            // nextX is the right edge of the selector, so this arrow starts at 620 - 20 = 600. The
            // item name gets the 620 - 200 - 40 = 380 pixels between the arrows.
            k.nextButton = arrowButton(2, nextX - arrowSize, selectorY);
            k.itemName =
                print(*k.disp, "---", labelSize, "center", prevX + arrowSize, 0, nextX - prevX - 2 * arrowSize);
            k.itemName->centreGlyphsOn(middle);
            for (const auto& arrow : {k.prevButton, k.nextButton}) {
                k.disp->addChild(arrow);
                listeners_.emplace_back(arrow.get(), arrow->addEventListener(rt::events::CLICK, [this](rt::Event& e) {
                    scrollKnownPrices(&e);
                }));
            }
            k.locationTitle = print(*k.disp, upper(6805), 12, "left", areaX + 10, headsY);
            // The offsets 290, 390 and 490 are repeated for the cells in updateKnownPrices, which
            // count them from the list's left edge. Change them in both places, or the headings no
            // longer stand over their columns.
            k.buyTitle = print(*k.disp, upper(1298, 8), 12, "center", areaX + 290, headsY, 100);
            k.sellTitle = print(*k.disp, upper(1328, 8), 12, "center", areaX + 390, headsY, 100);
            k.daysAgoTitle = print(*k.disp, upper(6804, 10), 12, "center", areaX + 490, headsY, 120);
            k.listArea = framedArea(*k.disp, areaX, listY, areaWidth, listHeight);
        } else if (category == missions) {
            auto head = [&sheet](int text, double x, double centre, double width) {
                auto t = print(sheet, upper(text), labelSize, "center", x, 0, width);
                t->centreGlyphsOn(centre);
                return t;
            };
            // A page sets only the areas of its own category. The others stay null, which is why
            // removeLog tests each before using it.
            page.inProgressText = head(2201, areaX, acceptedHeadY, areaWidth);
            page.acceptedArea = framedArea(sheet, areaX, acceptedY, areaWidth, missionHeight);
            page.completedText = head(2202, areaX, finishedHeadY, halfWidth);
            page.completedArea = framedArea(sheet, areaX, finishedY, halfWidth, missionHeight);
            page.failedText = head(2203, failedX, finishedHeadY, halfWidth);
            page.failedArea = framedArea(sheet, failedX, finishedY, halfWidth, missionHeight);
        } else if (category == relations) {
            page.mainArea = framedArea(sheet, areaX, mainY, areaWidth, mainHeight);
        }
        logPages.push_back(std::move(page));
    }
}

// Finds the bookmark by the object that owns the listener. A null event or an unknown target
// changes nothing. The page is filled again even if the bookmark is already the current one, but
// then without the sound.
void CaravanMenu::clickOnLogBookmark(rt::Event* event) {
    const rt::DisplayObject* target = event ? event->currentTarget : nullptr;
    const auto found = std::find_if(logBookmarks.begin(), logBookmarks.end(),
                                    [target](const LogBookmark& mark) { return mark.disp.get() == target; });
    if (found == logBookmarks.end()) return;
    const int position = int(found - logBookmarks.begin());
    if (position != currLogCategory) sound("SFXPage");
    currLogCategory = position;
    updateLog();
}

// Call this after a change of currLogCategory or of the data shown. It brings the position into
// range, redraws the sheet, switches the pages and fills only the visible one.
void CaravanMenu::updateLog() {
    if (logPages.empty()) return;
    currLogCategory = std::clamp(currLogCategory, 0, int(logPages.size()) - 1);
    const auto current = std::size_t(currLogCategory);
    // b is the left edge of the current tab, counted from the sheet's edge: position 2 with a
    // width of 200 and a gap of 10 gives 420.
    const double b = double(currLogCategory) * (logBookmarkWidth + logBookmarkGap), w = logBookmarkWidth;

    rt::Graphics& g = logFG->graphics;
    g.clear();
    // Goes once around the sheet and the current tab as a single shape, so no edge shows between
    // them. It is used twice, first for the paper picture without a line, then for the wash with
    // the edge line.
    auto outline = [&] {
        g.moveTo(0, logTabHeight);
        g.lineTo(b, logTabHeight);
        g.lineTo(b, 0);
        g.lineTo(b + w, 0);
        g.lineTo(b + w, logTabHeight);
        g.lineTo(logSheetWidth, logTabHeight);
        g.lineTo(logSheetWidth, logSheetHeight);
        g.lineTo(0, logSheetHeight);
        g.lineTo(0, logTabHeight);
        g.endFill();
    };
    g.beginBitmapFill(rt::Library::shared().pictureOrFallback(paperPicture));
    outline();
    g.lineStyle(1, sheetEdge);
    g.beginFill(screenParts::parchment, paperWash);
    outline();

    for (std::size_t i = 0; i < logPages.size(); ++i) {
        // The current bookmark is hidden because the outline above already forms its tab.
        logBookmarks[i].disp->visible = i != current;
        logPages[i].disp->visible = i == current;
    }
    // b counts from the sheet while the name counts from the page, so the 15 is the sheet's 10
    // plus a margin of 5.
    logCurrName->x = b + 15;
    logCurrName->setText(logBookmarks[current].text->text());
    const int category = logPages[current].category;
    economyGraph->visible = category == economy;

    const Caravan* c = player();
    const Qavrelin2MainStory* story = GD ? GD->Story.get() : nullptr;
    if (category == economy) {
        economyGraph->update(c ? &c->historicalData : nullptr, false);
        initKnownPrices();
    } else if (category == missions) {
        const LogPage& page = logPages[current];
        // Without a story the three mission lists are filled from this empty one, which clears
        // them.
        static const std::vector<int> none;
        fillListWithMissions(*page.acceptedArea, story ? story->acceptedQuests : none);
        fillListWithMissions(*page.completedArea, story ? story->completedQuests : none);
        fillListWithMissions(*page.failedArea, story ? story->failedQuests : none);
    } else if (category == relations) {
        fillRelations(*logPages[current].mainArea);
    }
}

// Fills one mission list from top to bottom. A quest without a description is skipped and leaves
// no gap. Texts are fetched for the gender of the caravan's first person, or 0 if there is nobody.
void CaravanMenu::fillListWithMissions(ScrollableArea& area, const std::vector<int>& quests) {
    area.clearAll();
    const Qavrelin2MainStory* story = GD ? GD->Story.get() : nullptr;
    const Caravan* c = player();
    const int gender = c && !c->People.empty() ? c->People.front()->gender : 0;
    auto townName = [this](double number) -> std::optional<std::string> {
        // Written as a negation so that NaN is refused as well, since it fails each comparison.
        // The number must be tested before it is turned into an index.
        if (!GD || !(number >= 0) || number >= double(GD->Towns.size())) return std::nullopt;
        const Town* town = GD->Towns[std::size_t(number)].get();
        if (!town) return std::nullopt;
        return town->name();
    };
    auto fill = [](std::string& text, const char* placeholder, const std::optional<std::string>& value) {
        // Without a value the placeholder stays in the text as it is.
        if (value) text = Texts::replace(text, placeholder, *value);
    };
    double y = 10;
    for (const int q : quests) {
        const auto description = GameData::missionDescriptions.find(q);
        if (description == GameData::missionDescriptions.end()) continue;
        std::string text = Texts::fetch(description->second, gender);
        if (story) {
            // Which placeholders are filled depends on the quest number: 40 and 43 name two towns,
            // 41, 42 and 44 to 47 name one, and 44 and 45 also give an amount, in different units.
            if (q == 40 || q == 43) {
                fill(text, "@town1@", townName(story->qgMissionTown1));
                fill(text, "@town2@", townName(story->qgMissionTown2));
            }
            if (q == 41 || q == 42 || (q >= 44 && q <= 47)) fill(text, "@townname@", townName(story->qgMissionTown1));
            if (q == 44) fill(text, "@grams@", rt::numberToString(story->qgMissionAmount) + Texts::fetch(13));
            if (q == 45) fill(text, "@kilograms@", rt::numberToString(story->qgMissionAmount) + Texts::fetch(12));
        }
        auto field =
            std::make_shared<EngineText>(text, ink, labelSize, "left", 10, y, area.minWidth - 20, NAN, true, true);
        // The field's height and the step of y use the same sum, so fields follow each other
        // without overlapping. A text 60 high at y 10 puts the next one at 10 + 60 + 20 = 90.
        field->setHeight(field->textHeight() + 20);
        area.addContent(field, NAN, NAN, NAN, NAN, true);
        y += field->textHeight() + 20;
    }
    area.updateSize();
}

// Rounds with halves going up, so 2.5 gives "+3" and -2.5 gives "-2". The plus is decided by the
// value before rounding; a minus comes with the number itself.
std::string CaravanMenu::relationValue(double value) {
    const std::string rounded = rt::numberToString(std::floor(value + 0.5));
    return value > 0 ? "+" + rounded : rounded;
}

// Writes up to three blocks one below the other: reputations, characters and factions. Characters
// appear only in story mode, and the last two get a heading only if there is something to list
// under it.
void CaravanMenu::fillRelations(ScrollableArea& area) {
    area.clearAll();
    if (!GD) return;
    const Qavrelin2MainStory* story = GD->Story.get();
    const Caravan* c = player();
    const int gender = c && !c->People.empty() ? c->People.front()->gender : 0;
    double y = 10;
    // Reads y by reference and does not move it; the caller adds the line height after each call.
    auto add = [&](const std::string& text) {
        area.addContent(std::make_shared<EngineText>(text, ink, labelSize, "center", 10, y, lineWidth, 20), NAN, NAN,
                        NAN, NAN, true);
    };

    if (story)
        for (const auto& [k, value] : story->specificReputations) {
            // The key is used as an index into reputationNames, so 0, negative and too large keys
            // are dropped along with NaN values.
            if (std::isnan(value) || k <= 0 || std::size_t(k) >= GameData::reputationNames.size()) continue;
            const int name = GameData::reputationNames[std::size_t(k)];
            // Name 0 means that there is no text for this reputation. Outside story mode only the
            // keys 6 and 8 are listed.
            if (name == 0 || (!GD->storyMode && k != 6 && k != 8)) continue;
            add(line(rt::toUpper(Texts::fetch(name, gender)), value));
            y += 20;
        }

    // A character or faction the name tables do not know (an extension removed it) gets no line.
    if (GD->storyMode && story) {
        // Collected first and printed afterwards, because the heading is wanted only if at least
        // one character remains.
        std::vector<std::pair<std::string, double>> people;
        for (const auto& [k, value] : story->characterRelations) {
            if (std::isnan(value) ||
                std::find(std::begin(notMeasured), std::end(notMeasured), k) != std::end(notMeasured))
                continue;
            const std::string id = Dialogues::characterName(k);
            const double text = id.empty() ? NAN : rt::stringToNumber(id);
            // The character's name is a text number held as a string. The negated test drops NaN
            // together with zero and negative numbers.
            if (!(text > 0)) continue;
            people.emplace_back(rt::toUpper(Texts::fetch(int(text))), value);
        }
        if (!people.empty()) {
            y += 20;
            add(upper(2187) + ":");
            y += 30;
            for (const auto& [name, value] : people) {
                add(line(name, value));
                y += 20;
            }
        }
    }

    y += 20;
    const auto& names = Presets::tables().factionNames;
    std::vector<int> met;
    if (!names.empty())
        for (int f = 1; f <= names.rbegin()->first; ++f) {
            const auto seen = GD->revealedFactions.find(f);
            if (seen != GD->revealedFactions.end() && seen->second && names.contains(f)) met.push_back(f);
        }
    if (!met.empty()) {
        add(upper(2188) + ":");
        y += 30;
        for (const int f : met) {
            add(line(rt::toUpper(Texts::fetch(names.at(f))), GD->getFactionRelations(f)));
            y += 20;
        }
    }
    area.updateSize();
}

// Groups the known prices by item, in the order in which the items first appear. Entries 0, 1 and
// 2 for items A, B and A give the group A with 0 and 2 and the group B with 1.
void CaravanMenu::initKnownPrices() {
    knownPricesItems.clear();
    if (GD)
        for (std::size_t i = 0; i < GD->knownPrices.size(); ++i) {
            const KnownPrice& k = GD->knownPrices[i];
            // A price of a town or place an extension took away is left out.
            const Town* town =
                k.town >= 0 && std::size_t(k.town) < GD->Towns.size() ? GD->Towns[std::size_t(k.town)].get() : nullptr;
            // updateKnownPrices uses town and location without testing them again, so an entry
            // that fails here must not reach a group.
            if (!town || k.location < 0 || std::size_t(k.location) >= town->locations.size()) continue;
            auto group = std::find_if(knownPricesItems.begin(), knownPricesItems.end(),
                                      [&k](const KnownPricesGroup& g) { return g.item == k.item; });
            if (group == knownPricesItems.end()) {
                // The new group will stand at the present size of the list, so its position is
                // taken before it is appended. If the wanted item has no known price, the old
                // position stays.
                if (gotoItem && *gotoItem == k.item) knownPricesInd = int(knownPricesItems.size());
                knownPricesItems.push_back({k.item, {}});
                // Appending may move the list and make group invalid, so it is set again to the
                // last element.
                group = knownPricesItems.end() - 1;
            }
            group->entries.push_back(i);
        }
    // The wish for an item holds for one call, found or not; otherwise each later refresh would
    // jump back to that item.
    gotoItem.reset();
    updateKnownPrices();
}

// Shows the prices of the item at knownPricesInd. It returns at once if the page is not built, and
// shows dashes over an empty list if no price is known.
void CaravanMenu::updateKnownPrices() {
    KnownPricesArea& k = knownPricesArea;
    if (!k.listArea) return;
    k.listArea->clearAll();
    if (knownPricesItems.empty() || !GD) {
        k.listArea->updateSize();
        k.itemName->setText("------");
        return;
    }
    const int groups = int(knownPricesItems.size());
    // Brings the position back into range after the arrows have moved it freely. With five groups,
    // -1 becomes 4 and 5 becomes 0. The empty case has returned above, so groups is not 0 here.
    knownPricesInd = ((knownPricesInd % groups) + groups) % groups;
    const KnownPricesGroup& group = knownPricesItems[std::size_t(knownPricesInd)];
    k.itemName->setText(rt::toUpper(Item(group.item, 1).name()));
    double y = 10;
    for (const std::size_t entry : group.entries) {
        const KnownPrice& p = GD->knownPrices[entry];
        const Town& town = *GD->Towns[std::size_t(p.town)];
        auto cell = [&](const std::string& text, double x, double width, const std::string& align) {
            k.listArea->addContent(std::make_shared<EngineText>(text, ink, labelSize, align, x, y, width, rowHeight),
                                   NAN, NAN, NAN, NAN, true);
        };
        cell(rt::toUpper(town.name()) + " : " + rt::toUpper(Texts::fetch(town.locations[std::size_t(p.location)].name)),
             10, 280, "left");
        cell(priceText(p.buyPrice), 290, 100, "center");
        cell(priceText(p.sellPrice), 390, 100, "center");
        cell("/", 490, 120, "center");
        // The two ages meet at the slash: the first ends at 540, the slash is centred on 550 and
        // the second starts at 560.
        cell(daysSince(GD->Time, p.buyTime), 490, 50, "right");
        cell(daysSince(GD->Time, p.sellTime), 560, 50, "left");
        y += rowHeight;
    }
    k.listArea->updateSize();
}

// Moves the position by one without regard to the ends, since updateKnownPrices wraps it. The
// groups themselves are not built again.
void CaravanMenu::scrollKnownPrices(rt::Event* event) {
    sound("SFXClick");
    const rt::DisplayObject* target = event ? event->currentTarget : nullptr;
    if (target == knownPricesArea.prevButton.get()) --knownPricesInd;
    else if (target == knownPricesArea.nextButton.get()) ++knownPricesInd;
    updateKnownPrices();
}

void CaravanMenu::seePricesForCargoItem() {
    if (!cargoSelected) return;
    // Kept until initKnownPrices next runs, which turns it into a position in the list. It has to
    // be set before setCat opens the page.
    gotoItem = cargoSelected->type;
    // The order matters: moveHighlight gets the old and the new page, unsetCat runs while category
    // still holds the old one, and setCat runs when it holds the new one.
    moveHighlight(category, logPage);
    unsetCat();
    category = logPage;
    currLogCategory = 0; // the economy, always the first bookmark
    setCat();
}

// Calls remove on the scroll areas and the chart while the pointers to them still exist, and only
// then empties the lists.
void CaravanMenu::removeLog() {
    for (const LogPage& page : logPages)
        for (const auto& area : {page.acceptedArea, page.completedArea, page.failedArea, page.mainArea})
            if (area) area->remove();
    if (knownPricesArea.listArea) knownPricesArea.listArea->remove();
    if (economyGraph) economyGraph->remove();
    logPages.clear();
    logBookmarks.clear();
    // Sets listArea to null as well, which makes a later updateKnownPrices return at once.
    knownPricesArea = {};
    knownPricesItems.clear();
    economyGraph.reset();
    logFG.reset();
    logLayer.reset();
    logAlphas.reset();
    logNoise.reset();
    logCurrName.reset();
}

} // namespace q2
