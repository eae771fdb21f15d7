// 2D shape renderer: soft strokes into CoverageMask, composited onto FrameBuffer in one colour.
#pragma once

namespace hovetra {

extern float ShapeOriginX;    // cell column of design-grid point (0, 0)
extern float ShapeOriginY;    // cell row of design-grid point (0, 0)
extern float ShapeScale;      // cells per design-grid unit
extern float ShapeLineWidth;  // stroke radius in cells where coverage falls to 0.5

// Adds one stroke between two design-grid points to CoverageMask (coverage combined by maximum).
void draw_shape_line(float x1, float y1, float x2, float y2);
// Blends CoverageMask onto FrameBuffer in the colour (r, g, b), then clears the mask.
void composite_shape_mask(float r, float g, float b);

} // namespace hovetra
