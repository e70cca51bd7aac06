/*
 * Talks to an extension service over https: gets a token ready, fetches the list of extensions,
 * downloads the enabled ones and hands their files to dlcModules.load. requestAC prepares address,
 * origin and client, then setAC asks for the list, and a good list fills scheduledDLC_ through
 * loadDLC. Entries load one at a time, so loadingEntry_, pendingRequests_, currentPendingLoader_
 * and moduleRequest_ describe just the entry under way. A finished entry leads straight to
 * nextDLCLoader, a failed one gets there through abandonEntry, until the queue is empty. Transfers
 * depend on serviceFrame being called regularly, because it polls the client.
 */
#include <algorithm>
#include <cmath>

#include "Data/Texts.h"
#include "platform/core/Clock.h"
#include "platform/core/System.h"
#include "platform/net/Address.h"
#include "platform/net/HttpClient.h"
#include "platform/store/LocalStore.h"
#include "platform/text/TextUtil.h"
#include "shell/DLCDialogue.h"
#include "shell/DLCLoadingScreen.h"
#include "shell/DLCServiceSettings.h"
#include "shell/Qavrelin2.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {

constexpr int loadingText = 770, moduleText = 6901, listText = 6902, statusText = 6903, unreachableText = 6904,
              laterText = 6905, refreshText = 6906, errorText = 6907;
// Upper limits passed as maxBytes, 262144 and 8388608 bytes; the smaller one also serves the
// keep-alive and action requests.
constexpr std::size_t listCap = 256 * 1024, moduleCap = 8 * 1024 * 1024;
constexpr double keepAliveMs = 120000;

std::string unreachable() { return Texts::fetch(unreachableText) + "\n" + Texts::fetch(refreshText); }

// The service's address as a folder the protocol's pages resolve against; "" when unusable.
std::string serviceFolder(std::string address) {
    // Tested first because back() on an empty string is undefined.
    if (address.empty()) return "";
    // Relative addresses replace whatever follows the last slash: a page resolved against "/ext"
    // would land beside "ext", against "/ext/" inside it.
    if (address.back() != '/') address += '/';
    if (rt::httpsOrigin(address).empty()) {
        logProblem("the extension service address is not an https address; extensions stay off");
        return "";
    }
    return address;
}

// This installation's token: 128 random bits from the system, made once and kept in the
// store "service". "" when the system gives no randomness.
std::string installationToken() {
    rt::LocalStore store("service");
    rt::Value kept = store.get("token");
    // Sixteen bytes in hex make 32 characters, so a kept value of another type or length is passed
    // over and a new token is made.
    if (kept.isString() && kept.asString().size() == 32) return kept.asString();
    std::string token = rt::systemRandomHex(16);
    if (token.empty()) {
        logProblem("no random source for the extension service's token");
        return "";
    }
    store.set("token", token);
    // A failed flush is only logged; the token is still returned and serves for this run.
    if (!store.flush().ok) logProblem("the extension service's token could not be kept; a new one comes next run");
    return token;
}

} // namespace

// The page stand-in: with a service it answers at once, with this installation's token;
// without one `ac` stays none and nothing is shown.
void Qavrelin2::requestAC() {
    const auto& settings = DLCServiceSettings::current();
    serviceBase_ = serviceFolder(settings.address);
    if (serviceBase_.empty()) return;
    serviceOrigin_ = rt::httpsOrigin(serviceBase_);
    std::string token = installationToken();
    if (token.empty()) return;
    // The client must exist before setAC, which sends the list request at once through
    // postWithToken.
    http_ = std::make_unique<rt::HttpClient>(settings.caFile);
    setAC(token);
}

// dlcError holds 2 while the list is awaited; the reply then turns it into 0 for a good list, 3
// for a failed or damaged one, 6 for a bad status, or the digit the service sent.
void Qavrelin2::setAC(const std::string& token) {
    ac = token;
    dlcError = 2;
    dlcLoadingScreen->showProgress(Texts::fetch(listText), Texts::fetch(loadingText));
    requestDLCList();
}

// Returns the request's id, or 0 when there is no token or client; after a 0 neither callback will
// run, so a caller that waits for one has to test for it.
std::uint64_t Qavrelin2::postWithToken(const std::string& page, std::vector<std::pair<std::string, std::string>> fields,
                                       std::size_t maxBytes, long timeoutMs,
                                       std::function<void(const rt::HttpReply&)> done,
                                       std::function<void(double, double)> progress) {
    if (!ac || !http_) return 0;
    fields.emplace_back("session", *ac);
    rt::HttpRequest request{rt::resolveAddress(serviceBase_, page), true, std::move(fields), maxBytes, timeoutMs};
    lastKeepAlive_ = rt::clock();
    // The handlers go to the client with progress first, the reverse of this method's parameter
    // order.
    return http_->send(request, {std::move(progress), std::move(done)});
}

