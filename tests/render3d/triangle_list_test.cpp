// The triangle list: appending with its capacity limit, and the unit cube.
#include "render3d/render3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

namespace hovetra {
namespace {

// Exact comparison of all nine coordinates with no tolerance: -0 matches 0, and a NaN coordinate
// never matches.
bool same_triangle(const Triangle &a, const Triangle &b) {
    for (int k = 0; k < 3; ++k)
        if (a.v[k].x != b.v[k].x || a.v[k].y != b.v[k].y || a.v[k].z != b.v[k].z) return false;
    return true;
}

// Starting the count at 1 leaves slot 0 alone. Each call writes at TriangleCount and then raises
// it by one.
TEST(TriangleList, AddTriangleFillsTheNextSlot) {
    TriangleCount = 1;
    add_triangle(1, 2, 3, 4, 5, 6, 7, 8, 9);
    add_triangle(-1, -2, -3, -4, -5, -6, -7, -8, -9);
    EXPECT_EQ(TriangleCount, 3);
    EXPECT_TRUE(same_triangle(TriangleList[1], {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}}));
    EXPECT_TRUE(same_triangle(TriangleList[2], {{{-1, -2, -3}, {-4, -5, -6}, {-7, -8, -9}}}));
}

// TriangleCount is shared state, so it is set back to 0 at the end; otherwise later tests would
// start from a full or negative list.
TEST(TriangleList, AddTriangleRefusesWhenFull) {
    TriangleCount = TRIANGLE_CAPACITY - 1;
    add_triangle(1, 1, 1, 2, 2, 2, 3, 3, 3);
    EXPECT_EQ(TriangleCount, TRIANGLE_CAPACITY);
    EXPECT_TRUE(same_triangle(TriangleList[TRIANGLE_CAPACITY - 1], {{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}}));
    add_triangle(9, 9, 9, 9, 9, 9, 9, 9, 9); // past the end: refused (the sanitizer build checks the write)
    EXPECT_EQ(TriangleCount, TRIANGLE_CAPACITY);
    EXPECT_TRUE(same_triangle(TriangleList[TRIANGLE_CAPACITY - 1], {{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}}));
    // A negative count is also refused, and the count stays where it was.
    TriangleCount = -1;
    add_triangle(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(TriangleCount, -1);
    TriangleCount = 0;
}

// load_unit_cube writes only slots 1 to 12. Slots 0 and 13 and the count keep whatever they held.
TEST(TriangleList, UnitCubeLeavesCountAndWorkSlot) {
    const Triangle work = {{{5, 6, 7}, {8, 9, 10}, {11, 12, 13}}};
    TriangleList[0] = work;
    TriangleList[13] = work;
    TriangleCount = 77;
    load_unit_cube();
    EXPECT_EQ(TriangleCount, 77);
    EXPECT_TRUE(same_triangle(TriangleList[0], work));
    EXPECT_TRUE(same_triangle(TriangleList[13], work));
    EXPECT_TRUE(same_triangle(TriangleList[1], {{{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}}}));
    EXPECT_TRUE(same_triangle(TriangleList[12], {{{1, -1, 1}, {-1, -1, -1}, {-1, -1, 1}}}));
}

TEST(TriangleList, UnitCubeCoversEachFaceWithTwoTrianglesOnItsDiagonal) {
    load_unit_cube();
    // Slots 2f+1 and 2f+2 cover face f; the faces come in the order z+, z-, x+, x-, y+, y-.
    const int axis_of_face[6] = {2, 2, 0, 0, 1, 1};
    const float side_of_face[6] = {1, -1, 1, -1, 1, -1};
    // Every corner must lie on its face's plane and have each coordinate ±1. Four distinct corners
    // across the two halves mean together they cover the square.
    for (int f = 0; f < 6; ++f) {
        std::set<std::tuple<float, float, float>> corners;
        int shared = 0;
        const Triangle &a = TriangleList[2 * f + 1], &b = TriangleList[2 * f + 2];
        for (int k = 0; k < 3; ++k) {
            for (const Triangle *t : {&a, &b}) {
                const float c[3] = {t->v[k].x, t->v[k].y, t->v[k].z};
                EXPECT_EQ(c[axis_of_face[f]], side_of_face[f]) << "face " << f;
                for (float e : c) EXPECT_EQ(std::fabs(e), 1.0f);
                corners.insert({c[0], c[1], c[2]});
            }
            // Counts vertex pairs equal between the halves; exactly 2 means they share one edge.
            for (int l = 0; l < 3; ++l)
                shared += a.v[k].x == b.v[l].x && a.v[k].y == b.v[l].y && a.v[k].z == b.v[l].z;
        }
        EXPECT_EQ(corners.size(), 4u) << "face " << f; // the two halves make the whole square
        EXPECT_EQ(shared, 2) << "face " << f;          // they meet on a diagonal
    }
}

} // namespace
} // namespace hovetra
