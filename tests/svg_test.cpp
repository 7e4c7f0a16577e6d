// ferrow-explain's picture, rendered for real: rsvg-convert turns it into a
// PNG, and the pixel inside the deciding cell must have the deciding cell's
// colour; the margins must carry the rows and columns of the input. Its
// layout: labels that never meet nor touch the numbers, the witness's
// labels where no room is free, text that stands out, a window that holds
// the witness, records on the same cells apart in lanes of one order, and
// a legend of the marks.
#include <gtest/gtest.h>
#include "scratch.h"
#include <zlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "examples.h"
#include "explain.h"
#include "render.h"
#include "scene.h"
#include "svg_doc.h"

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

// The picture of the instance examples/NAME.
std::string svg_of_example(const char* name) {
    std::ifstream file(std::string(FERROW_EXAMPLES) + "/" + name, std::ios::binary);
    return svg_of({std::istreambuf_iterator<char>(file), {}});
}

// Renders svg and returns the colour inside the deciding cell.
std::string deciding_colour(const std::string& svg, const std::string& name) {
    const scratch svg_file(name + ".svg"), png_file(name + ".png");
    const std::string &svg_path = svg_file.path, &png_path = png_file.path;
    std::ofstream(svg_path) << svg;
    const std::string command = std::string(RSVG_CONVERT) + " -o '" + png_path + "' '" + svg_path + "'";
    if (std::system(command.c_str()) != 0)
        return "rsvg-convert failed: " + command;
    std::ifstream file(png_path, std::ios::binary);
    const image img = decode({std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()});
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex("<rect id=\"deciding\" x=\"([0-9.]+)\" y=\"([0-9.]+)\"")))
        return "no deciding cell drawn";
    const auto x = static_cast<std::uint32_t>(std::stod(m[1]) + 1), y = static_cast<std::uint32_t>(std::stod(m[2]) + 1);
    const std::uint8_t* p = img.at(x, y);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", p[0], p[1], p[2]);
    return colour;
}

TEST(picture, the_deciding_cell_has_its_colour) {
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"placement", example("shared-inner-cell")},
        {"ends", example("six-ends")},
        {"forced", example("forced-end-taken")},
        {"balance", example("unbalanced")},
        // On the largest grid, far from its corner: a window of 64 x 64
        // cells, labelled with the input's rows and columns.
        {"far", "2147483647 2147483647 2 2147483000 2147483000 5 R 2147482999 2147483002 4 D"},
    };
    for (const auto& c : cases) {
        const std::string svg = svg_of(c.input);
        EXPECT_EQ(deciding_colour(svg, c.name), "#cc79a7") << c.name;
    }
    const std::string far = svg_of(cases[4].input);
    EXPECT_NE(far.find(">2147483000</text>"), std::string::npos);
    EXPECT_NE(far.find(">2147483002</text>"), std::string::npos);
}

// Every match of `pattern`, its groups as numbers.
std::vector<std::vector<double>> all_of(const std::string& svg, const std::string& pattern) {
    std::vector<std::vector<double>> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it) {
        std::vector<double> groups;
        for (std::size_t g = 1; g < it->size(); ++g)
            groups.push_back(std::stod((*it)[g]));
        found.push_back(groups);
    }
    return found;
}

// An instance of `rows` rows of 60 columns, each tiled with segments of
// length 2 to 4 that share their ends, then one record that retraces the
// first segment with an inner cell: No by placement, after all of them.
std::string dense_tiles(int rows) {
    std::string records;
    int count = 0;
    unsigned seed = 7;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c < 60;) {
            seed = seed * 1103515245 + 12345;
            const int len = std::min(2 + static_cast<int>(seed >> 16) % 3, 61 - c);
            records += std::to_string(r) + ' ' + std::to_string(c) + ' ' + std::to_string(len) + " R\n";
            ++count;
            c += len - 1;
        }
    records += "1 3 3 L\n";
    return std::to_string(rows) + " 60 " + std::to_string(count + 1) + "\n" + records;
}

// A side x side mesh: every cell linked to its right and lower neighbour:
// No by balance, with records everywhere.
std::string mesh(int side) {
    std::string records;
    int count = 0;
    for (int r = 1; r <= side; ++r)
        for (int c = 1; c <= side; ++c) {
            if (c < side) {
                records += std::to_string(r) + ' ' + std::to_string(c) + " 2 R\n";
                ++count;
            }
            if (r < side) {
                records += std::to_string(r) + ' ' + std::to_string(c) + " 2 D\n";
                ++count;
            }
        }
    return std::to_string(side) + ' ' + std::to_string(side) + ' ' + std::to_string(count) + "\n" + records;
}

