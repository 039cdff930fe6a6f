#include "tests/support/figure_models.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/support/bmd_builder.h"

namespace figure_models {
namespace {

using bmd_fixture::List;
using bmd_fixture::Model;

// Vertices in units of 32 world units (the model's scale 5): 128 a unit.
constexpr std::uint32_t kScale = 5;
constexpr double kPerUnit = 4096.0 / (1 << kScale);

std::uint16_t rgb(int r, int g, int b) { return static_cast<std::uint16_t>(r | g << 5 | b << 10); }

// The same colour darker by `step` eighths (the sides of a shape).
std::uint16_t shade(std::uint16_t c, int step) {
    const int r = c & 31, g = c >> 5 & 31, b = c >> 10 & 31;
    return rgb(r * (8 - step) / 8, g * (8 - step) / 8, b * (8 - step) / 8);
}

struct Point {
    double x, y, z;
};

// One display list of coloured polygons: quads or triangles, each vertex
// given in the figure's own units, `scale` world units each.
class Shapes {
public:
    explicit Shapes(double scale) : scale_(scale) {}
    void begin(std::uint32_t primitive) {
        end();
        words_.push_back(0x40);
        words_.push_back(primitive);  // 0 triangles, 1 quads
        open_ = true;
    }
    void colour(std::uint16_t c) {
        words_.push_back(0x20);
        words_.push_back(c);
    }
    void vertex(const Point& p) {
        const auto v = bmd_fixture::vertex_commands(unit(p.x * scale_), unit(p.y * scale_), unit(p.z * scale_));
        words_.insert(words_.end(), v.begin(), v.end());
    }
    void quad(std::uint16_t c, const Point& a, const Point& b, const Point& d, const Point& e) {
        if (!open_ || primitive_ != 1) begin_as(1);
        colour(c);
        for (const Point& p : {a, b, d, e}) vertex(p);
    }
    void triangle(std::uint16_t c, const Point& a, const Point& b, const Point& d) {
        if (!open_ || primitive_ != 0) begin_as(0);
        colour(c);
        for (const Point& p : {a, b, d}) vertex(p);
    }
    // A box from (x0, y0, z0) to (x1, y1, z1): its top in the colour, its
    // front and back a shade darker, its sides darker still, its bottom the
    // darkest.
    void box(std::uint16_t c, double x0, double y0, double z0, double x1, double y1, double z1) {
        const Point p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                            {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
        quad(c, p[3], p[7], p[6], p[2]);             // top
        quad(shade(c, 1), p[4], p[5], p[6], p[7]);   // front (+z)
        quad(shade(c, 2), p[1], p[0], p[3], p[2]);   // back
        quad(shade(c, 2), p[5], p[1], p[2], p[6]);   // +x
        quad(shade(c, 3), p[0], p[4], p[7], p[3]);   // -x
        quad(shade(c, 4), p[0], p[1], p[5], p[4]);   // bottom
    }
    List list() {
        end();
        List l{{0}, {0x14, 0}};
        l.commands.insert(l.commands.end(), words_.begin(), words_.end());
        return l;
    }

private:
    static std::int16_t unit(double world) {
        const double v = std::lround(world * kPerUnit);
        return static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
    }
    void begin_as(std::uint32_t primitive) {
        begin(primitive);
        primitive_ = primitive;
    }
    void end() {
        if (open_) words_.push_back(0x41);
        open_ = false;
    }
    double scale_;
    std::vector<std::uint32_t> words_;
    bool open_ = false;
    std::uint32_t primitive_ = 99;
};

// The model of one list on the root bone, with one untextured material
// that shows both faces and leaves the vertex colours as the list gives them.
Bytes model_of(Shapes& shapes, const std::string& name) {
    Model m;
    m.scale = kScale;
    m.lists.push_back(shapes.list());
    m.bones.push_back({"root", {{0, 0}}});
    m.bones.push_back({"arm", {}});
    m.bones.push_back({"tip", {}});
    m.transform_map = {0};
    m.materials.push_back({name + "_mat", -1, -1, 0x001F00C0, 0, 0});
    return bmd_fixture::build(m);
}

}  // namespace

Bytes player_body() {
    const std::uint16_t shoes = rgb(12, 6, 2), blue = rgb(4, 8, 26), red = rgb(28, 3, 3), white = rgb(31, 31, 31),
                        skin = rgb(31, 22, 15), hair = rgb(9, 5, 1), eyes = rgb(3, 6, 20);
    // Drawn 160 figure units tall.
    Shapes s(kPlayerHeight / 160);
    for (double side : {-1.0, 1.0}) {
        const double in = 4 * side, out = 22 * side;
        s.box(shoes, std::min(in, out), 0, -12, std::max(in, out), 12, 20);          // shoes
        s.box(blue, std::min(in, out), 12, -9, std::max(in, out), 52, 9);            // legs
        const double a0 = 28 * side, a1 = 40 * side;
        s.box(red, std::min(a0, a1), 68, -8, std::max(a0, a1), 108, 8);              // arms
        s.box(white, std::min(a0, a1) - 1, 54, -9, std::max(a0, a1) + 1, 68, 9);     // hands
    }
    s.box(blue, -26, 50, -15, 26, 88, 15);    // overalls
    s.box(red, -28, 88, -17, 28, 112, 17);    // shirt
    s.box(skin, -20, 112, -19, 20, 148, 19);  // head
    s.box(skin, -5, 118, 19, 5, 128, 27);     // nose
    s.box(hair, -15, 112, 19, 15, 118, 23);   // moustache
    for (double side : {-1.0, 1.0}) s.box(eyes, side * 6 - 3, 130, 19, side * 6 + 3, 138, 21);
    s.box(red, -22, 146, -21, 22, 160, 21);   // cap
    s.box(red, -20, 146, 21, 20, 151, 33);    // its peak
    return model_of(s, "player");
}

Bytes coin() {
    const std::uint16_t gold = rgb(31, 25, 4), rim = rgb(22, 14, 1);
    // Drawn 24 figure units across its radius, centred on its origin.
    constexpr int kSides = 16;
    constexpr double kRadius = 24, kHalfThick = 3, kMid = 0;
    Shapes s(kCoinRadius / kRadius);
    auto at = [&](int i, double r, double z) {
        const double a = 2 * 3.14159265358979 * i / kSides;
        return Point{r * std::cos(a), kMid + r * std::sin(a), z};
    };
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        for (double z : {kHalfThick, -kHalfThick}) {
            const Point c{0, kMid, z};
            // The face, and a ring of the rim's colour round its edge.
            s.triangle(gold, c, at(i, kRadius * 0.75, z), at(j, kRadius * 0.75, z));
        }
    }
    for (int i = 0; i < kSides; ++i) {
        const int j = (i + 1) % kSides;
        for (double z : {kHalfThick, -kHalfThick})
            s.quad(rim, at(i, kRadius * 0.75, z), at(i, kRadius, z), at(j, kRadius, z),
                   at(j, kRadius * 0.75, z));
        s.quad(shade(rim, 2), at(i, kRadius, kHalfThick), at(i, kRadius, -kHalfThick),
               at(j, kRadius, -kHalfThick), at(j, kRadius, kHalfThick));
    }
    return model_of(s, "coin");
}

Bytes power_star() {
    const std::uint16_t yellow = rgb(31, 29, 5), orange = rgb(29, 17, 2), eye = rgb(2, 2, 4);
    // Drawn 42 figure units across its points' radius, centred on its origin.
    constexpr double kRadius = 42, kHalfThick = 10, kMid = 0;
    Shapes s(kStarRadius / kRadius);
    auto corner = [&](int i, double z) {
        const double r = i % 2 ? kRadius * 0.45 : kRadius, a = i * 3.14159265358979 / 5;
        return Point{r * std::sin(a), kMid + r * std::cos(a), z};
    };
    for (int i = 0; i < 10; ++i) {
        const int j = (i + 1) % 10;
        // The faces rise to a point in the middle, front and back.
        s.triangle(i % 2 ? yellow : shade(yellow, 1), Point{0, kMid, kHalfThick * 1.6}, corner(i, kHalfThick * 0.4),
                   corner(j, kHalfThick * 0.4));
        s.triangle(shade(yellow, 1), Point{0, kMid, -kHalfThick * 1.6}, corner(j, -kHalfThick * 0.4),
                   corner(i, -kHalfThick * 0.4));
    }
    for (int i = 0; i < 10; ++i) {
        const int j = (i + 1) % 10;
        s.quad(i % 2 ? orange : shade(orange, 1), corner(i, kHalfThick * 0.4), corner(i, -kHalfThick * 0.4),
               corner(j, -kHalfThick * 0.4), corner(j, kHalfThick * 0.4));
    }
    for (double side : {-1.0, 1.0}) s.box(eye, side * 8 - 2, kMid + 2, kHalfThick * 1.2, side * 8 + 2, kMid + 14, kHalfThick * 1.5);
    return model_of(s, "power_star");
}

}  // namespace figure_models
