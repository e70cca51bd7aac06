#pragma once

#include <string>

#include "platform/display/Bitmap.h"

namespace q2 {

// A library picture by its file name ("InterfaceBackground.png"); a 10 x 10 fully
// transparent picture when the library has none of that name.
class ImportedBitmap : public rt::Bitmap {
public:
    explicit ImportedBitmap(const std::string& name);
    void remove();
};

} // namespace q2
