/*
 * Maps an alignment word to its enum value, copying the view because strcasecmp needs a
 * terminating null.
 */
#include "platform/text/TextFormat.h"

#include <strings.h>

namespace rt {

TextFormatAlign TextFormat::alignFromName(std::string_view name) {
    std::string n(name);
    if (strcasecmp(n.c_str(), "center") == 0) return TextFormatAlign::Center;
    if (strcasecmp(n.c_str(), "right") == 0) return TextFormatAlign::Right;
    return TextFormatAlign::Left;
}

} // namespace rt