TEST(picture, labels_meet_neither_one_another_nor_the_deciding_cell) {
    const struct {
        const char* name;
        std::string input;
    } cases[] = {
        {"tiles", dense_tiles(70)},
        {"mesh", mesh(40)},
        {"same cells", "1 2 5 1 1 2 R 1 1 2 R 1 2 2 L 1 1 2 R 1 1 2 R"},
        {"crowd", "5 5 6 3 3 2 R 3 3 2 L 3 3 2 U 3 3 2 D 3 3 1 * 3 3 1 *"},
    };
    for (const auto& c : cases) {
        const std::string svg = svg_of(c.input);
        const auto labels = all_of(svg, "<rect class=\"label\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
        ASSERT_FALSE(labels.empty()) << c.name;
        const auto decider = all_of(svg, "<rect id=\"deciding\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
        ASSERT_EQ(decider.size(), 1u) << c.name;
        const auto meet = [](const std::vector<double>& a, const std::vector<double>& b) {
            return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
        };
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_FALSE(meet(labels[i], decider[0])) << c.name << ": label " << i << " on the deciding cell";
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(meet(labels[i], labels[j])) << c.name << ": labels " << i << " and " << j;
        }
    }
}

// The witness's records are labelled before any other.
TEST(picture, the_witness_is_labelled) {
    const std::string svg = svg_of(dense_tiles(70));
    // The witness: record 1 and the last record, which retraces it.
    EXPECT_NE(svg.find(">1</text></g>"), std::string::npos);
    const std::string input = dense_tiles(70);
    const std::string last = std::to_string(std::stoi(input.substr(input.find(' ', 3) + 1))) + "</text></g>";
    EXPECT_NE(svg.find(">" + last), std::string::npos) << last;
}

// WCAG's contrast ratio of two colours #rrggbb.
double contrast(const std::string& a, const std::string& b) {
    const auto luminance = [](const std::string& c) {
        double l[3];
        for (int i = 0; i < 3; ++i) {
            const double v = std::stoi(c.substr(static_cast<std::size_t>(1 + 2 * i), 2), nullptr, 16) / 255.0;
            l[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// All text is drawn on white (the page, or a label's white box) in a colour
// of a contrast of at least 4.5:1 to it.
TEST(picture, text_stands_out) {
    for (const std::string& input : {dense_tiles(70), mesh(12), example("forced-end-taken")}) {
        const std::string svg = svg_of(input);
        const std::regex text("<text[^>]*fill=\"(#[0-9a-f]{6})\""), box("<rect class=\"label\"[^>]*fill=\"([a-z]+)\"");
        std::size_t texts = 0;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it, ++texts)
            EXPECT_GE(contrast((*it)[1], "#ffffff"), 4.5) << (*it)[0];
        EXPECT_GT(texts, 3u);
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), box); it != std::sregex_iterator(); ++it)
            EXPECT_EQ((*it)[1], "white");
    }
}

// Small grids are drawn whole, at cells a person reads at 100 %.
TEST(picture, small_grids_are_drawn_large) {
    for (const char* input : {"3 3 1 2 1 3 R", "1 2 1 1 1 2 R", "10 10 2 1 1 3 R 1 2 2 D", "30 30 1 1 1 2 R"}) {
        const std::string svg = svg_of(input);
        const auto lines = all_of(svg, "<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"\\2\"/>");
        ASSERT_GE(lines.size(), 2u) << input;
        EXPECT_GE(lines[1][1] - lines[0][1], 24) << input;
    }
}

// The window: the whole witness when it fits, else the deciding cell, with
// what lies beyond named at the edge.
TEST(picture, the_window_holds_the_witness) {
    // Forcing from both ends of a chain of n cells along the middle row.
    const auto seeds = [](int n) {
        std::string records;
        for (int i = 1; i <= n; ++i)
            records += "2 " + std::to_string(i) + " 2 R\n";
        records += "1 1 3 D\n1 " + std::to_string(n + 1) + " 3 D\n";
        return "3 " + std::to_string(n + 1000) + ' ' + std::to_string(n + 2) + "\n" + records;
    };
    const std::string near = svg_of(seeds(40));
    EXPECT_NE(near.find(">1</text>"), std::string::npos);  // column 1, the first seed
    EXPECT_NE(near.find(">41</text>"), std::string::npos);  // column 41, the second
    EXPECT_EQ(near.find("seed at"), std::string::npos);
    const std::string far = svg_of(seeds(200));
    EXPECT_NE(far.find("seed at row 2, column 1<"), std::string::npos);
    EXPECT_NE(far.find("seed at row 2, column 201<"), std::string::npos);
    EXPECT_NE(far.find(" leads to row 2, column "), std::string::npos);
    EXPECT_NE(far.find("goes on beyond the window"), std::string::npos);
}

// Records on the same cells run side by side: three records between the
// same two cells, three lines.
TEST(picture, records_on_the_same_cells_are_apart) {
    const std::string svg = svg_of("1 2 3 1 1 2 R 1 1 2 R 1 2 2 L");
    const auto lines = all_of(svg, "<line x1=\"([-0-9.]+)\" y1=\"([-0-9.]+)\" x2=\"([-0-9.]+)\" y2=\"([-0-9.]+)\" stroke-width=\"3\"/>");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0][1], lines[1][1]);
    EXPECT_NE(lines[1][1], lines[2][1]);
    EXPECT_NE(lines[0][1], lines[2][1]);
    EXPECT_NE(svg.find("records on the same cells, side by side"), std::string::npos);
}

