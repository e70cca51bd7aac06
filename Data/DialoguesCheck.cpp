#include "Data/Dialogues.h"

#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "Data/DialogueVocabulary.h"
#include "Data/Texts.h"

namespace q2 {

namespace {

bool hasEnglish(int text) { return Texts::hasEnglish(text); }

std::string responseRow(int id) { return "responses row " + std::to_string(id); }

// Scanning the chunks is most of a check, and an extension's every edit checks the whole graph
// twice: a chunk's scan is kept by its source. The kept scans are only dropped between checks,
// so a reference stays good through one.
std::mutex scansLock;
std::unordered_map<std::string, DialogueVocabulary::Uses>& keptScans() {
    static std::unordered_map<std::string, DialogueVocabulary::Uses> kept;
    return kept;
}

const DialogueVocabulary::Uses& scanned(const std::string& source) {
    auto& kept = keptScans();
    auto it = kept.find(source);
    if (it == kept.end()) it = kept.emplace(source, DialogueVocabulary::scan(source)).first;
    return it->second;
}

} // namespace

std::vector<std::string> Dialogues::check(bool asShipped) {
    // The tables first: reading them may load the graph, which checks it.
    const auto& names = characterNames();
    const auto& entryRows = entries();
    const auto& responseRows = responses();
    const std::lock_guard<std::mutex> hold(scansLock);
    if (keptScans().size() >= 50000) keptScans().clear(); // extensions that keep rewriting chunks
    std::vector<std::string> problems;
    auto noText = [&](const std::string& row, int text) {
        if (!hasEnglish(text)) problems.push_back(row + ": text " + std::to_string(text) + " has no English text");
    };
    for (const auto& [number, name] : names) noText("characterNames row " + std::to_string(number), std::stoi(name));

    std::map<int, int> owner; // response -> the entry listing it
    std::map<int, std::string> textUser;
    auto textOnce = [&](const std::string& row, int text) {
        if (!asShipped) return; // only the shipped graph must use a text once
        const auto [it, first] = textUser.emplace(text, row);
        if (!first && asShipped)
            problems.push_back(row + ": text " + std::to_string(text) + " is also used by " + it->second);
    };
    for (const auto& [id, e] : entryRows) {
        const std::string row = "entries row " + std::to_string(id);
        noText(row, e.text);
        textOnce(row, e.text);
        if (e.responses.empty()) problems.push_back(row + ": lists no response, so it has no way out");
        for (int r : e.responses) {
            if (!responseRows.count(r)) problems.push_back(row + ": response " + std::to_string(r) + " does not exist");
            if (!asShipped) continue; // the rules on who lists a response hold for the shipped graph
            const auto [it, first] = owner.emplace(r, id);
            if (!first)
                problems.push_back(row + ": response " + std::to_string(r) + " is already listed by entry " +
                                   std::to_string(it->second));
        }
    }
    for (const auto& [id, r] : responseRows) {
        const std::string row = responseRow(id);
        noText(row, r.text);
        textOnce(row, r.text);
        const auto own = owner.find(id);
        if (own == owner.end() && asShipped) problems.push_back(row + ": no entry lists it");
        if (r.goTo != 0 && !entryRows.count(r.goTo))
            problems.push_back(row + ": goTo " + std::to_string(r.goTo) + " is no entry");
        if (asShipped && own != owner.end() && r.goTo == own->second)
            problems.push_back(row + ": leads to its own entry (staying is goTo 0)");
        for (const DialogueLogic* logic : {&r.conditions, &r.actions}) {
            if (!*logic) continue;
            const auto& uses = scanned(logic->source);
            for (const auto& u : uses.unknown) problems.push_back(logic->name + ": " + u);
            for (const auto& [how, entry] : uses.entryArguments)
                if (!entryRows.count(entry))
                    problems.push_back(logic->name + ": " + how + " names entry " + std::to_string(entry) +
                                       ", which does not exist");
        }
        if (r.actions) {
            const auto& uses = scanned(r.actions.source);
            bool ends = uses.screen.count("leave") > 0, moves = false;
            for (const auto& name : DialogueVocabulary::movingNames()) moves = moves || uses.screen.count(name) > 0;
            ends = ends || r.actions.source.find("GD.setMode") != std::string::npos;
            if ((ends || moves) && r.goTo != 0)
                problems.push_back(row + ": its action " + (ends ? "ends" : "moves") +
                                   " the conversation, so goTo must be 0");
            if (ends && !uses.endsLast)
                problems.push_back(row + ": its action does something after ending the conversation");
        }
    }
    return problems;
}

} // namespace q2
