#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Event.h"

namespace rt {

using ListenerId = std::uint64_t;
using Listener = std::function<void(Event&)>;

// Listeners by event type. Adding or removing listeners while an event is being
// dispatched is safe: a removed listener no longer runs, an added one runs from the
// next dispatch on.
class EventDispatcher {
public:
    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher();

    ListenerId addEventListener(const std::string& type, Listener listener);
    void removeEventListener(ListenerId id);
    void removeEventListeners(const std::string& type);
    void removeAllEventListeners();
    bool hasEventListener(const std::string& type) const;

    // Runs this object's listeners of the event's type (no bubbling: the display tree does that).
    void runListeners(Event& event);

private:
    struct Entry {
        ListenerId id;
        std::string type;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> listeners_;

protected:
    // Display objects hook this to join the frame-event registry.
    virtual void listenersChanged(const std::string& /*type*/) {}
};

} // namespace rt
