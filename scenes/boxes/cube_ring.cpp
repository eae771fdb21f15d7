// Cube ring scene: ten columns of five cyan cubes standing around a vertical axis, the ring tumbling.
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_cube_ring(float t) {
    fill_background(0.5f, 0.5f, 0.5f);
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 200.0f;
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();
    float turn = t * 0.5f;
    Matrix3 G = rotation_matrix(turn, turn, turn);

    for (int column = 1; column <= 10; ++column) {
        float P = static_cast<float>(column);
        float theta = (PI + PI) * P / 10.0f; // column 10 sits at 2 pi, on the +z side
        Matrix3 R = rotation_matrix(0.0f, theta, 0.0f);
        // A column's cubes differ only by their height, added after the turn R: its corners turn once.
        Vector3 turned[8];
        place_cube_corners(
            [&](Vector3 v) {
                Vector3 u = {3.0f * v.x, 3.0f * v.y, 3.0f * (v.z + 10.0f)}; // 30 out from the axis
                return transform_point(R, u);
            },
            turned);
        for (int level = 1; level <= 5; ++level) {
            float Q = static_cast<float>(level);
            Vector3 height = {0.0f, 10.0f * (Q - 3.0f), 0.0f};
            Vector3 corners[8];
            for (int c = 0; c < 8; ++c) corners[c] = transform_point(G, add3(turned[c], height));
            draw_placed_cube(numbers, corners, 0.0f, 1.0f, 1.0f);
        }
    }
}

} // namespace hovetra
