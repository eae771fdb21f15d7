// Banner drum scene: lettering scrolling flat across the wall and around a drum of 40 x 8 boxes.
#include <cmath>
#include <cstdint>

#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// The banner's lettering, '#' ink and '.' paper; row 0 is the top row of the letters.
// clang-format off
constexpr const char *BANNER_ART[8] = {
    ".##..##..####..##..##.######.######.#####....##....................######.######.##..##.######......#....#..####..#####..######.",
    ".##..##.##..##.##..##.##.....######.##..##..####.........##........######.##.....##..##.######......##..##.##..##.##..##.##.....",
    ".##..##.##..##.##..##.##.......##...##..##.##..##......#.##.#........##...##......####....##........######.##..##.##..##.##.....",
    ".######.##..##.##..##.#####....##...#####..##..##.......####.........##...#####....##.....##........######.##..##.##..##.#####..",
    ".######.##..##.##..##.#####....##...####...######.......####.........##...#####....##.....##........##..##.##..##.##..##.#####..",
    ".##..##.##..##..#..#..##.......##...##.##..##..##......#.##.#........##...##......####....##........##..##.##..##.##..##.##.....",
    ".##..##.##..##..####..##.......##...##..##.##..##........##..........##...##.....##..##...##........##..##.##..##.##..##.##.....",
    ".##..##..####....##...######...##...##..##.##..##....................##...######.##..##...##........##..##..####..#####..######.",
};
// clang-format on

constexpr bool art_is_8_by_128() {
    for (const char *row : BANNER_ART) {
        int length = 0;
        while (row[length] == '#' || row[length] == '.') ++length;
        if (length != 128 || row[length] != 0) return false;
    }
    return true;
}
static_assert(art_is_8_by_128(), "every banner row holds 128 columns of '#' or '.'");

constexpr std::array<float, 8 * 128> bitmap_from_art() {
    std::array<float, 8 * 128> bitmap{};
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 128; ++k) bitmap[128 * r + k] = BANNER_ART[r][k] == '#' ? 0.0f : 1.0f;
    return bitmap;
}

// Ink 0 or paper 1 at banner row r, column k; everything outside the picture is paper.
float banner_pixel(int r, int k) {
    if (r < 0 || r > 7 || k < 0 || k > 127) return 1.0f;
    return BannerBitmap[128 * r + k];
}

// floor(t * 10) as an integer; times beyond the int range (or NaN) are pinned so the cast stays defined.
int32_t tenth_seconds(float t) {
    float n = std::floor(t * 10.0f);
    if (std::isnan(n)) return 0;
    if (n <= -2147483648.0f) return INT32_MIN;
    if (n >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(n);
}

} // namespace

extern const std::array<float, 8 * 128> BannerBitmap = bitmap_from_art();
int32_t BannerScrollBase = 0;

void scene_banner_drum(float t) {
    // A pass lasts 160 tenths of a second; the next one starts from s = 0.
    int32_t n = tenth_seconds(t);
    if (static_cast<int64_t>(n) - BannerScrollBase > 159) BannerScrollBase = n;
    int64_t scrolled = static_cast<int64_t>(n) - BannerScrollBase;
    // Only a clock running backwards gives s < 0; below -200 the picture is blank paper all the same.
    int s = static_cast<int>(scrolled < -200 ? -200 : scrolled);

    // Flat banner: each banner pixel a 4 x 4 block, grey ink on white paper.
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) {
            int k = s + x / 4 - 20;
            int r = (y - 9) / 4; // truncated: banner row 0 covers screen rows 6 to 12
            float level = banner_pixel(r, k) * 0.5f + 0.5f;
            fill_background_cell(x, y, level, level, level);
        }

    FocalLength = 45.0f;
    LightPosition[0] = 0.0f;
    LightPosition[1] = 20.0f * fcos(t);
    LightPosition[2] = 0.0f;
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();
    float sway = fcos(t / 5.0f);
    Matrix3 G = rotation_matrix(sway, t * -0.5f, sway);

    for (int column = 1; column <= 40; ++column) {
        float F = static_cast<float>(column);
        float theta = (PI + PI) * F / 40.0f;
        Matrix3 R = rotation_matrix(0.0f, theta, 0.0f);
        float d = fcos(t * 5.0f + theta * 5.0f) + 1.5f;   // box depth scale, 0.5 .. 2.5
        float z0 = fcos(theta * 5.0f - t * 5.0f) + 15.0f; // distance from the axis, 14 .. 16
        int k = column - 1 + s - 40;                      // the drum shows banner column k here
        // A column's boxes differ only by their lift, added after the turn R: its corners turn once.
        Vector3 turned[8];
        place_cube_corners(
            [&](Vector3 v) {
                Vector3 u = {2.0f * v.x, 2.0f * v.y, 2.0f * (v.z * d + z0)};
                return transform_point(R, u);
            },
            turned);
        for (int level = 1; level <= 8; ++level) {
            float Q = static_cast<float>(level);
            float e = banner_pixel(8 - level, k); // the highest box shows row 0
            Vector3 lift = {0.0f, 5.0f * (Q - 4.5f), 0.0f};
            Vector3 corners[8];
            for (int c = 0; c < 8; ++c) corners[c] = transform_point(G, add3(turned[c], lift));
            draw_placed_cube(numbers, corners, 1.0f - e, e, e);
        }
    }
}

} // namespace hovetra
