// Vector operations, the three-angle rotation and the triangle transform.
#include "render3d/render3d.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hovetra {
namespace {

// Compares component by component within the tolerance; a tolerance of 0 asks for exact equality.
void expect_vector(Vector3 v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Transforms a single vector by passing a triangle with all three vertices equal to it and taking
// vertex 0 back.
Vector3 apply(const Matrix3 &m, Vector3 v) {
    return transform_triangle({{v, v, v}}, m).v[0];
}

TEST(VectorOps, LengthDotCrossAndNormalize) {
    EXPECT_FLOAT_EQ(length3({0, 3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(distance3({1, 1, 1}, {4, 5, 1}), 5.0f);
    EXPECT_FLOAT_EQ(dot3({1, 2, 3}, {4, -5, 6}), 12.0f);
    expect_vector(cross3({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    expect_vector(cross3({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    expect_vector(normalize3({0, 3, 4}), 0.0f, 0.6f, 0.8f);
    Vector3 zero = normalize3({0, 0, 0}); // the guard divides by 0.0001 instead of 0
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST(VectorOps, RotationAboutEachAxis) {
    const float a = 0.7f;
    // The cosine and sine are worked in double and rounded, and the expected images follow: x
    // rotation sends (0, 1, 0) to (0, c, -s).
    const float c = static_cast<float>(std::cos(static_cast<double>(a)));
    const float s = static_cast<float>(std::sin(static_cast<double>(a)));
    Matrix3 mx = rotation_matrix(a, 0, 0);
    expect_vector(apply(mx, {1, 0, 0}), 1, 0, 0);
    expect_vector(apply(mx, {0, 1, 0}), 0, c, -s);
    expect_vector(apply(rotation_matrix(0, a, 0), {1, 0, 0}), c, 0, -s);
    expect_vector(apply(rotation_matrix(0, 0, a), {1, 0, 0}), c, -s, 0);
    Matrix3 identity = rotation_matrix(0, 0, 0);
    // With row-major storage, i % 4 == 0 picks the diagonal entries 0, 4 and 8.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(identity.m[i], (i % 4 == 0) ? 1.0f : 0.0f) << i;
}

TEST(VectorOps, RotationComposesTheThreeAxes) {
    // -a1 about x, then a2 about y, then -a3 about z, built from plain rotations in double.
    const double a1 = 0.3, a2 = -1.1, a3 = 2.0;
    const double v[3] = {0.5, -2.0, 1.5};
    double x = v[0], y = v[1] * std::cos(a1) + v[2] * std::sin(a1),
           z = -v[1] * std::sin(a1) + v[2] * std::cos(a1);
    double x2 = x * std::cos(a2) + z * std::sin(a2), z2 = -x * std::sin(a2) + z * std::cos(a2);
    // The last rotation about z leaves z unchanged, so z2 is the final z, and the y from the first
    // step feeds this one. The tolerance is 1e-5 because float is compared with double.
    double x3 = x2 * std::cos(a3) + y * std::sin(a3), y3 = -x2 * std::sin(a3) + y * std::cos(a3);
    expect_vector(apply(rotation_matrix(0.3f, -1.1f, 2.0f), {0.5f, -2.0f, 1.5f}), static_cast<float>(x3),
                  static_cast<float>(y3), static_cast<float>(z2), 1e-5f);
}

TEST(VectorOps, TransformTriangle) {
    const Triangle t = {{{1, 0, 0}, {2, 3, 4}, {-1, -2, 5}}};
    const Matrix3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Triangle same = transform_triangle(t, identity);
    for (int k = 0; k < 3; ++k) expect_vector(same.v[k], t.v[k].x, t.v[k].y, t.v[k].z, 0.0f);

    // This matrix maps (x, y, z) to (-y, x, z): for example (2, 3, 4) goes to (-3, 2, 4).
    const Matrix3 quarter = {{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    Triangle turned = t;
    turned = transform_triangle(turned, quarter); // stored over its input, as the box scenes do
    expect_vector(turned.v[0], 0, 1, 0, 0.0f);
    expect_vector(turned.v[1], -3, 2, 4, 0.0f);
    expect_vector(turned.v[2], 2, -1, 5, 0.0f);
}

} // namespace
} // namespace hovetra
