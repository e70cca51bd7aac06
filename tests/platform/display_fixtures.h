/*
 * Builds filled rectangles as a plain Shape or as a Container, compares colours channel by
 * channel, and gives tests a place to write files.
 */
#pragma once

// Small helpers for the display tests: shapes made in one line and pixel checks.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/display/Bitmap.h"
#include "platform/display/Container.h"
#include "platform/display/Stage.h"

namespace testfx {

inline rt::ShapePtr rectShape(double x, double y, double w, double h, std::uint32_t rgb, double alpha = 1) {
    auto s = std::make_shared<rt::Shape>();
    s->graphics.beginFill(rgb, alpha);
    s->graphics.drawRect(x, y, w, h);
    s->graphics.endFill();
    return s;
}

// The fill goes on the container's own graphics, so the container itself can be the target of a
// pointer event, which a Shape from rectShape cannot.
inline rt::ContainerPtr rectBox(double x, double y, double w, double h, std::uint32_t rgb = 0x808080) {
    auto c = std::make_shared<rt::Container>();
    c->graphics.beginFill(rgb);
    c->graphics.drawRect(x, y, w, h);
    c->graphics.endFill();
    return c;
}

inline std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Each channel of `actual` within `tol` of `expected` (0xAARRGGBB, non-premultiplied).
inline ::testing::AssertionResult nearPixel(std::uint32_t actual, std::uint32_t expected, int tol = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Converted to int so that the difference can be negative before abs.
        int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        if (std::abs(a - e) > tol)
            return ::testing::AssertionFailure() << "pixel " << hex(actual) << " expected " << hex(expected);
    }
    return ::testing::AssertionSuccess();
}

inline std::string outPath(const std::string& name) {
#ifdef Q2_TEST_OUT
    std::string dir = Q2_TEST_OUT;
#else
    std::string dir = ".";
#endif
    std::error_code ec;
    // With an error code this does not throw. If the directory cannot be made, the caller's own
    // write fails instead.
    std::filesystem::create_directories(dir, ec);
    return dir + "/" + name;
}

} // namespace testfx
