#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// One request: a GET, or a form-encoded POST when `post` is set. Only https addresses go
// out; redirects are not followed and no cookies are kept.
struct HttpRequest {
    std::string url;
    bool post = false;
    std::vector<std::pair<std::string, std::string>> form;
    std::size_t maxBytes = 256 * 1024; // a longer reply fails
    long timeoutMs = 30000; // for the whole transfer
};

struct HttpReply {
    int status = 0; // the HTTP status; 0 when none came
    std::vector<std::uint8_t> body;
    std::string error; // empty when the transfer completed; never holds the request's fields
    std::string text() const { return {body.begin(), body.end()}; }
};

// Transfers that run beside the frame loop: `poll` advances them without ever waiting and
// delivers their events, so every handler runs on the game's thread, between frames.
class HttpClient {
public:
    struct Handlers {
        std::function<void(double loaded, double total)> onProgress; // total 0 while unknown
        std::function<void(const HttpReply&)> onDone; // once, last
    };

    // caFile: certificates to trust instead of the system's ("" for the system's).
    explicit HttpClient(std::string caFile = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a transfer; a request that cannot go out fails at the next poll.
    std::uint64_t send(const HttpRequest& request, Handlers handlers);
    // Drops a transfer; none of its events come after this.
    void cancel(std::uint64_t id);
    void cancelAll();
    // Never waits. The client must outlive the handlers it runs.
    void poll();
    bool busy() const { return !transfers_.empty(); }

private:
    struct Transfer;
    struct Event;
    void finish(Transfer& t, int result, std::vector<Event>& events);

    std::string caFile_;
    void* multi_ = nullptr;
    std::uint64_t nextId_ = 1;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers_;
    std::vector<std::uint64_t> cancelled_; // while a batch of events is delivered
};

} // namespace rt