// More records on the same cells than a cell has lanes: those that would
// be drawn exactly over another are left out and counted in its title, so
// that every record is accounted for once; the witness is drawn whole.
TEST(picture, records_beyond_the_lanes_are_counted) {
    // 18 records leave one record under one line and two under another.
    for (const std::size_t k : {18u, 40u}) {
        std::string input = "2 3 " + std::to_string(k);
        for (std::size_t i = 0; i < k; ++i)
            input += " 1 1 2 R";
        const std::string svg = svg_of(input);
        // Records' lines, each after its title; the legend's samples have none.
        const auto witness = all_of(svg, "</title><line [^>]* stroke-width=\"3\"/>");
        const auto plain = all_of(svg, "</title><line [^>]* stroke-width=\"2\"/>");
        const auto hidden = all_of(svg, "; and ([0-9]+) more records? drawn here</title>");
        EXPECT_EQ(witness.size(), 6u) << k;
        EXPECT_LT(plain.size(), k - 6) << k;
        std::size_t counted = witness.size() + plain.size();
        for (const auto& h : hidden) {
            const auto n = static_cast<std::size_t>(h[0]);
            counted += n;
            // In the singular for one record, else in the plural.
            EXPECT_NE(svg.find("; and " + std::to_string(n) + (n == 1 ? " more record " : " more records ") + "drawn here"),
                      std::string::npos)
                << k << " records, " << n << " under one line";
        }
        EXPECT_EQ(counted, k) << svg;
    }
}

// The title names the verdict, the rule, the cell and the file; the legend
// names each mark drawn.
TEST(picture, title_and_legend) {
    std::stringbuf in{example("forced-end-taken")};
    const ferrow::explain::explanation e = ferrow::explain::explain(in, true);
    std::ostringstream out;
    ferrow::explain::write_svg(out, ferrow::explain::make_scene(e, "a&b.txt"));
    const std::string svg = out.str();
    EXPECT_NE(svg.find(">No: rule 2, forced ends: row 1, column 2 is forced, but it is occupied already</text>"), std::string::npos);
    EXPECT_NE(svg.find(">a&amp;b.txt: rows 1 to 2"), std::string::npos);
    EXPECT_NE(svg.find("<title>record 4, a&amp;b.txt:5:1: 1 4 3 L</title>"), std::string::npos);
    // The same records on one line: each title names the column where its
    // record starts.
    std::stringbuf one_line{"2 4 4 2 1 3 R 2 2 2 U 1 2 2 R 1 4 3 L\n"};
    std::ostringstream titled;
    ferrow::explain::write_svg(titled, ferrow::explain::make_scene(ferrow::explain::explain(one_line, true), "a.txt"));
    for (const char* title : {"<title>record 1, a.txt:1:7: 2 1 3 R</title>", "<title>record 4, a.txt:1:31: 1 4 3 L</title>"})
        EXPECT_NE(titled.str().find(title), std::string::npos) << title;
    for (const char* mark : {"a record of the witness", "an inner cell of a segment", "the deciding cell", "a cell of the witness",
                             "a forced end", "a record's number"})
        EXPECT_NE(svg.find(mark), std::string::npos) << mark;
    EXPECT_EQ(svg.find("beyond the window"), std::string::npos);
    // A file name that is not UTF-8, or holds a control character, still
    // makes an SVG that renders.
    std::ostringstream odd;
    ferrow::explain::write_svg(odd, ferrow::explain::make_scene(e, "caf\xe9 <1>\x01.txt"));
    EXPECT_NE(odd.str().find(">caf? &lt;1&gt;?.txt: rows"), std::string::npos);
    EXPECT_EQ(deciding_colour(odd.str(), "odd-name"), "#cc79a7");
}

// The title says what the text's headline says, shorter, for every rule
// and for Yes; the examples show one each.
TEST(picture, the_title_names_the_verdict_the_rule_and_the_cell) {
    const struct {
        const char* example;
        const char* title;
    } cases[] = {
        {"shared-inner-cell.txt", "No: rule 1, placement: row 2, column 3 is an inner cell of two segments"},
        {"six-ends.txt", "No: rule 2, ends: row 3, column 3 carries 6 segment ends, more than 5"},
        {"forced-end-taken.txt", "No: rule 2, forced ends: row 1, column 2 is forced, but it is occupied already"},
        {"unbalanced.txt", "No: rule 3, balance: the group from row 1, column 1 holds 3 cells and 8 link entries"},
        {"typical.txt", "Yes: the three rules hold for 3 records"},
    };
    for (const auto& c : cases) {
        const std::string svg = svg_of_example(c.example);
        EXPECT_NE(svg.find(std::string("<title>") + c.title + "</title>"), std::string::npos) << c.example << "\n" << svg.substr(0, 400);
    }
}

