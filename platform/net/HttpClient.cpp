/*
 * Runs https transfers through one libcurl multi handle. send() prepares a Transfer and stores it,
 * even when the request was refused; poll() moves all transfers on, collects their progress and
 * results as events, drops the ended ones and only then calls the handlers. Because events carry
 * their own copies of the handlers and the reply, they outlive the transfer they came from.
 * cancel() is the one place where transfers are taken down.
 */
#include "platform/net/HttpClient.h"

#include "platform/net/Curl.h"

#include <algorithm>

#include "platform/net/Address.h"

namespace rt {

// Kept apart from Transfer because received() is a free function and cannot name HttpClient's
// private type.
struct HttpClientTransferBody {
    std::vector<std::uint8_t> body;
    std::size_t maxBytes = 0;
    bool tooLong = false;
};

// libcurl holds pointers into this object (body, error buffer, form fields), so it must stay at
// one address until its easy handle is cleaned up.
struct HttpClient::Transfer : HttpClientTransferBody {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    Handlers handlers;
    std::string refused; // why the request never went out
    std::string postFields;
    // -1 means nothing has been reported yet, which no real byte count equals.
    curl_off_t reportedNow = -1, reportedTotal = -1;
    char error[CURL_ERROR_SIZE] = {};
};

// Either `progress` or `done` is set, and poll() picks the call by that.
struct HttpClient::Event {
    std::uint64_t id = 0;
    std::function<void(double, double)> progress;
    std::function<void(const HttpReply&)> done;
    double loaded = 0, total = 0;
    HttpReply reply;
};

namespace {

// Appends what came, or stops the transfer once the reply would pass its cap.
std::size_t received(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<HttpClientTransferBody*>(user);
    // A reply of exactly maxBytes passes; one byte more stops it. Returning 0 for a non-empty
    // chunk makes libcurl fail the transfer, and tooLong lets finish() name the real cause.
    if (t->body.size() + size * count > t->maxBytes) {
        t->tooLong = true;
        return 0;
    }
    t->body.insert(t->body.end(), data, data + size * count);
    return size * count;
}

// Escapes keys and values alike: a = "x y" and b = "1" become a=x%20y&b=1.
std::string formBody(CURL* easy, const std::vector<std::pair<std::string, std::string>>& form) {
    std::string out;
    for (const auto& [key, value] : form) {
        char* k = curl()->curl_easy_escape(easy, key.data(), int(key.size()));
        char* v = curl()->curl_easy_escape(easy, value.data(), int(value.size()));
        if (!out.empty()) out += '&';
        out += std::string(k ? k : "") + "=" + (v ? v : "");
        curl()->curl_free(k);
        curl()->curl_free(v);
    }
    return out;
}

std::string tooLongText(std::size_t cap) { return "the reply is longer than " + std::to_string(cap) + " bytes"; }

} // namespace

HttpClient::HttpClient(std::string caFile) : caFile_(std::move(caFile)) {
    if (const CurlApi* c = curl()) multi_ = c->curl_multi_init();
}

// The easy handles have to leave the multi handle before it is cleaned up.
HttpClient::~HttpClient() {
    cancelAll();
    if (multi_) curl()->curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::uint64_t HttpClient::send(const HttpRequest& request, Handlers handlers) {
    auto t = std::make_unique<Transfer>();
    t->id = nextId_++;
    t->handlers = std::move(handlers);
    t->maxBytes = request.maxBytes;
    std::uint64_t id = t->id;
    // This test comes first because a non-null multi_ also proves that curl() can be used below.
    if (!multi_) t->refused = "the transfer library is missing";
    else if (httpsOrigin(request.url).empty()) t->refused = "not an https address";
    else if (!(t->easy = curl()->curl_easy_init())) t->refused = "the transfer could not be set up";
    if (t->refused.empty()) {
        const CurlApi& c = *curl();
        CURL* e = t->easy;
        c.curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
        c.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
        c.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile_.empty()) {
            c.curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
            // Clears the certificate directory, so that only the given file counts.
            c.curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
        }
        c.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        c.curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, request.timeoutMs);
        c.curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(request.timeoutMs, 10000L));
        // Stops a reply that announces too large a size; received() holds the cap when no size is
        // announced.
        c.curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
        c.curl_easy_setopt(e, CURLOPT_USERAGENT, "qavrelin2");
        c.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        c.curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        // received() casts the void pointer straight back to the base type, so the base pointer
        // must be what goes in.
        c.curl_easy_setopt(e, CURLOPT_WRITEDATA, static_cast<HttpClientTransferBody*>(t.get()));
        c.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, received);
        if (request.post) {
            // libcurl does not copy CURLOPT_POSTFIELDS, so the text lives in the Transfer.
            t->postFields = formBody(e, request.form);
            c.curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, long(t->postFields.size()));
            c.curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->postFields.c_str());
        }
        if (c.curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
            c.curl_easy_cleanup(e);
            // A null handle makes poll() report the refusal and keeps cancel() from cleaning up
            // twice.
            t->easy = nullptr;
            t->refused = "the transfer could not be started";
        }
    }
    transfers_[id] = std::move(t);
    return id;
}

