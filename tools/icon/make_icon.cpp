// Draws the launcher's 128 by 128 icon (a bronze-framed diamond with an ember core on dark stone) as a PNG, at
// build time, so the program carries no picture made elsewhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: make-icon OUT.png\n", stderr);
        return 2;
    }
    constexpr int size = 128;
    std::vector<std::uint8_t> pixels(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - 63.5, dy = y - 63.5;
            const double d = std::fabs(dx) + std::fabs(dy);  // a diamond
            const double r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t red = 11, green = 10, blue = 8, alpha = 255;
            if (r > 62) alpha = 0;                                                // round corners cut away
            else if (r > 57) red = 138, green = 122, blue = 74;                   // bronze ring
            else if (d < 30) {                                                    // ember core, brighter inside
                const double glow = 1 - d / 30;
                red = static_cast<std::uint8_t>(122 + 120 * glow);
                green = static_cast<std::uint8_t>(30 + 110 * glow);
                blue = static_cast<std::uint8_t>(18 + 30 * glow);
            } else if (d < 44) red = 199, green = 179, blue = 119;                // gold diamond
            std::uint8_t* p = &pixels[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = red, p[1] = green, p[2] = blue, p[3] = alpha;
        }
    }
    return stbi_write_png(argv[1], size, size, 4, pixels.data(), size * 4) ? 0 : 1;
}
