// ferrow-explain's picture, rendered for real: rsvg-convert turns it into a
// PNG, and the pixel inside the deciding cell must have the deciding cell's
// colour; the margins must carry the rows and columns of the input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "explain.h"

namespace {

// An RGB or RGBA image of 8 bits a channel, as rsvg-convert writes it.
struct image {
    std::uint32_t width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
    const std::uint8_t* at(std::uint32_t x, std::uint32_t y) const {
        return &pixels[(std::size_t{y} * width + x) * channels];
    }
};

std::uint32_t big_endian(const std::string& s, std::size_t at) {
    return std::uint32_t{static_cast<std::uint8_t>(s[at])} << 24 | std::uint32_t{static_cast<std::uint8_t>(s[at + 1])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(s[at + 2])} << 8 | static_cast<std::uint8_t>(s[at + 3]);
}

// Decodes a non-interlaced PNG of 8-bit RGB or RGBA: the IDAT chunks
// inflated, then each row's filter undone.
image decode(const std::string& png) {
    image img;
    std::string data;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = big_endian(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            img.width = big_endian(png, at + 8);
            img.height = big_endian(png, at + 12);
            if (png[at + 16] != 8 || (png[at + 17] != 2 && png[at + 17] != 6) || png[at + 20] != 0)
                throw std::runtime_error("not 8-bit RGB or RGBA without interlace");
            img.channels = png[at + 17] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = std::size_t{img.width} * img.channels, bpp = img.channels;
    std::vector<std::uint8_t> raw((stride + 1) * img.height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size()) != Z_OK)
        throw std::runtime_error("cannot inflate");
    img.pixels.resize(stride * img.height);
    for (std::uint32_t y = 0; y < img.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &img.pixels[y * stride];
        const std::uint8_t* up = y > 0 ? &img.pixels[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0, c = (up && i >= bpp) ? up[i - bpp] : 0;
            int v = in[i];
            switch (filter) {
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                v += (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
                break;
            }
            default: break;
            }
            row[i] = static_cast<std::uint8_t>(v);
        }
    }
    return img;
}

std::string svg_of(const std::string& input) {
    std::stringbuf in{input};
    const ferrow::explain::explanation e = ferrow::explain::explain(in, true);
    std::ostringstream out;
    ferrow::explain::write_svg(out, e);
    return out.str();
}

// Renders svg and returns the colour inside the deciding cell.
std::string deciding_colour(const std::string& svg, const std::string& name) {
    const std::string svg_path = testing::TempDir() + name + ".svg", png_path = testing::TempDir() + name + ".png";
    std::ofstream(svg_path) << svg;
    const std::string command = std::string(RSVG_CONVERT) + " -o '" + png_path + "' '" + svg_path + "'";
    if (std::system(command.c_str()) != 0)
        return "rsvg-convert failed: " + command;
    std::ifstream file(png_path, std::ios::binary);
    const image img = decode({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex("<rect id=\"deciding\" x=\"([0-9]+)\" y=\"([0-9]+)\"")))
        return "no deciding cell drawn";
    const auto x = static_cast<std::uint32_t>(std::stoul(m[1]) + 2), y = static_cast<std::uint32_t>(std::stoul(m[2]) + 2);
    const std::uint8_t* p = img.at(x, y);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p[0], p[1], p[2]);
    return colour;
}

TEST(picture, the_deciding_cell_has_its_colour) {
    const struct {
        const char* name;
        const char* input;
    } cases[] = {
        {"placement", "6 6 2\n2 1 5 R\n1 3 4 D\n"},
        {"ends", "5 5 5 3 3 2 R 3 3 2 L 3 3 2 U 3 3 2 D 3 3 1 *"},
        {"forced", "2 4 4\n2 1 3 R\n2 2 2 U\n1 2 2 R\n1 4 3 L\n"},
        {"balance", "1 3 4 1 1 2 R 1 2 2 R 1 3 2 L 1 1 2 R"},
        // On the largest grid, far from its corner: a window of 64 x 64
        // cells, labelled with the input's rows and columns.
        {"far", "2147483647 2147483647 2 2147483000 2147483000 5 R 2147482999 2147483002 4 D"},
    };
    for (const auto& c : cases) {
        const std::string svg = svg_of(c.input);
        EXPECT_EQ(deciding_colour(svg, c.name), "#e7298a") << c.name;
    }
    const std::string far = svg_of(cases[4].input);
    EXPECT_NE(far.find(">2147483000</text>"), std::string::npos);
    EXPECT_NE(far.find(">2147483002</text>"), std::string::npos);
}

}  // namespace
