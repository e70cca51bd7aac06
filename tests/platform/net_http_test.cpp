// Transfers against the local test service: what goes out, what comes back, and what is
// refused.

#include <unistd.h>

#include <gtest/gtest.h>

#include "extensions/LocalService.h"
#include "platform/net/Address.h"
#include "platform/net/HttpClient.h"

namespace {

namespace fs = std::filesystem;

// The cap is in bytes and defaults to 256 KiB (262144). The timeout is in milliseconds, so 30000
// allows 30 seconds. Tests about size or slowness pass their own values.
rt::HttpRequest get(std::string url, std::size_t cap = 256 * 1024, long timeoutMs = 30000) {
    rt::HttpRequest r;
    r.url = std::move(url);
    r.maxBytes = cap;
    r.timeoutMs = timeoutMs;
    return r;
}

// Builds on get(), so a POST has the same 256 KiB cap. An empty form still goes out as a POST,
// because the flag is set whatever the form holds.
rt::HttpRequest post(std::string url, std::vector<std::pair<std::string, std::string>> form, long timeoutMs = 30000) {
    rt::HttpRequest r = get(std::move(url), 256 * 1024, timeoutMs);
    r.post = true;
    r.form = std::move(form);
    return r;
}

class Http : public ::testing::Test {
protected:
    // Each test works in a directory named after itself, so tests don't meet each other's files.
    // GoogleTest builds the fixture while its test is current, which is why current_test_info()
    // can be used here.
    localservice::LocalService service{fs::path(Q2_TEST_OUT) / "net" /
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // Must stay declared after service: members are initialised in declaration order, and this one
    // reads the CA file's path from it.
    rt::HttpClient client{service.caFile()};

    // progress keeps the reported pairs in order of arrival. done counts final replies, so a
    // missing reply and a repeated one both show.
    struct Outcome {
        rt::HttpReply reply;
        std::vector<std::pair<double, double>> progress;
        int done = 0;
    };
    // Sends and polls until the reply is in (or a cap of some seconds).
    Outcome fetch(rt::HttpClient& via, rt::HttpRequest request) {
        Outcome out;
        via.send(request, {[&](double l, double t) { out.progress.emplace_back(l, t); },
                           [&](const rt::HttpReply& r) {
                               out.reply = r;
                               ++out.done;
                           }});
        // The transfer advances through poll() on this thread. 5000 turns with a 1 ms sleep give
        // it at least 5 seconds before the loop gives up.
        for (int i = 0; i < 5000 && via.busy(); ++i) {
            via.poll();
            usleep(1000);
        }
        // 0 here means the loop ran out before a reply, 2 or more that a transfer reported its end
        // twice. It can't be an ASSERT, which needs a function returning void.
        EXPECT_EQ(out.done, 1);
        return out;
    }
    Outcome fetch(rt::HttpRequest request) { return fetch(client, std::move(request)); }
};

TEST_F(Http, PostsFormFieldsEncodedAndGetsTheReply) {
    service.catalogue({{"list", "1|reply"}});
    // The value holds a space, an ampersand and an equals sign. Sent raw, "a b&c=d" would split
    // into session "a b" and a second field c.
    auto out = fetch(post(service.address("getdlclist.php"), {{"session", "a b&c=d"}, {"id", "7"}}));
    EXPECT_EQ(out.reply.status, 200);
    EXPECT_EQ(out.reply.error, "");
    EXPECT_EQ(out.reply.text(), "1|reply");
    auto seen = service.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["method"], "POST");
    EXPECT_EQ(seen[0]["path"], "/getdlclist.php"); // the fields went in the body only
    EXPECT_EQ(seen[0]["fields"]["session"], "a b&c=d");
    EXPECT_EQ(seen[0]["fields"]["id"], "7");
}

TEST_F(Http, ProgressRunsFromNothingToTheWholeFile) {
    const std::string bytes(100000, 'm');
    service.package("big.pkg", bytes);
    auto out = fetch(get(service.address("files/big.pkg"), 8 << 20));
    EXPECT_EQ(out.reply.body.size(), bytes.size());
    // Guards front() and back(), which are undefined on an empty vector, and asks for separate
    // start and end reports.
    ASSERT_GE(out.progress.size(), 2u);
    EXPECT_EQ(out.progress.front(), std::make_pair(0.0, 0.0));
    EXPECT_EQ(out.progress.back(), std::make_pair(100000.0, 100000.0));
    // Equal neighbours pass, since a report may repeat the amount. A falling one fails.
    for (std::size_t i = 1; i < out.progress.size(); ++i) EXPECT_GE(out.progress[i].first, out.progress[i - 1].first);
}

// Each request that must not succeed, with what it ends in.
TEST_F(Http, RefusesWhatIsNotASafeReply) {
    // Both files are ten bytes long, so caps of 9 and 10 fall just under and exactly on their
    // length.
    service.package("file.pkg", "0123456789");
    service.package("unsized.pkg", "0123456789");
    service.catalogue({{"unsized", {"unsized.pkg"}}});
    rt::HttpClient untrusting; // the system's certificates: the test CA is not among them
    struct Case {
        const char* what;
        rt::HttpClient* via;
        rt::HttpRequest request;
        // 0 where the transfer ended before any HTTP reply. The cases over the cap still expect
        // 200, because the status arrives ahead of the body that breaks the limit.
        int status;
        const char* errorHas; // "" for a completed transfer
        // False where the client must give up before sending a request, as with a refused
        // certificate: the TLS handshake fails before HTTP starts.
        bool reachesService;
    } cases[] = {
        {"plain http", &client, get("http://localhost:" + std::to_string(service.port) + "/keepalive.php"), 0,
         "not an https address", false},
        {"a certificate nobody vouches for", &untrusting, get(service.address("keepalive.php")), 0, "certificate",
         false},
        {"a certificate for another host", &client,
         get("https://127.0.0.1:" + std::to_string(service.port) + "/keepalive.php"), 0, "certificate", false},
        {"a redirect is not followed", &client, get(service.address("redirect")), 302, "", true},
        {"a reply one byte over the cap", &client, get(service.address("files/file.pkg"), 9), 200,
         "longer than 9 bytes", true},
        {"a reply of exactly the cap", &client, get(service.address("files/file.pkg"), 10), 200, "", true},
        // Sent in chunks, the length is known only as it arrives.
        {"a reply of no stated length one byte over the cap", &client, get(service.address("files/unsized.pkg"), 9),
         200, "longer than 9 bytes", true},
        {"a reply of no stated length at the cap", &client, get(service.address("files/unsized.pkg"), 10), 200, "",
         true},
    };
    for (const auto& c : cases) {
        // The service's log runs on through the whole table, so a case is judged by whether the
        // log grew, not by its length.
        std::size_t before = service.requests().size();
        auto out = fetch(*c.via, c.request);
        EXPECT_EQ(out.reply.status, c.status) << c.what;
        // An empty string starts with its terminator, so this is false for "". A failed transfer
        // must also hand over no body: with a cap of 9, the bytes already received are not passed
        // on.
        if (*c.errorHas) {
            EXPECT_NE(out.reply.error.find(c.errorHas), std::string::npos) << c.what << ": " << out.reply.error;
            EXPECT_TRUE(out.reply.body.empty()) << c.what;
        } else {
            EXPECT_EQ(out.reply.error, "") << c.what;
        }
        EXPECT_EQ(service.requests().size() > before, c.reachesService) << c.what;
    }
    // The redirect's target was never asked for.
    for (const auto& r : service.requests()) EXPECT_NE(r["page"], "keepalive.php");
}

TEST_F(Http, KeepsNoCookies) {
    fetch(get(service.address("cookie")));
    // Goes through the same client as the cookie page before it, so a cookie kept from the first
    // reply would be sent with this request.
    fetch(get(service.address("keepalive.php")));
    auto seen = service.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1]["cookie"].get<bool>());
}

