// Cube grid scene: fifty cyan cubes in a 10 x 5 grid, each tumbling, the grid turning about the origin.
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

void scene_cube_grid(float t) {
    fill_background(0.5f, 0.5f, 0.5f);
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 200.0f;
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();
    float turn = t * 0.25f;
    Matrix3 G = rotation_matrix(turn, turn, turn);

    for (int column = 1; column <= 10; ++column)
        for (int row = 1; row <= 5; ++row) {
            float P = static_cast<float>(column), Q = static_cast<float>(row);
            float t2 = t + t;
            Matrix3 R = rotation_matrix(t2, t2 + P, t2 + Q);
            Vector3 p = {10.0f * (P - 4.0f), 10.0f * (Q - 3.0f), 0.0f}; // column 4, row 3 at the origin
            Vector3 corners[8];
            place_cube_corners(
                [&](Vector3 v) {
                    Vector3 u = {2.2f * (2.0f * v.x), 2.2f * (2.0f * v.y), 2.2f * (2.0f * v.z)};
                    return transform_point(G, add3(transform_point(R, u), p));
                },
                corners);
            draw_placed_cube(numbers, corners, 0.0f, 1.0f, 1.0f);
        }
}

} // namespace hovetra