// The witness's cells are outlined, each as often as the witness names it:
// a chain's seed and forced ends (here a forced end twice, by two chains), an
// unbalanced part's cells; a clash names none. Each cell as its rows and
// columns from the deciding cell, in cells of 40 pixels.
TEST(picture, the_witness_cells_are_outlined) {
    const struct {
        const char* example;
        std::vector<std::pair<int, int>> outlined;
    } cases[] = {{"forced-end-taken.txt", {{0, 0}, {0, 0}, {0, 1}, {1, 0}}},
                 {"unbalanced.txt", {{0, 0}, {0, 1}, {0, 2}}},
                 {"shared-inner-cell.txt", {}}};
    const std::regex deciding(R"re(<rect id="deciding" x="([0-9.]+)" y="([0-9.]+)" width="40")re");
    const std::regex outline(R"re(<rect x="([0-9.]+)" y="([0-9.]+)" width="34" height="34" fill="none" stroke="#0072b2")re");
    for (const auto& c : cases) {
        const std::string svg = svg_of_example(c.example);
        std::smatch at;
        ASSERT_TRUE(std::regex_search(svg, at, deciding)) << c.example;
        const double x = std::stod(at[1]), y = std::stod(at[2]);
        std::vector<std::pair<int, int>> seen;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), outline); it != std::sregex_iterator(); ++it)
            seen.emplace_back(static_cast<int>(std::lround((std::stod((*it)[2]) - 3 - y) / 40)),
                              static_cast<int>(std::lround((std::stod((*it)[1]) - 3 - x) / 40)));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.outlined) << c.example;
    }
}

// A 30 x 30 grid whose rows are tiled with segments of length 2 to 4 that
// share their ends, leaving out the cells of `hole` (first and last row,
// first and last column, from 1), and with a segment of length 2 down from
// every `every`-th cell of a row when `every` is not 0; then `extra`.
std::string dense(unsigned seed, std::array<int, 4> hole, int every, const std::vector<std::string>& extra) {
    std::vector<std::string> records;
    const auto in_hole = [&](int r, int c) { return r >= hole[0] && r <= hole[1] && c >= hole[2] && c <= hole[3]; };
    const auto tile = [&](int r, int from, int to) {
        for (int c = from; c < to;) {
            seed = seed * 1103515245 + 12345;
            const int len = std::min(2 + static_cast<int>(seed >> 16) % 3, to + 1 - c);
            records.push_back(std::to_string(r) + ' ' + std::to_string(c) + ' ' + std::to_string(len) + " R");
            c += len - 1;
        }
    };
    for (int r = 1; r <= 30; ++r) {
        if (r >= hole[0] && r <= hole[1]) {
            tile(r, 1, hole[2] - 1);
            tile(r, hole[3] + 1, 30);
        } else {
            tile(r, 1, 30);
        }
    }
    for (int r = 1; every != 0 && r < 30; ++r)
        for (int c = 1; c <= 30; c += every)
            if (!in_hole(r, c) && !in_hole(r + 1, c))
                records.push_back(std::to_string(r) + ' ' + std::to_string(c) + " 2 D");
    records.insert(records.end(), extra.begin(), extra.end());
    std::string out = "30 30 " + std::to_string(records.size()) + "\n";
    for (const std::string& r : records)
        out += r + "\n";
    return out;
}

// Dense instances, one for each way a witness shows, with what decides.
struct fixture {
    const char* name;
    std::string input;
};
std::vector<fixture> dense_fixtures() {
    return {
        // Rule 2, ends: five records and a tile end on one cell, among
        // some 900 records; the one that stays there comes before two
        // whose lines cross it.
        {"crowd", dense(1, {0, 0, 0, 0}, 2, {"15 10 2 D", "15 10 2 U", "15 10 1 *", "15 10 2 L", "15 10 2 R"})},
        // Rule 2, forced ends: a chain of three steps up and along row 14
        // meets the inner cell of a record down column 13.
        {"forced", dense(2, {13, 15, 10, 14}, 0, {"15 10 3 R", "15 11 2 U", "14 11 2 R", "14 12 2 R", "13 13 3 D"})},
        // Rule 3: a small square of cells with one side twice.
        {"square", dense(3, {14, 15, 10, 11}, 0, {"14 10 2 R", "15 10 2 R", "14 10 2 D", "14 11 2 D", "14 10 2 R"})},
        // Rule 1, after every record.
        {"tiles", dense_tiles(70)},
        // Rule 2, ends: 40 records from the middle of 3 x 3 cells, where
        // there is room for a few labels only.
        {"cramped", [] {
             std::string input = "3 3 40\n";
             for (int i = 0; i < 40; ++i)
                 input += std::string("2 2 2 ") + "RLUD"[i % 4] + "\n";
             return input;
         }()},
        // Rule 2, ends: 40 records between the two cells of a grid of 1 x 2,
        // the witness last: room for the labels placed first only.
        {"tight", [] {
             std::string input = "1 2 40\n";
             for (int i = 0; i < 40; ++i)
                 input += i % 2 == 0 ? "1 1 2 R\n" : "1 2 2 L\n";
             return input;
         }()},
        {"typical", example("typical")},
    };
}

