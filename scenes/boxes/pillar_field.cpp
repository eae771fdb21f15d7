// Pillar field scene: 15 x 15 cubes in diagonal colour bands, each pierced by a pillar riding a wave.
#include "platform/platform.h"
#include "scenes/scene_helpers.h"
#include "scenes/scenes.h"
#include "textmode/textmode.h"

namespace hovetra {

namespace {

// The field at T (1.5 times the scene time), its pillars raised by the bass bin s[8].
void draw_pillar_field(float T, const float *s) {
    Matrix3 M1 = rotation_matrix(0.0f, T / 10.0f, 0.0f); // slow turn about the vertical axis
    Matrix3 M2 = rotation_matrix(-0.3f, 0.0f, 0.0f);     // fixed tilt towards the viewer
    LightPosition[0] = LightPosition[1] = LightPosition[2] = 200.0f;
    load_unit_cube();
    const CubeCornerNumbers numbers = number_cube_corners();
    begin_deferred_light(); // most landings are painted over by a nearer face later in the frame

    // The pillar wave's factors of each row N and each column W, once per frame.
    float wave_n[16], wave_w[16];
    for (int i = 1; i <= 15; ++i) {
        wave_n[i] = fcos(0.5f * static_cast<float>(i) + 5.0f * T);
        wave_w[i] = fsin(0.5f * static_cast<float>(i) + 5.0f * T);
    }
    for (int n = 1; n <= 15; ++n)
        for (int w = 1; w <= 15; ++w) {
            float N = static_cast<float>(n), W = static_cast<float>(w);
            float q = fcos(T + N + W);
            float k = q * q;                               // equal along each diagonal N + W
            float h = 2.0f * wave_n[n] * wave_w[w] + 3.0f; // 1 .. 5
            float X = 0.8f - h / 10.0f;
            float H = h + s[8];
            Vector3 cube[8], pillar[8];
            place_cube_corners(
                [&](Vector3 v) {
                    Vector3 p = {(8.0f - N + 0.45f * v.x) * 9.0f, (0.45f * v.y) * 9.0f,
                                 (8.0f - W + 0.45f * v.z) * 9.0f};
                    return transform_point(M2, transform_point(M1, p));
                },
                cube);
            place_cube_corners(
                [&](Vector3 v) {
                    Vector3 p = {(8.0f - N + 0.45f * X * v.x) * 9.0f, (0.45f * H * v.y) * 9.0f,
                                 (8.0f - W + 0.45f * X * v.z) * 9.0f};
                    return transform_point(M2, transform_point(M1, p));
                },
                pillar);
            ProjectedVertex cube_projected[8], pillar_projected[8];
            project_corners(cube, cube_projected);
            project_corners(pillar, pillar_projected);
            // A cube or pillar hidden or off the screen is left out; the pillar's last face is the last draw.
            const bool cube_out = cube_hidden(numbers, cube_projected);
            const bool pillar_out = cube_hidden(numbers, pillar_projected);
            ProjectedDraw faces[24]; // face by face, the cube's then the pillar's
            int face_count = 0;
            for (int j = 1; j <= 12; ++j) {
                if (!cube_out)
                    faces[face_count++] = projected_corners_draw(j, numbers, cube_projected, k, k, 1.0f - k);
                if (!pillar_out)
                    faces[face_count++] = projected_corners_draw(j, numbers, pillar_projected, 0.5f, k, 0.5f);
            }
            draw_projected_triangles(faces, face_count);
            if (pillar_out) record_cube(numbers, pillar_projected);
        }
    end_deferred_light();
}

} // namespace

// FocalLength is inherited from the scene before.
void scene_pillar_field(float T) {
    draw_pillar_field(T, platform::FSOUND_DSP_GetSpectrum());
}

void scene_pillar_field_over_ripples(float t) {
    const float *s = platform::FSOUND_DSP_GetSpectrum();
    // With the bass bin within +-40 no vertex of the field lies farther than 206 from the origin, and a
    // point of a face, each weight at most 100, no deeper than -3 * 206: every face that lands is nearer
    // than the background. The ripples fill only cells still at the background depth, so the field drawn
    // first lands on the same cells, and the ripples under it are not worked. An overlay would blend the
    // field with the ripples beneath: that keeps the order.
    const float bass = s[8];
    if (OverlayFlag == 0 && bass >= -40.0f && bass <= 40.0f) {
        draw_pillar_field(t * 1.5f, s);
        scene_twin_ripples(t);
        return;
    }
    scene_twin_ripples(t);
    draw_pillar_field(t * 1.5f, s);
}

} // namespace hovetra
