// Depth and overlay rules shared by the pixel scenes that paint the background wall at depth -900.
#include "pixel_fixture.h"
#include "scenes/scenes.h"

namespace hovetra {
namespace {

// Pairs a scene with the time it is drawn at; name only labels failures through SCOPED_TRACE.
struct WallScene {
    const char *name;
    void (*draw)(float t);
    float t;
};

// Newton swirl is listed twice, at a calm time and a wild time, so both of its branches are held
// to the same wall rules.
const WallScene WALL_SCENES[] = {
    {"fractal backdrop", scene_fractal_backdrop, 57.0f}, {"twin ripples", scene_twin_ripples, 70.0f},
    {"newton swirl, calm", scene_newton_swirl, 83.0f},   {"newton swirl, wild", scene_newton_swirl, 86.0f},
    {"sponge march", scene_sponge_march, 0.0f},
};

// Painted means the cell equals the scene's colour on a cleared frame, Kept means the seeded
// colour and depth survive, and Blended means 0.3 of the clean colour plus 0.7 of the seeded one.
enum class Expect { Painted, Kept, Blended };

struct DepthCase {
    float depth;
    float old[3];
    int overlay;
    Expect expect;
};

// The edge sits at -900: a stored -900 or anything lower is repainted, while -899.99 is kept.
// Under overlay a black cell gets the full clean colour rather than 0.3 of it.
const DepthCase DEPTH_CASES[] = {
    {EMPTY_DEPTH, {0.0f, 0.0f, 0.0f}, 0, Expect::Painted},
    {-900.0f, {0.2f, 0.4f, 0.6f}, 0, Expect::Painted}, // a stored -900 is overwritten
    {-1e9f, {0.2f, 0.4f, 0.6f}, 0, Expect::Painted},
    {-899.99f, {0.2f, 0.4f, 0.6f}, 0, Expect::Kept}, // anything nearer than the wall stays
    {1000.0f, {0.2f, 0.4f, 0.6f}, 0, Expect::Kept},
    {EMPTY_DEPTH, {0.0f, 0.0f, 0.0f}, 1, Expect::Painted},  // overlay: a black cell takes the colour
    {EMPTY_DEPTH, {0.5f, 0.0f, 0.25f}, 1, Expect::Blended}, // overlay: a lit cell keeps 70 %
    {-899.99f, {0.5f, 0.0f, 0.25f}, 1, Expect::Kept},
};

class WallDepthRules : public PixelScene {};

TEST_F(WallDepthRules, KeepNearerCellsAndPaintTheRestAtMinus900) {
    constexpr int ROW = 10;
    for (const WallScene &scene : WALL_SCENES) {
        SCOPED_TRACE(scene.name);
        clear_frame();
        scene.draw(scene.t);
        // Reference row, drawn with overlay off on a cleared frame; every case below is measured
        // against it.
        float clean[SCREEN_COLUMNS][3];
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int ch = 0; ch < 3; ++ch) clean[x][ch] = cell(x, ROW)[ch];

        for (const DepthCase &c : DEPTH_CASES) {
            SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " overlay " << c.overlay);
            clear_frame();
            for (int x = 0; x < SCREEN_COLUMNS; ++x) {
                depth(x, ROW) = c.depth;
                set_cell(x, ROW, c.old[0], c.old[1], c.old[2]);
            }
            OverlayFlag = c.overlay;
            scene.draw(scene.t);
            // Reset here so that the next scene's reference draw runs without overlay.
            OverlayFlag = 0;
            for (int x = 0; x < SCREEN_COLUMNS; ++x) {
                // Only row 10 is seeded and checked; a repainted cell must end at
                // BACKGROUND_DEPTH, and a kept one at its seeded depth.
                EXPECT_EQ(depth(x, ROW), c.expect == Expect::Kept ? c.depth : BACKGROUND_DEPTH) << "x " << x;
                for (int ch = 0; ch < 3; ++ch) {
                    float want = c.expect == Expect::Kept      ? c.old[ch]
                                 : c.expect == Expect::Painted ? clean[x][ch]
                                                               : 0.3f * clean[x][ch] + 0.7f * c.old[ch];
                    EXPECT_FLOAT_EQ(cell(x, ROW)[ch], want) << "x " << x << " channel " << ch;
                }
            }
        }
    }
}

TEST_F(WallDepthRules, CoverEveryShownCellAndLeaveTheMargin) {
    for (const WallScene &scene : WALL_SCENES) {
        SCOPED_TRACE(scene.name);
        clear_frame();
        scene.draw(scene.t);
        for (int x = 0; x < SCREEN_COLUMNS; ++x)
            for (int y = 0; y < SCREEN_ROWS; ++y) ASSERT_EQ(depth(x, y), BACKGROUND_DEPTH) << x << "," << y;
        // The row at SCREEN_ROWS and the column at SCREEN_COLUMNS lie in the grid but off screen,
        // and must stay EMPTY_DEPTH.
        for (int x = 0; x < GRID_COLUMNS; ++x) EXPECT_EQ(depth(x, SCREEN_ROWS), EMPTY_DEPTH);
        for (int y = 0; y < GRID_ROWS; ++y) EXPECT_EQ(depth(SCREEN_COLUMNS, y), EMPTY_DEPTH);
    }
}

} // namespace
} // namespace hovetra