// What a picture draws, read from it as a document: the records drawn (by
// number, from 1), the labels and their boxes, the numbers at the edges.
struct drawn {
    svg_doc::element root;
    std::vector<std::size_t> records, stays_at, lines_at;  // the records; where diamonds and lines come in document order
    std::size_t hidden = 0;                                 // records drawn under another, as their titles count them
    std::map<std::size_t, std::vector<double>> labels;      // number → x, y, width, height
    std::vector<std::size_t> label_order;                   // the labels' numbers in document order
    std::vector<std::vector<double>> numbers;               // x0, y0, x1, y1 of each row's and column's number
    std::map<std::size_t, std::vector<double>> lines;       // number → x1, y1, x2, y2 of its line, for a record that moves
    std::vector<std::string> captions, legend;
};

drawn read_picture(const std::string& svg) {
    drawn d;
    d.root = svg_doc::parse(svg);
    std::size_t order = 0;
    svg_doc::each(d.root, [&](const svg_doc::element& e) {
        ++order;
        const svg_doc::element* title = e.child("title");
        if (e.name == "g" && title != nullptr && title->text.rfind("record ", 0) == 0) {
            d.records.push_back(std::stoul(title->text.substr(7)));
            const std::size_t more = title->text.find("; and ");
            if (more != std::string::npos)
                d.hidden += std::stoul(title->text.substr(more + 6));
            (e.child("line") != nullptr ? d.lines_at : d.stays_at).push_back(order);
            if (const svg_doc::element* l = e.child("line"))
                d.lines[std::stoul(title->text.substr(7))] = {l->number("x1"), l->number("y1"), l->number("x2"), l->number("y2")};
        }
        if (e.name == "g" && e.attr("class") == "label") {
            const svg_doc::element* box = e.child("rect");
            d.labels[std::stoul(e.child("text")->text)] = {box->number("x"), box->number("y"), box->number("width"),
                                                           box->number("height")};
            d.label_order.push_back(std::stoul(e.child("text")->text));
        }
        if (e.name == "text" && e.attr("class") == "caption")
            d.captions.push_back(e.text);
        // The numbers: digits alone, right-aligned (rows) or turned (columns),
        // of DejaVu Sans at 11 pixels, whose digits are 0.64 em wide.
        const bool digits = !e.text.empty() && e.text.find_first_not_of("0123456789") == std::string::npos;
        if (e.name == "text" && digits && e.attr("text-anchor") == "end") {
            const double x = e.number("x"), y = e.number("y"), w = 0.64 * 11 * static_cast<double>(e.text.size());
            d.numbers.push_back({x - w, y - 11, x, y + 3});
        }
        if (e.name == "text" && digits && e.attr("transform").rfind("translate(", 0) == 0) {
            double x = 0, y = 0;
            std::sscanf(e.attr("transform").c_str(), "translate(%lf %lf)", &x, &y);
            const double w = 0.64 * 11 * static_cast<double>(e.text.size());
            d.numbers.push_back({x - 11, y - w, x + 3, y});
        }
    });
    // The legend: the last texts, each in a group after the grid.
    for (const svg_doc::element& g : d.root.children)
        if (g.name == "g" && g.children.size() >= 2 && g.children.back().name == "text" && g.attr("class").empty() &&
            g.child("title") == nullptr)
            d.legend.push_back(g.children.back().text);
    return d;
}

ferrow::explain::explanation explained(const std::string& input) {
    std::stringbuf in{input};
    return ferrow::explain::explain(in, true);
}

// The witness's records and the headline's are labelled, each of them that
// the picture draws, however crowded its cell; and a reader that follows
// the document (a screen reader) meets the headline's label first, then
// the witness's, then the others'.
TEST(labels, the_witness_and_the_deciding_record_first) {
    for (const fixture& f : dense_fixtures()) {
        const ferrow::explain::explanation e = explained(f.input);
        const drawn d = read_picture(svg_of(f.input));
        const std::set<std::size_t> shown(d.records.begin(), d.records.end());
        ASSERT_GT(shown.size(), 2u) << f.name;
        std::vector<std::size_t> must = ferrow::explain::records_named(e.why);
        if (const auto r = ferrow::explain::deciding_record(e.why))
            must.push_back(*r);
        for (const std::size_t r : must) {
            if (shown.contains(r + 1)) {
                EXPECT_TRUE(d.labels.contains(r + 1)) << f.name << ": record " << r + 1 << " without a label";
            }
        }
        if (const auto r = ferrow::explain::deciding_record(e.why); r && shown.contains(*r + 1)) {
            ASSERT_FALSE(d.label_order.empty()) << f.name;
            EXPECT_EQ(d.label_order.front(), *r + 1) << f.name;
        }
        const std::set<std::size_t> named = [&] {
            std::set<std::size_t> out;
            for (const std::size_t r : ferrow::explain::records_named(e.why))
                out.insert(r + 1);
            return out;
        }();
        const auto first_other = std::find_if(d.label_order.begin(), d.label_order.end(), [&](std::size_t r) { return !named.contains(r); });
        EXPECT_TRUE(std::none_of(first_other, d.label_order.end(), [&](std::size_t r) { return named.contains(r); }))
            << f.name << ": a witness's label after another's";
        // On Yes, where no record is more important, every one of the few.
        if (e.result.verdict) {
            for (const std::size_t r : shown) {
                EXPECT_TRUE(d.labels.contains(r)) << f.name << ": record " << r;
            }
        }
    }
}

