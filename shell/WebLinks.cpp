/*
 * Turns page names into https addresses read from a settings file and hands them to a replaceable
 * opener. The file is loaded on the first lookup, and either all its addresses are taken or none.
 * Opening by name and opening by address both end in pass, which calls the opener and, if that
 * fails, the onUnopened callback. The default opener starts xdg-open in a detached process.
 */
#include "shell/WebLinks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"
#include "shell/ShellLog.h"

namespace q2 {

const std::vector<std::string> WebLinks::names = {"gameSite", "guides", "makerSite", "shop", "instructions"};
std::map<std::string, std::string> WebLinks::addresses_;
bool WebLinks::loaded_ = false;
std::function<bool(const std::string&)> WebLinks::opener = WebLinks::desktopOpener;
std::function<void(const std::string&)> WebLinks::onUnopened;

namespace {

// Plain https addresses only: no spaces or quotes that an opener might split or read.
bool goodAddress(const std::string& a) {
    // The prefix itself is 8 characters long, so a size of 8 or less has nothing after it.
    if (a.rfind("https://", 0) != 0 || a.size() <= 8 || a.size() > 500) return false;
    for (unsigned char c : a)
        if (c <= ' ' || c >= 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`') return false;
    return true;
}

// The program's file on PATH, or "" when there is none.
std::string onPath(const std::string& program) {
    // Searches the folders in PATH order and takes the first executable match. Empty entries are
    // skipped, so "/usr/local/bin::/usr/bin" gives two folders to try.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        std::string file = dir + "/" + program;
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

} // namespace

std::string WebLinks::defaultPath() { return rt::resourceRoot() + "/content/shell/links.json"; }

std::vector<std::string> WebLinks::load(const std::string& path) {
    addresses_.clear();
    // Set before the file is read, so a broken file is reported once and not read again on every
    // lookup.
    loaded_ = true;
    std::vector<std::string> problems;
    auto doc = readContentFile(path, "links.json", problems);
    if (!doc) return problems;
    if (!doc->is_object()) return {"links.json: not an object"};
    std::map<std::string, std::string> read;
    for (const auto& [key, value] : doc->items()) {
        // A "//" key lets the file carry a note without being reported as unknown.
        if (key == "//") continue;
        bool known = false;
        for (const auto& n : names) known = known || n == key;
        if (!known) problems.push_back("links.json: unknown key \"" + key + "\"");
        else if (!value.is_string() || !goodAddress(value.get<std::string>()))
            problems.push_back("links.json: bad value for \"" + key + "\" (expected an https address)");
        else read[key] = value.get<std::string>();
    }
    // A key with a bad value is absent from the result too, so missing keys are looked for only
    // when nothing else went wrong. The first one found ends the search: with two missing, the
    // earlier in names is reported.
    for (const auto& n : names)
        if (!read.count(n) && problems.empty()) problems.push_back("links.json: missing key \"" + n + "\"");
    if (problems.empty()) addresses_ = std::move(read);
    return problems;
}

std::string WebLinks::address(const std::string& name) {
    if (!loaded_)
        for (const auto& p : load(defaultPath())) logProblem(p);
    auto it = addresses_.find(name);
    return it == addresses_.end() ? "" : it->second;
}

bool WebLinks::open(const std::string& name) { return open(name, ""); }

bool WebLinks::open(const std::string& name, const std::string& path) {
    std::string a = address(name);
    if (a.empty()) {
        logProblem("no web address for \"" + name + "\"");
        return false;
    }
    return pass(a + path);
}

bool WebLinks::pass(const std::string& a) {
    if (opener && opener(a)) return true;
    if (onUnopened) onUnopened(a);
    return false;
}

// The whole string must equal a loaded address. A longer one that merely begins with a known page
// is refused.
bool WebLinks::openAddress(const std::string& a) {
    address(names.front()); // loads the settings on first use
    for (const auto& [name, known] : addresses_)
        if (known == a) return pass(a);
    logProblem("refused to open an address that is not one of the game's pages: " + a);
    return false;
}

bool WebLinks::desktopOpener(const std::string& a) {
    const std::string program = onPath("xdg-open");
    if (program.empty()) {
        logProblem("cannot open " + a + ": xdg-open is not installed");
        return false;
    }
    // Twice forked, so the browser is nobody's child of ours and leaves no zombie behind;
    // the address is one argument, never read by a shell. Between fork and exec only
    // calls that are safe in a child of a threaded program.
    char* const argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(a.c_str()), nullptr};
    // The program's path and the argument list are prepared before this point, because building
    // strings may allocate, which a forked child of a threaded program must not do.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (fork() == 0) {
            setsid();
            execv(program.c_str(), argv);
            _exit(127);
        }
        // The first child ends at once, so the waitpid below returns quickly. _exit skips exit
        // handlers and the flushing of output buffers copied from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return true;
}

} // namespace q2
