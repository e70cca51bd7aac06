#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Geometry.h"

namespace rt {

class DisplayObject;
struct ColorTransform;
enum class BlendMode;
struct Filter;

// A picture of ARGB pixels. Stored premultiplied (as the renderer draws it); the pixel API
// speaks non-premultiplied 0xAARRGGBB and replaces pixels, it never blends.
class BitmapData {
public:
    // The largest picture there is: Cairo draws nothing wider or taller than maxSide, and
    // maxPixels keeps one picture's memory at 256 MB.
    static constexpr int maxSide = 32767;
    static constexpr std::int64_t maxPixels = std::int64_t(1) << 26;
    static bool sensibleSize(int width, int height);

    // A size beyond those limits makes an empty 0 x 0 picture rather than a huge allocation.
    BitmapData(int width, int height, bool transparent = true, std::uint32_t fillColor = 0xFFFFFFFF);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    bool transparent() const { return transparent_; }
    Rect rect() const { return {0, 0, double(width_), double(height_)}; }

    std::uint32_t getPixel32(int x, int y) const; // 0 outside
    std::uint32_t getPixel(int x, int y) const; // 0xRRGGBB
    void setPixel32(int x, int y, std::uint32_t argb); // ignored outside
    void setPixel(int x, int y, std::uint32_t rgb); // keeps alpha... opaque in an opaque bitmap
    void fillRect(const Rect& r, std::uint32_t argb);
    // Copies a rectangle of src to destPoint; with mergeAlpha the source is composited over
    // the destination, without it the pixels are replaced.
    void copyPixels(const BitmapData& src, const Rect& srcRect, Point destPoint, bool mergeAlpha = false);
    // Copies a rectangle of src through a filter (the colour matrix among them) to destPoint.
    void applyFilter(const BitmapData& src, const Rect& srcRect, Point destPoint, const Filter& filter);
    // Renders a display subtree into this picture, composited over what is there.
    void draw(const DisplayObject& source, const Matrix& matrix = {}, const ColorTransform* ct = nullptr,
              BlendMode* blend = nullptr, const Rect* clip = nullptr, bool smoothing = true);
    std::shared_ptr<BitmapData> clone() const;
    // Writes the picture as PNG; false on failure.
    bool savePNG(const std::string& path) const;
    static std::shared_ptr<BitmapData> loadPNG(const std::string& path); // nullptr on failure
    static std::shared_ptr<BitmapData> fromPremultiplied(int w, int h, const std::uint32_t* pixels, int strideBytes);

    // Raw premultiplied ARGB32 rows (Cairo's layout); call changed() after writing through it.
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    int stride() const { return width_ * 4; }
    void changed() { ++revision_; }
    std::uint64_t revision() const { return revision_; }
    // Unique to this picture for the whole run: caches tell pictures apart by it, since a
    // new picture may well be given the address of one just freed.
    std::uint64_t serial() const { return serial_; }

private:
    int width_, height_;
    bool transparent_;
    std::vector<std::uint32_t> pixels_;
    std::uint64_t revision_ = 0;
    std::uint64_t serial_;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

} // namespace rt