// No label lies on, or touches, a row's or a column's number; none meets
// another, nor the deciding cell.
TEST(labels, keep_off_the_numbers_and_one_another) {
    const auto meet = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
    };
    for (const fixture& f : dense_fixtures()) {
        const drawn d = read_picture(svg_of(f.input));
        ASSERT_FALSE(d.numbers.empty()) << f.name;
        svg_doc::each(d.root, [&](const svg_doc::element& e) {
            if (e.attr("id") != "deciding")
                return;
            const std::vector<double> cell{e.number("x"), e.number("y"), e.number("width"), e.number("height")};
            for (const auto& [record, b] : d.labels)
                EXPECT_FALSE(meet(b, cell)) << f.name << ": the label of record " << record << " on the deciding cell";
        });
        for (auto i = d.labels.begin(); i != d.labels.end(); ++i)
            for (auto j = std::next(i); j != d.labels.end(); ++j)
                EXPECT_FALSE(meet(i->second, j->second)) << f.name << ": the labels of records " << i->first << " and " << j->first;
        for (const auto& [record, b] : d.labels)
            for (const auto& n : d.numbers)
                EXPECT_FALSE(b[0] < n[2] + 1 && n[0] < b[0] + b[2] + 1 && b[1] < n[3] + 1 && n[1] < b[1] + b[3] + 1)
                    << f.name << ": the label of record " << record << " at " << b[0] << ", " << b[1] << " meets a number at "
                    << n[0] << ", " << n[1];
    }
}

// The diamonds of records that stay on their start cell come after every
// record's line, so that no line is drawn over them.
TEST(labels, records_that_stay_are_drawn_over_lines) {
    const drawn d = read_picture(svg_of(dense_fixtures()[0].input));
    ASSERT_FALSE(d.stays_at.empty());
    ASSERT_FALSE(d.lines_at.empty());
    EXPECT_GT(*std::min_element(d.stays_at.begin(), d.stays_at.end()), *std::max_element(d.lines_at.begin(), d.lines_at.end()));
}

// A forcing chain: an arrowhead on each step's record, in forcing order,
// pointing the way the chain goes: left along row 14 from the inner cell of
// the record down column 13, to the cell that the chain before it forced
// up from row 15.
TEST(labels, a_forcing_chain_shows_its_direction) {
    const drawn d = read_picture(svg_of(dense_fixtures()[1].input));
    std::vector<std::pair<int, int>> directions;
    std::vector<std::string> steps;
    svg_doc::each(d.root, [&](const svg_doc::element& e) {
        if (e.name != "g" || e.attr("class") != "forcing")
            return;
        steps.push_back(e.child("title")->text.substr(0, 7));
        // The tip is the path's first point, the base the middle of the others.
        double x[3], y[3];
        std::sscanf(e.child("path")->attr("d").c_str(), "M%lf %lf L%lf %lf L%lf %lf", &x[0], &y[0], &x[1], &y[1], &x[2], &y[2]);
        const double dx = x[0] - (x[1] + x[2]) / 2, dy = y[0] - (y[1] + y[2]) / 2;
        directions.emplace_back(dx > 1 ? 1 : dx < -1 ? -1 : 0, dy > 1 ? 1 : dy < -1 ? -1 : 0);
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"step 1 ", "step 2 ", "step 1 "}));
    EXPECT_EQ(directions, (std::vector<std::pair<int, int>>{{-1, 0}, {-1, 0}, {0, -1}}));
    EXPECT_NE(std::find(d.legend.begin(), d.legend.end(), "forces the end the arrow points to"), d.legend.end());
}

// The caption counts the labels drawn: the witness's records labelled of
// those drawn, and the others' (records drawn under another among them).
TEST(labels, the_caption_counts_what_is_labelled) {
    for (const fixture& f : dense_fixtures()) {
        const ferrow::explain::explanation e = explained(f.input);
        const drawn d = read_picture(svg_of(f.input));
        std::set<std::size_t> witness;
        for (const std::size_t r : ferrow::explain::records_named(e.why))
            witness.insert(r + 1);
        std::size_t w = 0, w_labelled = 0, others = d.hidden, o_labelled = 0;
        for (const std::size_t r : d.records) {
            (witness.contains(r) ? w : others) += 1u;
            (witness.contains(r) ? w_labelled : o_labelled) += d.labels.contains(r) ? 1u : 0u;
        }
        const std::string expected = e.result.verdict ? std::to_string(o_labelled) + " of " + std::to_string(others) + " records labelled"
                                                      : std::to_string(w_labelled) + " of " + std::to_string(w) +
                                                            " witness records labelled, " + std::to_string(o_labelled) + " of " +
                                                            std::to_string(others) + " others";
        EXPECT_NE(std::find(d.captions.begin(), d.captions.end(), expected), d.captions.end())
            << f.name << ": " << expected << "; captions: " << (d.captions.empty() ? "none" : d.captions.back());
    }
}

