// Text-mode frame pipeline: frame grids, colour-to-cell table, cell encoder, whole-frame passes.
#pragma once
#include <cstdint>
#include <cstring>

namespace hovetra {

// Grid sizes: the shown 80 x 50 cells plus one margin column and row that renderers may write.
constexpr int GRID_COLUMNS = 81;
constexpr int GRID_ROWS = 51;
constexpr int HIRES_COLUMNS = 161;
constexpr int HIRES_ROWS = 101;
constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 50;
constexpr int CELL_COUNT = SCREEN_COLUMNS * SCREEN_ROWS;

constexpr float EMPTY_DEPTH = -10000.0f;    // nothing drawn
constexpr float BACKGROUND_DEPTH = -900.0f; // background walls and pixel scenes
constexpr float PICTURE_DEPTH = 1000.0f;    // the picture scroller

// Column-major colour and depth grids; colours 0..1 per channel, depth larger = nearer.
extern float FrameBuffer[GRID_COLUMNS * GRID_ROWS * 3];   // red, green, blue at x*153 + y*3 + ch
extern float DisplayBuffer[GRID_COLUMNS * GRID_ROWS * 3]; // blended colour last shown, same layout
extern float DepthBuffer[GRID_COLUMNS * GRID_ROWS];       // x*51 + y; -10000 = empty
extern float CoverageMask[GRID_COLUMNS * GRID_ROWS];      // stroke coverage 0..1 at x*51 + y
extern float HiResFrame[HIRES_COLUMNS * HIRES_ROWS * 3];  // x*303 + y*3 + ch
extern float HiResDepth[HIRES_COLUMNS * HIRES_ROWS];      // x*101 + y; -10000 = empty

// CellGrid: row-major console cells, index x + 80*y.
extern uint8_t CellChars[CELL_COUNT];  // code page 850 byte
extern uint16_t CellAttrs[CELL_COUNT]; // background colour in bits 4-7, foreground in bits 0-3

extern int32_t OverlayFlag;    // non-zero: painters blend 30 % over non-black cells
extern float LightPosition[3]; // point light x, y, z in model space; starts at 70, 70, 70
extern float FocalLength;      // perspective focal length; starts at 100

// Where the processor has AVX-512, the busiest loops run in its eight double lanes, beside their two-lane
// SSE2 code: the same arithmetic lane by lane (no fused multiply-add), so the same frames. Not in the Windows
// build, whose stack is not kept aligned for such registers.
#define ALWAYS_INLINE inline __attribute__((always_inline))
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define EIGHT_LANES 1
#define EIGHT_LANES_CODE __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
extern bool EightLanes; // found when the program starts; tests turn it off to compare
#else
#define EIGHT_LANES 0
#endif

// Index helpers for the column-major grids.
inline int frame_index(int x, int y) {
    return x * 153 + y * 3;
}
inline int depth_index(int x, int y) {
    return x * 51 + y;
}

// Clears the grids and builds CellTable; called once before the music starts.
void init_frame_pipeline();

// Paints every shown cell whose depth is at most -900 with one colour, as a wall at depth -900.
void fill_background(float r, float g, float b);
// The same for one cell; scenes whose wall colour is a rule per cell call it rows outer, columns inner.
// Inline: the pixel scenes call it for every cell.
inline void fill_background_cell(int x, int y, float r, float g, float b) {
    float &depth = DepthBuffer[depth_index(x, y)];
    if (!(depth <= BACKGROUND_DEPTH)) return; // something nearer is there, or the depth is NaN
    depth = BACKGROUND_DEPTH;
    float *cell = FrameBuffer + frame_index(x, y);
    if (OverlayFlag == 0) {
        cell[0] = r;
        cell[1] = g;
        cell[2] = b;
        return;
    }
    float w = (cell[0] == 0.0f && cell[1] == 0.0f && cell[2] == 0.0f) ? 1.0f : 0.3f;
    cell[0] = cell[0] * (1.0f - w) + r * w;
    cell[1] = cell[1] * (1.0f - w) + g * w;
    cell[2] = cell[2] * (1.0f - w) + b * w;
}
// Paints one cell by the overlay rule: with OverlayFlag set, a cell that is not black keeps 70 %.
void paint_cell(int x, int y, float r, float g, float b);

// Colour-to-cell table: 64^3 quantised colours, index R*4096 + G*64 + B with components 0..63. One
// packed entry per colour: bits 0-7 the attribute (nearest console colour * 16 | second-nearest), bits
// 8-31 the mix d2 / (d1 + d2), 0.5..1, as its float's bits less those of 0.5.
constexpr int CELL_TABLE_SIZE = 64 * 64 * 64;
extern const float Palette16[16][3]; // console colours, red/green/blue on a 0..64 scale, whole numbers
extern uint32_t CellTable[CELL_TABLE_SIZE];

// The attribute of a table entry.
inline uint8_t cell_attribute(uint32_t entry) {
    return static_cast<uint8_t>(entry & 0xFF);
}
// The mix of a table entry, the exact float the table was built with.
inline float cell_mix(uint32_t entry) {
    const uint32_t bits = (entry >> 8) + 0x3F000000u; // 0x3F000000 is 0.5
    float m;
    std::memcpy(&m, &bits, sizeof m);
    return m;
}

// Fills CellTable, then CellLooks.
void build_cell_table();

// The conversion's copy of CellTable, two bytes per colour so that more of it stays in cache: bits 0-7
// the attribute, bits 8-15 the mix class, a run of mixes over which every glyph rule gives one glyph.
extern uint16_t CellLooks[CELL_TABLE_SIZE];
// Fills CellLooks from CellTable, and the glyph of every mix class in every mode.
void build_cell_looks();

// Cell modes 0..13 pick a glyph ramp or a code formula; any other value behaves as 0.
extern int32_t CellMode;

// Blends FrameBuffer into DisplayBuffer, encodes every cell, then clears FrameBuffer and DepthBuffer.
void convert_frame(int32_t mode);
// Encodes one colour into CellGrid cell index; colours outside 0..1 or NaN leave the cell as it was.
void encode_cell(int index, float r, float g, float b, int32_t mode);

// Whole-frame passes over FrameBuffer rows 0-49, columns outer and rows inner.
void emboss_frame();
void blur_frame_box();
void blur_frame_weighted();
void ripple_contrast_frame(float t);
void tint_frame();
void tint_frame_channels();
void invert_frame();
void draw_spectrum_rings();

} // namespace hovetra
