#pragma once

#include <memory>

#include "platform/display/Container.h"

namespace q2 {

// Stands in for the shell until it exists: a caravan crossing the dunes at dusk. The sun
// brightens under the pointer.
class PlaceholderScreen : public rt::Container {
public:
    PlaceholderScreen();
    void remove();

private:
    rt::ShapePtr sun_;
    rt::ContainerPtr caravan_;
    rt::ListenerId frameListener_ = 0;
    void drawSun(bool lit);
};

} // namespace q2