// The cells a picture frames as the fullest group's, "ROW,COLUMN" from 1,
// sorted; found from the grid's lines, the first of them the edge of row
// 1 and column 1 (the window holds the whole grid), their step a cell.
std::vector<std::string> framed_cells(const drawn& d) {
    std::vector<double> xs, ys;
    for (const svg_doc::element& e : d.root.children)
        if (e.name == "g" && e.attr("stroke") == "#c8c8c8")
            for (const svg_doc::element& line : e.children) {
                xs.push_back(line.number("x1"));
                ys.push_back(line.number("y1"));
            }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const double size = xs.size() > 1 ? xs[1] - xs[0] : 1;
    std::vector<std::string> out;
    svg_doc::each(d.root, [&](const svg_doc::element& e) {
        if (e.attr("id") != "fullest")
            return;
        for (const svg_doc::element& r : e.children) {
            const double cx = r.number("x") + r.number("width") / 2, cy = r.number("y") + r.number("height") / 2;
            out.push_back(std::to_string(static_cast<int>((cy - ys[0]) / size) + 1) + "," +
                          std::to_string(static_cast<int>((cx - xs[0]) / size) + 1));
        }
    });
    std::sort(out.begin(), out.end());
    return out;
}

// A Yes picture frames every cell of the fullest group, and none of
// another: records 2 to 5 go round the square of rows 2 to 4 and columns
// 2 to 4, whose four corners hold eight link entries; record 1, on row 6,
// is a group of two cells with more room.
TEST(labels, a_yes_picture_frames_every_cell_of_the_fullest_group) {
    const drawn d = read_picture(svg_of("6 6 5\n6 1 3 R\n2 2 3 R\n2 4 3 D\n4 4 3 L\n4 2 3 U\n"));
    EXPECT_EQ(framed_cells(d), (std::vector<std::string>{"2,2", "2,4", "4,2", "4,4"}));
    EXPECT_NE(std::find(d.captions.begin(), d.captions.end(),
                        "the fullest group, the one with the least room under rule 3: 4 cells and 8 link entries, from row 2, column 2, framed"),
              d.captions.end());
}

// A Yes picture frames the fullest group's cell, says so under its title
// with the group's cells and link entries, and its legend names no witness
// and no deciding cell.
TEST(labels, a_yes_picture_shows_the_fullest_group) {
    const std::string svg = svg_of(example("typical"));
    const drawn d = read_picture(svg);
    EXPECT_NE(std::find(d.captions.begin(), d.captions.end(),
                        "the fullest group, the one with the least room under rule 3: 1 cell and 1 link entry, from row 2, column 2, framed"),
              d.captions.end());
    EXPECT_EQ(framed_cells(d), std::vector<std::string>{"2,2"});
    EXPECT_NE(std::find(d.legend.begin(), d.legend.end(), "a cell of the fullest group (see above)"), d.legend.end());
    for (const std::string& entry : d.legend)
        for (const char* absent : {"witness", "deciding", "forces"})
            EXPECT_EQ(entry.find(absent), std::string::npos) << entry;
}

// The gap in pixels between two boxes x, y, width, height (x0, y0, x1, y1
// for `n`), 0 where they meet.
double gap(const std::vector<double>& b, const std::vector<double>& n) {
    const double dx = std::max({n[0] - (b[0] + b[2]), b[0] - n[2], 0.0}), dy = std::max({n[1] - (b[1] + b[3]), b[1] - n[3], 0.0});
    return std::hypot(dx, dy);
}

// Labels keep clear of the rows' numbers, where nothing else would keep
// them off: records 10 to 14 go down column 1 of a grid drawn in cells of
// 24 pixels, alone there, so that the place first tried for each label,
// left of its segment, reaches the row's number; each label must stand at
// least 2 pixels from every number.
TEST(labels, keep_clear_of_the_numbers_alone) {
    std::string input = "20 20 14\n";
    for (int r = 11; r <= 19; ++r)
        input += std::to_string(r) + " 10 2 R\n";
    for (int r = 2; r <= 14; r += 3)
        input += std::to_string(r) + " 1 2 D\n";
    const drawn d = read_picture(svg_of(input));
    ASSERT_FALSE(d.numbers.empty());
    for (std::size_t record = 10; record <= 14; ++record) {
        ASSERT_TRUE(d.labels.contains(record)) << record;
        for (const auto& n : d.numbers)
            EXPECT_GE(gap(d.labels.at(record), n), 2.0)
                << "the label of record " << record << " at " << d.labels.at(record)[0] << ", " << d.labels.at(record)[1]
                << " by a number at " << n[0] << ", " << n[1];
    }
}

