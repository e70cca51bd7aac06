/*
 * Shows one library picture as a bitmap, and lets go of its pixels on removal.
 */
#include "Interface/ImportedBitmap.h"

#include "platform/media/Library.h"

namespace q2 {

ImportedBitmap::ImportedBitmap(const std::string& name) { bitmapData = rt::Library::shared().pictureOrFallback(name); }

void ImportedBitmap::remove() {
    removeAllEventListeners();
    bitmapData.reset();
}

} // namespace q2
