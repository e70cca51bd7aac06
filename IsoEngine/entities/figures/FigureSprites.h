#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {
class BitmapData;
} // namespace rt

namespace q2 {

// Paints the battle figure's sprite pictures: a small jointed figure posed per sheet frame
// (content/animation/poses.json) and drawn as vector shapes into a 100 by 100 picture with
// the ground point at (50, 70). Body parts come out as three-colour masks (pure red, green
// and blue with darker shades of the same channel, black for outlines) that the figure
// tints; weapons and the back-worn tank are painted in their own colours.
class FigureSprites {
public:
    // Replaces the poses with those of a file; the problems found (none when well). Keys
    // that do not read well are left at their neutral values.
    static std::vector<std::string> load(const std::string& path);
    static std::string defaultPath();

    // A new picture of an atlas's sprite type, direction (0 to 3) and sheet frame, or null
    // when the atlas has no such picture.
    static std::shared_ptr<rt::BitmapData> paint(std::string_view atlas, int type, int direction, int frame);
    // The frame's picture: the library's art, else the painted one, else the library's
    // transparent fallback. Shared with every other user of it: copy it before writing.
    static std::shared_ptr<rt::BitmapData> getSprite(std::string_view atlas, int type, int direction, int frame);
    // The same for a frame that another painter draws: the library's art, else the frame
    // `paint` drew on its first use (kept by name), else the transparent fallback.
    using Painter = std::function<std::shared_ptr<rt::BitmapData>()>;
    static std::shared_ptr<rt::BitmapData> serve(std::string_view atlas, int type, int direction, int frame,
                                                 const Painter& paint);

    FigureSprites() = delete;
};

} // namespace q2
