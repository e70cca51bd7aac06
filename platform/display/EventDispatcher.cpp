/*
 * Keeps listeners in one list in the order they were added and runs those whose type matches an
 * event. Every change to the list is followed by the listenersChanged hook, so an override that
 * calls hasEventListener sees the new state.
 */
#include "platform/display/EventDispatcher.h"

#include <algorithm>
#include <set>

namespace rt {

namespace {
// Shared by all dispatchers, so an id given to another dispatcher matches nothing there; 0 is
// never the first id handed out.
ListenerId nextListenerId = 1;
}

EventDispatcher::~EventDispatcher() = default;

ListenerId EventDispatcher::addEventListener(const std::string& type, Listener listener) {
    ListenerId id = nextListenerId++;
    listeners_.push_back({id, type, std::make_shared<Listener>(std::move(listener))});
    listenersChanged(type);
    return id;
}

void EventDispatcher::removeEventListener(ListenerId id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == listeners_.end()) return;
    // Copied because erase destroys the entry, and the hook still needs its type.
    std::string type = it->type;
    listeners_.erase(it);
    listenersChanged(type);
}

void EventDispatcher::removeEventListeners(const std::string& type) {
    auto before = listeners_.size();
    std::erase_if(listeners_, [&](const Entry& e) { return e.type == type; });
    if (listeners_.size() != before) listenersChanged(type);
}

void EventDispatcher::removeAllEventListeners() {
    // Gathered before the clear, without duplicates: two "click" listeners and one "change"
    // listener give two hook calls.
    std::set<std::string> types;
    for (auto& e : listeners_) types.insert(e.type);
    listeners_.clear();
    for (auto& t : types) listenersChanged(t);
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Entry& e) { return e.type == type; });
}

// Ignores propagationStopped, so stopPropagation doesn't keep this object's remaining listeners
// from running.
void EventDispatcher::runListeners(Event& event) {
    // Snapshot first: listeners added now wait for the next dispatch, and the function
    // objects stay alive even if their entry is removed while they run.
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> run;
    for (auto& e : listeners_)
        if (e.type == event.type) run.emplace_back(e.id, e.fn);
    for (auto& [id, fn] : run) {
        bool stillThere =
            std::any_of(listeners_.begin(), listeners_.end(), [id = id](const Entry& e) { return e.id == id; });
        if (!stillThere) continue;
        (*fn)(event);
    }
}

} // namespace rt
