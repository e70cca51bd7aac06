#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/Container.h"

namespace rt {
struct Event;
class Shape;
} // namespace rt

namespace q2 {

class EngineText;
class GameData;
class HealingFacility;
class ImportedBitmap;
class Qavrelin2MainStory;
class ScrollableArea;
class TradeWindow;
struct DialogueLogic;

// The screen of mode 7: one entry of the dialogue graph at a time, the character's picture
// behind it, the line in a bubble at the upper left and the offered answers in a column on
// the right. It is also the environment every condition and action runs in: its public
// members below are what the content reads, writes and calls.
// Methods live in files by concern: DialogueScreen.cpp (building, start entry, tear-down),
// DialogueScreenDraw.cpp (refresh), DialogueScreenEffects.cpp (answers, effects, the fade).
class DialogueScreen : public rt::Container {
public:
    DialogueScreen(int setChar, GameData* passGameData, std::shared_ptr<Qavrelin2MainStory> passStory = nullptr);
    ~DialogueScreen() override;

    std::shared_ptr<Qavrelin2MainStory> Story;
    GameData* GD; // never owns
    int currentEntry = 0;
    int character;
    double contentWidth = 270;
    double maxQuestionSize = 400;
    std::shared_ptr<rt::Shape> blackScreen;
    int blackScreenChange = 0;
    bool waitInProgress = false;
    int waitCounter = 0;

    // One answer on screen: its label, its pressable bubble, and the response id.
    struct ResponseRecord {
        std::shared_ptr<EngineText> text;
        rt::ContainerPtr disp;
        int ind = 0;
    };

    void refresh();
    void clickResponse(int response);
    void EF(rt::Event* event = nullptr);
    void remove();

    // --- the conversation effects the content calls ---------------------------------------
    void leave();
    void setCurrentDefault(int entry);
    void affectCurrentRelationship(double delta);
    double getCurrentRelationship() const;
    void affectSpecificReputation(int id, double delta);
    double getSpecificReputation(int id) const;
    void openLocation(int town, int location, std::optional<int> entry = std::nullopt);
    void acceptQuest(int quest);
    void completeQuest(int quest);
    void failQuest(int quest);
    void executeMajorEvent(int event);
    void wrongAnswerToMarco(int entry);
    void waitEffect(std::optional<int> entry = std::nullopt);

    // What openLocation opens; these two are the only places that open the panels.
    struct TradeOpening {
        int town = 0, location = 0, subCategory = 0;
        bool storage = false; // the player's storage of the town
        bool free = false; // no prices, no money
        std::optional<int> shopType;
        std::vector<std::string> blockedFilters;
        std::string name;
        double limit = 0; // the storage's space; 0 none
    };
    struct HealingOpening {
        int town = 0, location = 0, category = 0;
    };
    void openTradeWindow(const TradeOpening& opening);
    void openHealingFacility(const HealingOpening& opening);
    std::optional<TradeOpening> lastTrade;
    std::optional<HealingOpening> lastHealing;

    // --- what tests and the driver read ---------------------------------------------------
    const std::vector<ResponseRecord>& offeredResponses() const { return responses; }
    const ScrollableArea& questionAreaView() const { return *questionArea; }
    const ScrollableArea& responsesAreaView() const { return *responsesArea; }
    const EngineText& questionTextView() const { return *questionText; }
    TradeWindow& tradeWindowView() const { return *tradeWindow; }
    HealingFacility& healingFacilityView() const { return *healingFacility; }
    bool hasLeft() const { return left; }
    // Where mends and chunk failures are written; stderr when unset.
    static std::function<void(const std::string& line)> log;
    // The response a mend puts on an entry that offers nothing: it leaves.
    static constexpr int standInResponse = -1;
    static constexpr int standInText = 1344;

    // The entries the start rules and the quiz name, for the graph's checks.
    static std::vector<int> entriesNamedByCode();
    // Runs a condition or an action with this screen as its environment; false when it failed
    // (the log names the file, row and error). `value` gets the condition's truth.
    bool runLogic(const DialogueLogic& logic, bool* value = nullptr);

private:
    double roundness = 15;
    double textShift = 10;
    std::shared_ptr<ImportedBitmap> background;
    rt::ContainerPtr questionBubble;
    std::shared_ptr<EngineText> questionText;
    std::shared_ptr<ScrollableArea> questionArea;
    std::vector<ResponseRecord> responses;
    std::map<std::string, std::shared_ptr<EngineText>> answerLabels; // by response and words, for the next drawing
    std::shared_ptr<ScrollableArea> responsesArea;
    std::shared_ptr<TradeWindow> tradeWindow; // hidden until a location opens it
    std::shared_ptr<HealingFacility> healingFacility;
    std::uint64_t frameListener = 0;
    bool left = false;
    bool endOnNextFrame = false;
    int drawnEntry = 0; // the entry last drawn, kept when a move names no entry

    int startEntry();
    bool partyHasSpecialPurpose(int purpose) const;
    int leaderGender() const;
    std::string leaderName() const;
    void buildLayout();
    void drawQuestion();
    void drawQuestionBubble(double height);
    void drawResponses(const std::vector<int>& listed);
    std::shared_ptr<rt::Container> makeBubble(double height, unsigned fill) const;
    std::string fillQuestionPlaceholders(std::string text) const;
    std::string fillAnswerPlaceholders(std::string text, std::size_t listedAt) const;
    std::string townName(double town) const;
    void note(const std::string& line) const;
    void switchTo(int entry);
};

} // namespace q2