void Qavrelin2::requestDLCList() {
    // A list request still under way is cancelled first, so listRequest_ refers to the newest one.
    if (http_ && listRequest_) http_->cancel(listRequest_);
    listRequest_ = postWithToken("getdlclist.php", {}, listCap, DLCServiceSettings::current().listTimeoutMs,
                                 [this](const rt::HttpReply& reply) {
                                     // Cleared first, so that a later requestDLCList does not
                                     // cancel a request that has already ended.
                                     listRequest_ = 0;
                                     // A bad status ends the request with its own message.
                                     if (!onDLChttpStatus(reply.status)) return;
                                     // A status of 0 also passes the check above, so the error
                                     // text has to be looked at before the body is read.
                                     if (!reply.error.empty()) loadListError(reply.error);
                                     else onReceiveDLCList(reply.text());
                                 });
}

void Qavrelin2::loadListError(const std::string& message) {
    logProblem("the extension list could not be fetched: " + message);
    dlcError = 3;
    // The error is shown on this same loading screen, so closing has to come before
    // displayDLCError.
    dlcLoadingScreen->close();
    displayDLCError(unreachable());
    refreshDLCDialogue();
}

void Qavrelin2::onReceiveDLCList(const std::string& text) {
    DLCListReply reply = DLCListReply::read(text);
    // A damaged list returns before DLCList is cleared, so the earlier entries stay; an error
    // digit from the service leaves the list empty.
    if (!reply.problem.empty()) return loadListError("a damaged list (" + reply.problem + ")");
    DLCList.clear();
    dlcLoadingScreen->hideProgress();
    if (reply.errorDigit) {
        dlcError = *reply.errorDigit;
        if (dlcError == 4) displayDLCError(unreachable());
        return refreshDLCDialogue();
    }
    dlcError = 0;
    DLCList = std::move(reply.entries);
    // An entry made for a newer build stays in the list but switched off: with build 118, an entry
    // of build 120 is disabled and not queued. This has to be settled before the dialogue takes
    // the list over and before the loading loop below.
    for (auto& entry : DLCList)
        if (entry.build > build) entry.enabled = false;
    // A list that comes while the dialogue is open is what its changes are measured against.
    if (dlcDialogue) dlcDialogue->resetDLCList();
    // The first call starts loading if nothing else is under way; the others then find dlcLoading_
    // set and just queue their entries.
    for (const auto& entry : DLCList)
        if (entry.enabled) loadDLC(entry.id);
    refreshDLCDialogue();
}

// Once per id: an id that is loaded, loading or queued already is not queued again.
void Qavrelin2::loadDLC(int id) {
    auto entry = std::find_if(DLCList.begin(), DLCList.end(), [id](const DLCListEntry& e) { return e.id == id; });
    if (entry == DLCList.end()) return;
    const std::vector<int> loaded = loadedDLCIds();
    bool taken = std::find(loaded.begin(), loaded.end(), id) != loaded.end() ||
                 (dlcLoading_ && loadingEntry_.id == id) ||
                 std::any_of(scheduledDLC_.begin(), scheduledDLC_.end(), [id](const auto& e) { return e.id == id; });
    if (taken) return;
    // The queue holds copies, so a later list that replaces DLCList leaves the waiting entries as
    // they were.
    scheduledDLC_.push_back(*entry);
    // Calling nextDLCLoader during a load would reset the counters of the entry under way; that
    // entry calls it itself when it ends.
    if (!dlcLoading_) nextDLCLoader();
}

