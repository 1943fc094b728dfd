// Draws the launcher's icon (a bronze-framed diamond with an ember core on dark stone) at build time, so the
// program carries no picture made elsewhere: a 128 by 128 PNG for the window, and optionally a Windows icon file
// holding it at 16, 32, 48 and 256 pixels.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct Rgba {
    double r, g, b, a;
};

// The colour at (x, y) on the 128-unit design.
Rgba design_colour(double x, double y) {
    const double dx = x - 64, dy = y - 64;
    const double d = std::fabs(dx) + std::fabs(dy);  // a diamond
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r > 62) return {0, 0, 0, 0};                     // round corners cut away
    if (r > 57) return {138, 122, 74, 255};              // bronze ring
    if (d < 30) {                                        // ember core, brighter inside
        const double glow = 1 - d / 30;
        return {122 + 120 * glow, 30 + 110 * glow, 18 + 30 * glow, 255};
    }
    if (d < 44) return {199, 179, 119, 255};             // gold diamond
    return {11, 10, 8, 255};
}

// The icon at `size` pixels, each pixel the mean of 4 by 4 samples so small sizes keep their shape.
std::vector<std::uint8_t> draw(int size) {
    constexpr int samples = 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const double unit = 128.0 / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const Rgba c = design_colour((x + (sx + 0.5) / samples) * unit, (y + (sy + 0.5) / samples) * unit);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a > 0) p[0] = static_cast<std::uint8_t>(r / a), p[1] = static_cast<std::uint8_t>(g / a),
                       p[2] = static_cast<std::uint8_t>(b / a);
            p[3] = static_cast<std::uint8_t>(a / (samples * samples) + 0.5);
        }
    }
    return pixels;
}

std::string png_bytes(int size) {
    const auto pixels = draw(size);
    std::string out;
    stbi_write_png_to_func([](void* context, void* data, int length) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    }, &out, size, size, 4, pixels.data(), size * 4);
    return out;
}

void put16(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8 & 0xFF); }
void put32(std::string& out, std::uint32_t v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

// An ICO file whose images are PNGs (read by every Windows since Vista, and by windres).
std::string ico_bytes(const std::vector<int>& sizes) {
    std::vector<std::string> images;
    for (int size : sizes) images.push_back(png_bytes(size));
    std::string out;
    put16(out, 0), put16(out, 1), put16(out, static_cast<unsigned>(sizes.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);  // 0 means 256
        out += static_cast<char>(side), out += static_cast<char>(side), out += '\0', out += '\0';
        put16(out, 1), put16(out, 32);
        put32(out, static_cast<std::uint32_t>(images[i].size())), put32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) out += image;
    return out;
}

bool write_file(const char* path, const std::string& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("Usage: make-icon OUT.png [OUT.ico]\n", stderr);
        return 2;
    }
    if (!write_file(argv[1], png_bytes(128))) return 1;
    if (argc == 3 && !write_file(argv[2], ico_bytes({16, 32, 48, 256}))) return 1;
    return 0;
}