// On a crowded picture, where no free room is left near them, the
// witness's records are labelled all the same, over other records' marks:
// a 64 x 64 mesh, every cell joined to its right and lower neighbour, and
// a record that clashes with one in its middle.
TEST(labels, the_witness_is_labelled_where_no_room_is_free) {
    std::string input = "64 64 8065\n";
    for (int r = 1; r <= 64; ++r)
        for (int c = 1; c <= 64; ++c) {
            if (c < 64)
                input += std::to_string(r) + ' ' + std::to_string(c) + " 2 R\n";
            if (r < 64)
                input += std::to_string(r) + ' ' + std::to_string(c) + " 2 D\n";
        }
    input += "30 30 3 R\n";
    const ferrow::explain::explanation e = explained(input);
    const drawn d = read_picture(svg_of(input));
    const std::vector<std::size_t> witness = ferrow::explain::records_named(e.why);
    ASSERT_FALSE(witness.empty());
    std::size_t over = 0;  // witness labels over another record's line
    for (const std::size_t r : witness) {
        ASSERT_TRUE(d.labels.contains(r + 1)) << "record " << r + 1 << " without a label";
        const std::vector<double>& b = d.labels.at(r + 1);
        for (const auto& [other, l] : d.lines)
            if (other != r + 1 && gap(b, {std::min(l[0], l[2]), std::min(l[1], l[3]), std::max(l[0], l[2]), std::max(l[1], l[3])}) == 0) {
                ++over;
                break;
            }
    }
    EXPECT_GT(over, 0u) << "no witness label had to lie over a mark: the fixture is not crowded";
    EXPECT_NE(std::find_if(d.captions.begin(), d.captions.end(),
                           [&](const std::string& c) {
                               const std::string n = std::to_string(witness.size());
                               return c.rfind(n + " of " + n + " witness records labelled,", 0) == 0;
                           }),
              d.captions.end());
}

// Records one after the other that differ in one item each lie where their
// own items put them, each line as long as its own steps and going its own
// way: the layout places a record the same as the one before only once.
TEST(labels, records_back_to_back_each_drawn_to_its_own_end) {
    const struct {
        const char* name;
        std::string input;
        double shift, ratio;  // the second line's start from the first's, and its run across, in the first's runs
    } cases[] = {
        {"length", "2 8 2\n1 2 3 R\n1 2 6 R\n", 0, 2.5},
        {"direction", "2 8 2\n1 4 3 R\n1 4 3 L\n", 0, -1},
        {"column", "2 8 2\n1 2 3 R\n1 5 3 R\n", 1.5, 1},
    };
    for (const auto& c : cases) {
        const drawn d = read_picture(svg_of(c.input));
        ASSERT_TRUE(d.lines.contains(1) && d.lines.contains(2)) << c.name;
        const std::vector<double>&a = d.lines.at(1), &b = d.lines.at(2);
        const double run = a[2] - a[0];
        EXPECT_DOUBLE_EQ(b[0] - a[0], c.shift * run) << c.name;
        EXPECT_DOUBLE_EQ(b[2] - b[0], c.ratio * run) << c.name;
    }
}

// Records on the same cells go side by side in lanes, in one order: along
// each row (or column), by the first cell they cover, then by number; the
// first takes the middle of the cell, the next each a lane further out,
// below, above, below... Here, along row 2: record 2 starts a cell before
// records 1, 3 and 4, which start together.
TEST(labels, lanes_by_first_cell_then_number) {
    const struct {
        const char* name;
        std::string input;
        std::vector<std::size_t> order;  // middle, below, above, below again
    } cases[] = {
        {"one earlier", "3 8 4\n2 3 3 R\n2 2 3 R\n2 3 3 R\n2 3 3 R\n", {2, 1, 3, 4}},
        {"all together", "3 8 4\n2 3 3 R\n2 3 3 R\n2 3 3 R\n2 3 3 R\n", {1, 2, 3, 4}},
        {"last earliest", "3 8 4\n2 3 3 R\n2 3 3 R\n2 3 3 R\n2 1 5 R\n", {4, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        const drawn d = read_picture(svg_of(c.input));
        std::vector<double> y;
        for (const std::size_t r : c.order) {
            ASSERT_TRUE(d.lines.contains(r)) << c.name << ": record " << r;
            y.push_back(d.lines.at(r)[1]);
        }
        const double gap_y = y[1] - y[0];
        EXPECT_GT(gap_y, 0) << c.name;
        EXPECT_DOUBLE_EQ(y[2], y[0] - gap_y) << c.name;
        EXPECT_DOUBLE_EQ(y[3], y[0] + 2 * gap_y) << c.name;
    }
}

}  // namespace
