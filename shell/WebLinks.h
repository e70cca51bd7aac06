#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace q2 {

// The web pages the game may open: fixed https addresses from content/shell/links.json.
// Only these reach the desktop's opener; any other address (a link in some text, say) is
// refused and logged, so no content can make the game launch what it likes.
class WebLinks {
public:
    // The names a settings file must give.
    static const std::vector<std::string> names; // gameSite, guides, makerSite, shop, instructions

    // Reads the settings; the problems found, each naming the file (none when well). A bad
    // file leaves no address at all, so nothing opens.
    static std::vector<std::string> load(const std::string& path);
    static std::string defaultPath(); // resourceRoot()/content/shell/links.json
    static std::string address(const std::string& name); // "" when unknown

    // Opens the named page; false when it is unknown or the opener is missing.
    static bool open(const std::string& name);
    // Opens a page under the named address: the address followed by `path` ("page.php?page=4").
    static bool open(const std::string& name, const std::string& path);
    // Opens the address when it is one of the settings' addresses.
    static bool openAddress(const std::string& address);

    // Where addresses go; by default the desktop's opener (xdg-open), started detached with
    // the address as its one argument. Headless runs and tests put a recorder here.
    static std::function<bool(const std::string& address)> opener;
    static bool desktopOpener(const std::string& address);
    // Told of an address of the game's that the opener could not open (none installed), so
    // the player learns why nothing happened and where the page is.
    static std::function<void(const std::string& address)> onUnopened;

private:
    static bool pass(const std::string& address);
    static std::map<std::string, std::string> addresses_;
    static bool loaded_;
};

} // namespace q2
