// Icon 128, the application icon: a red trace over a dotted grid on a white
// plot, drawn in code in the 16 colours of the classic icon palette.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace res {

struct IconImage {
    int size = 0;                       // width = height in pixels
    std::vector<std::uint32_t> argb;    // size * size pixels, rows top to bottom, 0xAARRGGBB
};

// The image of the given size (32 or 16; other sizes, up to 256 for the
// desktop's icon theme, are drawn the same way).
IconImage AppIconImage(int size);
// Both sizes of icon 128, large first.
std::vector<IconImage> AppIconImages();
// The same picture as an SVG document, for the desktop's scalable icon.
std::string AppIconSvg();

}  // namespace res
