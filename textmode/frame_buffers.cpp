// The shared frame grids and the settings that sit beside them.
#include "textmode/textmode.h"

namespace hovetra {

// Three floats per cell at frame_index. paint_cell writes them, and the encoder blends them into
// DisplayBuffer and then clears them.
float FrameBuffer[GRID_COLUMNS * GRID_ROWS * 3];
// Holds what the encoder last blended: 0.7 of the new frame plus 0.3 of its own previous value.
float DisplayBuffer[GRID_COLUMNS * GRID_ROWS * 3];
float DepthBuffer[GRID_COLUMNS * GRID_ROWS];
float CoverageMask[GRID_COLUMNS * GRID_ROWS];
float HiResFrame[HIRES_COLUMNS * HIRES_ROWS * 3];
float HiResDepth[HIRES_COLUMNS * HIRES_ROWS];
uint8_t CellChars[CELL_COUNT];
uint16_t CellAttrs[CELL_COUNT];

// When nonzero, paint_cell blends into cells that are already lit instead of overwriting them.
int32_t OverlayFlag = 0;
float LightPosition[3] = {70.0f, 70.0f, 70.0f};
float FocalLength = 100.0f;
int32_t CellMode = 0;
#if EIGHT_LANES
// Set once at start-up from the features the CPU reports.
bool EightLanes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                  __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#endif

} // namespace hovetra

namespace hovetra {

// Clears the shown frame cells, coverage and depth, and the 160 x 100 high-resolution grids, then
// builds the colour table and, through it, the cell looks. This must run before the first frame is
// encoded.
void init_frame_pipeline() {
    for (int x = 0; x < SCREEN_COLUMNS; ++x)
        for (int y = 0; y < SCREEN_ROWS; ++y) {
            float *cell = FrameBuffer + frame_index(x, y);
            cell[0] = cell[1] = cell[2] = 0.0f;
            CoverageMask[depth_index(x, y)] = 0.0f;
            DepthBuffer[depth_index(x, y)] = EMPTY_DEPTH;
        }
    for (int x = 0; x < 160; ++x)
        for (int y = 0; y < 100; ++y) {
            HiResDepth[x * HIRES_ROWS + y] = EMPTY_DEPTH;
            float *cell = HiResFrame + x * HIRES_ROWS * 3 + y * 3;
            cell[0] = cell[1] = cell[2] = 0.0f;
        }
    OverlayFlag = 0;
    build_cell_table();
}

void paint_cell(int x, int y, float r, float g, float b) {
    float *cell = FrameBuffer + frame_index(x, y);
    // For example, with the overlay on, a cell holding (1, 0, 0) painted (0, 0, 1) becomes (0.7,
    // 0, 0.3). A black cell is simply overwritten.
    if (OverlayFlag != 0 && (cell[0] != 0.0f || cell[1] != 0.0f || cell[2] != 0.0f)) {
        cell[0] = 0.3f * r + 0.7f * cell[0];
        cell[1] = 0.3f * g + 0.7f * cell[1];
        cell[2] = 0.3f * b + 0.7f * cell[2];
        return;
    }
    cell[0] = r;
    cell[1] = g;
    cell[2] = b;
}

void fill_background(float r, float g, float b) {
    for (int y = 0; y < SCREEN_ROWS; ++y)
        for (int x = 0; x < SCREEN_COLUMNS; ++x) fill_background_cell(x, y, r, g, b);
}

} // namespace hovetra
