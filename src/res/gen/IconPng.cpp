// Build-time generator: writes icon 128 for the desktop's icon theme, as
// quillon-N.png for each size the theme wants and as quillon.svg.
// Usage: quillon_icon_png OUT_FOLDER
// The PNG is written by hand (stored deflate blocks), so the build needs no
// image library for it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "res/Icon.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void Put32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(Bytes& out, const char* type, const Bytes& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

Bytes EncodePng(const res::IconImage& img) {
    Bytes raw;  // one filter byte (none) and RGBA per row
    for (int y = 0; y < img.size; ++y) {
        raw.push_back(0);
        for (int x = 0; x < img.size; ++x) {
            const std::uint32_t p = img.argb[static_cast<std::size_t>(y) * img.size + x];
            raw.push_back(static_cast<std::uint8_t>(p >> 16));
            raw.push_back(static_cast<std::uint8_t>(p >> 8));
            raw.push_back(static_cast<std::uint8_t>(p));
            raw.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
    Bytes z{0x78, 0x01};
    std::size_t pos = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
                 raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < raw.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(img.size));
    Put32(ihdr, static_cast<std::uint32_t>(img.size));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    auto write = [](const std::filesystem::path& file, const void* data, std::size_t n) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        bool ok = f != nullptr;
        if (f) {
            ok = std::fwrite(data, 1, n, f) == n;
            ok = std::fclose(f) == 0 && ok;
        }
        if (!ok) std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return ok;
    };
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const Bytes png = EncodePng(res::AppIconImage(size));
        if (!write(dir / ("quillon-" + std::to_string(size) + ".png"), png.data(), png.size())) return 1;
    }
    const std::string svg = res::AppIconSvg();
    return write(dir / "quillon.svg", svg.data(), svg.size()) ? 0 : 1;
}
