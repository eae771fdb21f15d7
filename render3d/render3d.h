// 3D renderer: vector and rotation arithmetic, triangle and sphere lists, the three rasterizers.
#pragma once
#include <cmath>
#include <cstdint>

namespace hovetra {

struct Vector3 {
    float x, y, z;
};
struct Triangle {
    Vector3 v[3];
}; // nine floats: vertex 0, 1, 2; order fixes the normal's sign
struct Matrix3 {
    float m[9];
}; // row-major; out_i = m[3i]*x + m[3i+1]*y + m[3i+2]*z
struct Sphere {
    float x, y, z, radius;
};

// The small vector operations are inline: the rasterizers call them for every lit cell.
inline float length3(Vector3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float distance3(Vector3 a, Vector3 b);
inline float dot3(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross3(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero (length guard 0.0001).
inline Vector3 normalize3(Vector3 v) {
    float length = length3(v);
    if (length == 0.0f) length = 0.0001f; // a zero vector stays zero instead of dividing by 0
    return {v.x / length, v.y / length, v.z / length};
}

// Rotation by -a1 about x, then a2 about y, then -a3 about z (radians).
Matrix3 rotation_matrix(float a1, float a2, float a3);
// Each vertex multiplied by M; the input is read fully first, so the result may overwrite it.
Triangle transform_triangle(const Triangle &t, const Matrix3 &m);

constexpr int TRIANGLE_CAPACITY = 30000;
extern Triangle TriangleList[TRIANGLE_CAPACITY]; // slot 0 (and 1) are work slots drawn from
extern int32_t TriangleCount;                    // next free slot for add_triangle

// Stores a triangle at slot TriangleCount and advances it; refused once the list is full.
void add_triangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2);
// Writes the twelve triangles of the cube with corners at +-1 into slots 1..12.
void load_unit_cube();

// Mesh model builders: TriangleCount = 1, then the model's triangles into slots 1..n.
void build_head_model();     // n = 142
void build_computer_model(); // n = 342
void build_creature_model(); // n = 908
void build_spiked_model();   // n = 1238

constexpr int SPHERE_CAPACITY = 2002;
extern Sphere SphereList[SPHERE_CAPACITY]; // record 0 is the work record

// Flat-shaded, depth-tested triangle with squared point-light shade; nudges the slot in place.
void draw_triangle(int32_t index, float r, float g, float b);
// A vertex, as draw_triangle nudges it, and where it projects at the current FocalLength.
struct ProjectedVertex {
    Vector3 v, nudged;
    double X, Y;
    bool plain; // X and Y neither huge nor tiny: the scan's bounds on its roundings hold
};
ProjectedVertex project_vertex(Vector3 v);
// project_vertex of count vertices in a row: their divisions overlap.
void project_vertices(const Vector3 *vertices, int count, ProjectedVertex *projected);
// draw_triangle of slot index filled with v0, v1, v2, each projected once for all the triangles it belongs
// to.
void draw_projected_triangle(int32_t index, const ProjectedVertex &v0, const ProjectedVertex &v1,
                             const ProjectedVertex &v2, float r, float g, float b);
// One triangle of draw_projected_triangles: its projected vertices, its colour and its work slot.
struct ProjectedDraw {
    const ProjectedVertex *v[3];
    float r, g, b;
    int32_t index;
};
// draw_projected_triangle of each of count triangles in turn; the set-ups of several are worked together.
void draw_projected_triangles(const ProjectedDraw *draws, int count);
// Whether none of the triangles vertices[faces[f][0..2]], f < face_count, could land on the screen if drawn
// now or later in the frame (depths only grow until the screen is cleared): one test for a solid behind what
// is drawn or off the screen. The faces use only the vertex_count vertices; false when it cannot tell.
bool projected_triangles_hidden(const ProjectedVertex *vertices, int vertex_count, const uint8_t (*faces)[3],
                                int face_count);
// Leaves slot index as draw_projected_triangle would, without drawing: for the last face of a solid left out.
void record_projected_triangle(int32_t index, const ProjectedVertex &v0, const ProjectedVertex &v1,
                               const ProjectedVertex &v2);
// Projected hemisphere disc with the same shade, depth test and overlay blend.
void draw_sphere(int32_t index, float r, float g, float b);

// Double-resolution drawing into HiResFrame/HiResDepth; the draws double the record in place.
void draw_triangle_hires(int32_t index, float r, float g, float b);
void draw_sphere_hires(int32_t index, float r, float g, float b);
void fill_background_hires(float r, float g, float b);
// Folds each 2x2 hi-res block into FrameBuffer as the product of its colours, then clears hi-res.
void resolve_hires();

// Shared by the normal and hi-res rasterizers: the grids a draw lands in and their screen mapping.
struct RasterTarget {
    float *frame;    // column-major colour grid, three floats per cell
    float *depth;    // column-major depth grid, larger is nearer
    int rows;        // rows per column of both grids (51 or 101)
    int centre_x;    // column of projected X = 0 (40 or 80)
    int centre_y;    // scan index j of projected Y = 0 (25 or 50); the cell row is last_row - j
    int last_column; // last column written, margin included (80 or 160)
    int last_row;    // last row written, margin included (50 or 100)
    bool overlay;    // blend 30 % over cells that are not black
};
// draw_triangle's steps on a record (nudged in place) into any target.
void rasterize_triangle(Triangle &t, float r, float g, float b, const RasterTarget &target);
// draw_sphere's steps on a record (left unchanged) into any target.
void rasterize_sphere(const Sphere &s, float r, float g, float b, const RasterTarget &target);
// rasterize_triangle with the light of each landing left for flush_deferred_light, on targets without
// overlay no larger than the screen grid (others are painted at once): the light is worked once per cell, for
// the last landing, instead of at every landing. Nothing else may paint the target before the flush.
void rasterize_triangle_deferred(Triangle &t, float r, float g, float b, const RasterTarget &target);
// Paints every cell with a deferred landing as its last landing would have painted it.
void flush_deferred_light(const RasterTarget &target);
// Between these, draw_triangle defers its light; the end paints the screen. Only triangles may be drawn
// between them.
void begin_deferred_light();
void end_deferred_light();
// A float bound clamped to 0..limit and truncated; NaN and -inf give 0, +inf gives limit.
inline int clamp_bound(double v, int limit) {
    if (!(v > 0.0)) return 0; // also NaN, so no conversion can overflow
    if (v >= limit) return limit;
    return static_cast<int>(v);
}

// Grid cell of scan point (i, j).
inline int raster_cell(const RasterTarget &target, int i, int j) {
    return i * target.rows + (target.last_row - j);
}
// Depth test of a grid cell: ties pass, a NaN depth never lands; a pass stores the depth.
inline bool take_depth(const RasterTarget &target, int cell, float z) {
    float &depth = target.depth[cell];
    if (z < depth || z != z) return false;
    depth = z;
    return true;
}
// Colour write of a cell that passed the depth test: the shaded colour, or the overlay blend.
inline void paint_shaded(const RasterTarget &target, int cell, float r, float g, float b, float shade) {
    float *colour = target.frame + cell * 3;
    if (!target.overlay) {
        colour[0] = r * shade;
        colour[1] = g * shade;
        colour[2] = b * shade;
        return;
    }
    const float m = (colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f) ? 1.0f : 0.3f;
    colour[0] = colour[0] * (1.0f - m) + r * shade * m;
    colour[1] = colour[1] * (1.0f - m) + g * shade * m;
    colour[2] = colour[2] * (1.0f - m) + b * shade * m;
}

} // namespace hovetra