TEST_F(Http, ASlowOrAbsentServiceEndsInAnError) {
    service.catalogue({{"slow", {{"keepalive.php", 5}}}});
    // The 300 ms timeout has to end this transfer, as the catalogue entry above makes the page
    // slow. Which error text comes back is left open.
    auto slow = fetch(post(service.address("keepalive.php"), {}, 300));
    EXPECT_NE(slow.reply.error, "");
    // Taken while the service is still running, then used after stop(), when nothing answers at
    // that address.
    std::string address = service.address("keepalive.php");
    service.stop();
    auto down = fetch(get(address));
    EXPECT_EQ(down.reply.status, 0);
    EXPECT_NE(down.reply.error, "");
}

TEST_F(Http, ACancelledTransferSaysNothingMore) {
    int events = 0;
    auto id = client.send(get(service.address("keepalive.php")),
                          {[&](double, double) { ++events; }, [&](const rt::HttpReply&) { ++events; }});
    // No poll() comes between send() and cancel(), so the transfer is dropped before it could
    // report. The fifty polls that follow would deliver any event still waiting.
    client.cancel(id);
    for (int i = 0; i < 50; ++i) client.poll();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(client.busy());
}

TEST(Address, ResolvesAgainstTheServiceAndNamesOrigins) {
    const std::string base = "https://service.example.org/ext/";
    // A bare name is joined to the base's directory, a leading slash replaces the whole path, and
    // a full address stands by itself. A space makes the result empty.
    EXPECT_EQ(rt::resolveAddress(base, "getdlclist.php"), "https://service.example.org/ext/getdlclist.php");
    EXPECT_EQ(rt::resolveAddress(base, "/files/a.pkg"), "https://service.example.org/files/a.pkg");
    EXPECT_EQ(rt::resolveAddress(base, "https://other.example.org/a"), "https://other.example.org/a");
    EXPECT_EQ(rt::resolveAddress(base, "a b"), "");
    // An origin has its host in lower case and its port written out, 443 when none is given, so
    // equal origins compare as equal strings. Addresses that are not https, or that carry a user
    // name, have none.
    struct Case {
        const char* address;
        const char* origin;
    } cases[] = {
        {"https://Service.example.org/ext/a.pkg", "https://service.example.org:443"},
        {"https://service.example.org:8443/a", "https://service.example.org:8443"},
        {"http://service.example.org/a", ""},
        {"https://user@service.example.org/a", ""},
        {"ftp://service.example.org/a", ""},
        {"not an address", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rt::httpsOrigin(c.address), c.origin) << c.address;
}

} // namespace