void HttpClient::cancel(std::uint64_t id) {
    // Noted even when the transfer is already gone, since its events may still be waiting in the
    // batch poll() is delivering.
    cancelled_.push_back(id);
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    if (CURL* e = it->second->easy) {
        curl()->curl_multi_remove_handle(static_cast<CURLM*>(multi_), e);
        curl()->curl_easy_cleanup(e);
    }
    transfers_.erase(it);
}

void HttpClient::cancelAll() {
    while (!transfers_.empty()) cancel(transfers_.begin()->first);
}

// Queues the closing events without calling a handler. An HTTP status such as 404 is not an error
// here: the reply keeps its status and body, and `error` stays empty.
void HttpClient::finish(Transfer& t, int result, std::vector<Event>& events) {
    Event done;
    done.id = t.id;
    done.done = t.handlers.onDone;
    long status = 0;
    if (t.easy) curl()->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    done.reply.status = int(status);
    if (!t.refused.empty()) done.reply.error = t.refused;
    else if (t.tooLong || result == CURLE_FILESIZE_EXCEEDED) done.reply.error = tooLongText(t.maxBytes);
    else if (result != CURLE_OK) done.reply.error = t.error[0] ? t.error : curl()->curl_easy_strerror(CURLcode(result));
    if (done.reply.error.empty()) {
        auto size = curl_off_t(t.body.size());
        // Makes the last progress report show the full size. A 1000-byte reply of unknown length
        // ends with 1000 of 1000, unless 1000 loaded bytes were already reported.
        if (t.reportedNow != size && t.handlers.onProgress) {
            Event last;
            last.id = t.id;
            last.progress = t.handlers.onProgress;
            last.loaded = last.total = double(size);
            events.push_back(std::move(last));
        }
        done.reply.body = std::move(t.body);
    }
    events.push_back(std::move(done));
}

void HttpClient::poll() {
    cancelled_.clear();
    if (transfers_.empty()) return;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    if (multi) curl()->curl_multi_perform(multi, &running);

    std::vector<Event> events;
    std::vector<std::uint64_t> ended;
    // Events are only collected here, because a handler that sends or cancels would change the map
    // during the walk.
    for (auto& entry : transfers_) {
        const std::uint64_t id = entry.first;
        Transfer* t = entry.second.get();
        if (!t->easy) {
            finish(*t, CURLE_OK, events);
            ended.push_back(id);
            continue;
        }
        curl_off_t now = 0, total = 0;
        curl()->curl_easy_getinfo(t->easy, CURLINFO_SIZE_DOWNLOAD_T, &now);
        curl()->curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // libcurl gives -1 for an unknown length; handlers are promised 0.
        if (total < 0) total = 0;
        auto report = [&](curl_off_t loaded, curl_off_t of) {
            if (!t->handlers.onProgress) return;
            Event e;
            e.id = id;
            e.progress = t->handlers.onProgress;
            e.loaded = double(loaded);
            e.total = double(of);
            events.push_back(std::move(e));
        };
        // Every transfer reports nothing loaded first, however fast its reply comes.
        if (t->reportedNow < 0 && (now != 0 || total != 0)) report(0, 0);
        if (now != t->reportedNow || total != t->reportedTotal) report(now, total);
        t->reportedNow = now;
        t->reportedTotal = total;
    }
    int left = 0;
    while (CURLMsg* msg = multi ? curl()->curl_multi_info_read(multi, &left) : nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl()->curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        if (!t) continue;
        finish(*t, msg->data.result, events);
        ended.push_back(t->id);
    }
    // Waits until the message loop is over, since removing a handle invalidates its message.
    // cancel() also notes these ids, so the list must be cleared again before delivery or their
    // own events would be skipped.
    for (auto id : ended) cancel(id);
    // Handlers run last, so they may send and cancel freely; a transfer cancelled by an
    // earlier handler of this batch says nothing more.
    cancelled_.clear();
    for (auto& e : events) {
        if (std::find(cancelled_.begin(), cancelled_.end(), e.id) != cancelled_.end()) continue;
        if (e.progress) e.progress(e.loaded, e.total);
        else if (e.done) e.done(e.reply);
    }
}

} // namespace rt