// Clears the state of the previous entry and starts the next. loadedBeforeEntry_ marks where this
// entry's modules begin: with 3 modules loaded already, those from index 3 on are its own, and
// abandonEntry removes them on failure.
void Qavrelin2::nextDLCLoader() {
    pendingRequests_.clear();
    currentPendingLoader_ = 0;
    loadedBeforeEntry_ = GameData::loadedDLC.size();
    moduleRequest_ = 0;
    if (scheduledDLC_.empty()) {
        dlcLoadingScreen->hideProgress();
        dlcLoading_ = false;
        return refreshDLCDialogue();
    }
    dlcLoading_ = true;
    loadingEntry_ = scheduledDLC_.front();
    scheduledDLC_.pop_front();
    dlcLoadingScreen->showProgress(Texts::fetch(moduleText) + ": " + loadingEntry_.name, Texts::fetch(loadingText));
    // Listed files are fetched one after another; without any, the service is asked for the entry
    // by id. In that case pendingRequests_ stays empty, and onDLCConversionComplete goes on to the
    // next entry after the single reply.
    if (!loadingEntry_.url.empty()) {
        pendingRequests_ = loadingEntry_.url;
        return nextPendingLoader();
    }
    moduleRequest_ = postWithToken(
        "getdlc.php", {{"id", std::to_string(loadingEntry_.id)}}, moduleCap,
        DLCServiceSettings::current().moduleTimeoutMs, [this](const rt::HttpReply& reply) { onLoadDLC(reply); },
        [this](double loaded, double total) { onDLCProgress(loaded, total); });
    // No reply will come for a request that was not sent, so the failure is raised here to keep
    // the queue moving.
    if (!moduleRequest_) onDLCError("the extension service is not available", "getdlc.php");
}

// Only an https file on the service's own origin is fetched; any other is refused like a
// file that does not load.
void Qavrelin2::nextPendingLoader() {
    const std::string listed = pendingRequests_[currentPendingLoader_];
    // Hashes run parallel to the addresses, so the entry needs one for each file. Both strings are
    // copied because the reply's callback uses them later.
    const std::string sha256 = loadingEntry_.sha256[currentPendingLoader_];
    // Advanced before the file is sent for, so during a transfer this is the file's number counted
    // from 1; onDLCProgress and onDLCConversionComplete rely on that.
    ++currentPendingLoader_;
    std::string address = rt::resolveAddress(serviceBase_, listed);
    // The origin is compared after resolving, so relative and absolute addresses are both judged
    // by what would really be requested.
    if (address.empty() || rt::httpsOrigin(address) != serviceOrigin_ || !http_)
        return onDLCError("refused to fetch a file from outside the extension service", listed);
    rt::HttpRequest request{address, false, {}, moduleCap, DLCServiceSettings::current().moduleTimeoutMs};
    moduleRequest_ = http_->send(
        request, {[this](double loaded, double total) { onDLCProgress(loaded, total); },
                  [this, listed, sha256](const rt::HttpReply& reply) { onModuleFile(reply, listed, sha256); }});
}

void Qavrelin2::onLoadDLC(const rt::HttpReply& reply) {
    // Zeroed first, otherwise abandonEntry would try to cancel a request that has already ended.
    moduleRequest_ = 0;
    // onDLChttpStatus has already shown its message, so the entry is abandoned directly;
    // onDLCError would put a second message over it.
    if (!onDLChttpStatus(reply.status)) return abandonEntry();
    if (!reply.error.empty()) return onDLCError(reply.error, "getdlc.php");
    if (reply.body.empty()) {
        displayDLCError(unreachable());
        return abandonEntry();
    }
    onModuleFile(reply, "getdlc.php", loadingEntry_.sha256.front());
}

void Qavrelin2::onModuleFile(const rt::HttpReply& reply, const std::string& file, const std::string& sha256) {
    moduleRequest_ = 0;
    if (!onDLChttpStatus(reply.status)) return abandonEntry();
    if (!reply.error.empty()) return onDLCError(reply.error, file);
    if (!dlcModules.load) return onDLCError("there is no extension loader", file);
    // The loader answers with an empty string when it took the file, otherwise with the reason for
    // refusing it.
    std::string refusal = dlcModules.load(reply.body, sha256);
    if (!refusal.empty()) return onDLCError(refusal, file);
    onDLCConversionComplete();
}

void Qavrelin2::onDLCConversionComplete() {
    // With two files, the first leaves the counter at 1 of 2 and the second is fetched; after that
    // 2 of 2 ends the entry.
    if (currentPendingLoader_ >= pendingRequests_.size()) return nextDLCLoader();
    nextPendingLoader();
}

// One run from 0 to 100 over all the entry's files.
void Qavrelin2::onDLCProgress(double loaded, double total) {
    // An unknown total counts as no progress, and the cap keeps a transfer longer than announced
    // from passing 100.
    double part = total > 0 ? std::min(loaded / total, 1.0) : 0;
    double n = double(pendingRequests_.size());
    // The second of four files, half loaded, gives (1/4 + 0.5/4) * 100 = 37.5, shown as 38%. A
    // request by id has no file list, so its own share is used alone.
    double percent = n > 0 ? ((double(currentPendingLoader_) - 1) / n + part / n) * 100 : part * 100;
    dlcLoadingScreen->setLine2(std::to_string(int(std::floor(percent + 0.5))) + "%");
}

