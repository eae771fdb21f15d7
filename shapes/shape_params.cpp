// The stroke renderer's parameters, set by the lettering scenes before they draw.
#include "shapes/shapes.h"

namespace hovetra {

float ShapeOriginX = 0.0f;
float ShapeOriginY = 0.0f;
float ShapeScale = 0.0f;
float ShapeLineWidth = 1.0f;

} // namespace hovetra
