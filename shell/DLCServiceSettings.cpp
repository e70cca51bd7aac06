/*
 * Keeps one set of service settings for the process, filled from a JSON file when current() is
 * first called. read() takes over a file entirely or not at all.
 */
#include "shell/DLCServiceSettings.h"

#include <optional>

#include "Data/ContentRows.h"
#include "platform/core/Paths.h"
#include "shell/ShellLog.h"

namespace q2 {

namespace {
std::optional<DLCServiceSettings> inForce;
}

std::string DLCServiceSettings::defaultPath() { return rt::resourceRoot() + "/content/shell/service.json"; }

std::vector<std::string> DLCServiceSettings::read(const std::string& path, DLCServiceSettings& out) {
    std::vector<std::string> problems;
    auto doc = readContentFile(path, "service.json", problems);
    if (!doc) return problems;
    if (!doc->is_object()) return {"service.json: not an object"};
    // Values are gathered in a local object and copied to out only when no problem was found. That
    // copy replaces the whole struct, so fields the file does not mention get their defaults.
    DLCServiceSettings read;
    for (const auto& [key, value] : doc->items()) {
        if (key == "//") continue;
        if (key == "address" && value.is_string()) read.address = value.get<std::string>();
        else if (key == "shopGame" && value.is_number_integer() && value.get<long long>() >= 0 &&
                 value.get<long long>() < 1000000)
            read.shopGame = value.get<int>();
        else if (key == "address" || key == "shopGame")
            problems.push_back("service.json: bad value for \"" + key + "\"");
        else problems.push_back("service.json: unknown key \"" + key + "\"");
    }
    if (problems.empty()) out = read;
    return problems;
}

DLCServiceSettings& DLCServiceSettings::current() {
    if (!inForce) {
        // The defaults are in place before the file is read, so a bad file is logged once and not
        // read again on the next call.
        inForce.emplace();
        for (const auto& p : read(defaultPath(), *inForce)) logProblem(p);
    }
    return *inForce;
}

// References handed out by current() are no longer valid after this.
void DLCServiceSettings::reset() { inForce.reset(); }

} // namespace q2