// True for the statuses that let a reply be read; any other shows its error.
bool Qavrelin2::onDLChttpStatus(int status) {
    if (status == 200 || status == 304 || status == 0) return true;
    displayDLCError(Texts::fetch(statusText) + ": " + std::to_string(status) + "\n" + Texts::fetch(laterText));
    dlcError = 6;
    return false;
}

// The message and the package and file it concerns; then the queue goes on with the next
// entry, where it would otherwise wait for ever.
void Qavrelin2::onDLCError(const std::string& message, const std::string& file) {
    // Both reports name loadingEntry_, so they must come before abandonEntry, which moves on to
    // the next entry.
    logProblem("extension " + std::to_string(loadingEntry_.id) + " (" + loadingEntry_.name + "), " + file + ": " +
               message);
    displayDLCError(message + "\n\nInfo: \npackage: " + loadingEntry_.name + "\nfile: " + file);
    abandonEntry();
}

// Nothing of a failed entry stays half-loaded: the modules its earlier files added go too,
// by the ids they carry.
void Qavrelin2::abandonEntry() {
    // A request is still open here only when removeLoadedDLC stops an entry in mid-transfer; the
    // reply handlers have zeroed it by then.
    if (moduleRequest_ && http_) http_->cancel(moduleRequest_);
    // The ids are gathered before anything is removed, since removal may change the list being
    // walked. Each is kept once: if loading began at index 2 and the modules now carry 5, 7, 9, 9,
    // removeDLC is called for 9 a single time.
    std::vector<int> added;
    for (std::size_t i = loadedBeforeEntry_; i < GameData::loadedDLC.size(); ++i)
        if (std::find(added.begin(), added.end(), GameData::loadedDLC[i].id) == added.end())
            added.push_back(GameData::loadedDLC[i].id);
    if (dlcModules.removeDLC)
        for (int id : added) dlcModules.removeDLC(std::to_string(id));
    nextDLCLoader();
}

void Qavrelin2::removeLoadedDLC(int id) {
    // Taken out of the queue first, so the nextDLCLoader call inside abandonEntry cannot start
    // this id again.
    std::erase_if(scheduledDLC_, [id](const DLCListEntry& e) { return e.id == id; });
    if (dlcLoading_ && loadingEntry_.id == id) return abandonEntry();
    const std::vector<int> loaded = loadedDLCIds();
    if (std::find(loaded.begin(), loaded.end(), id) == loaded.end()) return;
    if (dlcModules.removeDLC) dlcModules.removeDLC(std::to_string(id));
}

// Gives one id per loaded module, so an id repeats when several modules carry it.
std::vector<int> Qavrelin2::loadedDLCIds() const {
    std::vector<int> ids;
    for (const DLCContent& module : GameData::loadedDLC) ids.push_back(module.id);
    return ids;
}

std::optional<int> Qavrelin2::loadingDLCId() const {
    // loadingEntry_ keeps its last value after the queue runs out, so dlcLoading_ decides whether
    // it counts.
    return dlcLoading_ ? std::optional<int>(loadingEntry_.id) : std::nullopt;
}

void Qavrelin2::displayDLCError(const std::string& text) { dlcLoadingScreen->showError(Texts::fetch(errorText), text); }

void Qavrelin2::closeDLCLoadingScreen() { dlcLoadingScreen->close(); }

// The reply is ignored, and without a token or client nothing is sent.
void Qavrelin2::postDLCAction(const std::string& ids, const std::string& values) {
    postWithToken("dlcaction.php", {{"action", "1"}, {"ids", ids}, {"values", values}}, listCap,
                  DLCServiceSettings::current().listTimeoutMs, [](const rt::HttpReply&) {});
}

bool Qavrelin2::serviceBusy() const { return http_ && http_->busy(); }

void Qavrelin2::refreshDLCDialogue() {
    // Callers need not know what is on show: on another screen, or with no dialogue, this does
    // nothing.
    if (screenNumber() == 2 && dlcDialogue) dlcDialogue->update();
}

// Each frame: the keep-alive once more than two minutes have passed since the last request
// that carried the token, then the transfers move on.
void Qavrelin2::serviceFrame() {
    // postWithToken resets lastKeepAlive_ as it sends, which stops this from firing again on the
    // next frame.
    if (ac && rt::clock() - lastKeepAlive_ > keepAliveMs)
        postWithToken("keepalive.php", {}, listCap, DLCServiceSettings::current().listTimeoutMs,
                      [](const rt::HttpReply&) {});
    if (http_) http_->poll();
}

} // namespace q2
