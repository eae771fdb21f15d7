// The four mesh models as their builders leave them in TriangleList: counts, bounds, quoted triangles,
// vertices, parts, closed surfaces, symmetry and the head's collapsed triangles.
#include "render3d/render3d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <vector>

namespace hovetra {
namespace {

using Point = std::array<float, 3>;
using Face = std::array<Point, 3>;

struct ModelCase {
    const char *name;
    void (*build)();
    int triangles;
    int decimals;
    float lo[3], hi[3];
    Face first, second, last;
    int vertices;
    int parts;
    int last_part;   // triangles at the end forming a part of their own (0: none)
    int open_edges;  // edges of a single triangle (0: closed, every edge shared by exactly two triangles)
    int mirror_axis; // -1: no exact mirror symmetry
};

// clang-format off
const ModelCase MODELS[] = {
    {"head", build_head_model, 142, 3, {-1.461f, -2.024f, -2.284f}, {1.287f, 1.079f, 2.284f},
     {{{0.886f, -0.303f, -0.688f}, {-0.735f, -0.573f, -0.922f}, {0.064f, 0.435f, -0.807f}}},
     {{{0.064f, 0.435f, -0.807f}, {0.458f, 0.726f, -0.978f}, {0.886f, -0.303f, -0.688f}}},
     {{{1.12f, -0.305f, 0.03f}, {1.182f, -0.058f, 0.16f}, {1.051f, -0.26f, 0.03f}}},
     /*vertices*/ 70, /*parts*/ 1, /*last_part*/ 0, /*open_edges*/ 8, /*mirror_axis*/ 2},
    {"computer", build_computer_model, 342, 2, {-3.33f, -5.01f, -4.72f}, {3.41f, 3.30f, 6.07f},
     {{{3.3f, -3.21f, -0.9f}, {3.3f, 3.21f, 0.9f}, {3.3f, -3.21f, 0.9f}}},
     {{{3.3f, -3.21f, -0.9f}, {3.3f, 3.21f, -0.9f}, {3.3f, 3.21f, 0.9f}}},
     {{{-3.13f, -4.98f, -2.02f}, {3.32f, -4.89f, -1.93f}, {-3.13f, -4.89f, -1.93f}}},
     /*vertices*/ 176, /*parts*/ 2, /*last_part*/ 44, /*open_edges*/ 4, /*mirror_axis*/ -1},
    {"creature", build_creature_model, 908, 2, {-1.64f, -4.90f, -2.10f}, {1.65f, 3.80f, 3.24f},
     {{{0.35f, 0.91f, -0.72f}, {-0.35f, 1.36f, -0.67f}, {0.35f, 1.36f, -0.67f}}},
     {{{-0.35f, 1.36f, -0.67f}, {0.35f, 0.91f, -0.72f}, {-0.35f, 0.91f, -0.72f}}},
     {{{0.17f, -4.55f, 2.48f}, {0.15f, -4.29f, 2.64f}, {0.14f, -4.75f, 3.24f}}},
     /*vertices*/ 456, /*parts*/ 1, /*last_part*/ 0, /*open_edges*/ 0, /*mirror_axis*/ -1},
    {"spiked", build_spiked_model, 1238, 2, {-4.89f, -1.53f, -2.41f}, {4.89f, 2.96f, 7.07f},
     {{{3.26f, 0.13f, -0.13f}, {3.26f, 0.13f, 0.13f}, {3.26f, -0.13f, -0.13f}}},
     {{{3.26f, -0.13f, -0.13f}, {3.26f, 0.13f, 0.13f}, {3.26f, -0.13f, 0.13f}}},
     {{{-1.91f, -0.35f, 2.63f}, {-1.85f, -0.22f, 3.02f}, {-2.01f, -0.22f, 2.97f}}},
     /*vertices*/ 621, /*parts*/ 1, /*last_part*/ 0, /*open_edges*/ 0, /*mirror_axis*/ 0},
};
// clang-format on

// Test names and failure messages show the model's name.
void PrintTo(const ModelCase &m, std::ostream *os) {
    *os << m.name;
}

Face face_of(const Triangle &t) {
    Face f;
    for (int k = 0; k < 3; ++k) f[k] = {t.v[k].x, t.v[k].y, t.v[k].z};
    return f;
}

bool repeats_a_vertex(const Face &f) {
    return f[0] == f[1] || f[1] == f[2] || f[0] == f[2];
}

double area(const Face &f) {
    double e1[3], e2[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = static_cast<double>(f[1][a]) - f[0][a];
        e2[a] = static_cast<double>(f[2][a]) - f[0][a];
    }
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    return 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

Point mirrored(Point p, int axis) {
    p[axis] = -p[axis] + 0.0f; // keeps 0 as +0
    return p;
}

Face sorted_face(Face f) {
    std::sort(f.begin(), f.end());
    return f;
}

// The model's faces, slots 1..n, after a fresh build over a list that holds a sentinel past the model.
class MeshModel : public ::testing::TestWithParam<ModelCase> {
  protected:
    void SetUp() override {
        const ModelCase &m = GetParam();
        TriangleList[m.triangles + 1] = SENTINEL;
        TriangleCount = 777; // the builder starts from slot 1 whatever the count was
        m.build();
        for (int i = 1; i <= m.triangles; ++i) faces.push_back(face_of(TriangleList[i]));
        for (const Face &f : faces)
            for (const Point &p : f)
                if (!ids.count(p)) ids.emplace(p, static_cast<int>(ids.size()));
    }

    // Connected parts by shared vertices, as the list of triangle indices (0-based) of each part.
    std::vector<std::vector<int>> parts() const {
        std::vector<int> root(ids.size());
        std::iota(root.begin(), root.end(), 0);
        auto find = [&](int v) {
            while (root[v] != v) v = root[v] = root[root[v]];
            return v;
        };
        for (const Face &f : faces)
            for (int k = 1; k < 3; ++k) root[find(ids.at(f[k]))] = find(ids.at(f[0]));
        std::map<int, std::vector<int>> groups;
        for (int i = 0; i < static_cast<int>(faces.size()); ++i)
            groups[find(ids.at(faces[i][0]))].push_back(i);
        std::vector<std::vector<int>> out;
        for (auto &g : groups) out.push_back(g.second);
        return out;
    }

    static constexpr Triangle SENTINEL = {{{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}};
    std::vector<Face> faces;
    std::map<Point, int> ids;
};

TEST_P(MeshModel, FillsSlotsOneToNAndNothingBeyond) {
    const ModelCase &m = GetParam();
    EXPECT_EQ(TriangleCount, m.triangles + 1);
    EXPECT_EQ(face_of(TriangleList[m.triangles + 1]), face_of(SENTINEL));
}

TEST_P(MeshModel, RangesReachTheStatedBoundsExactly) {
    const ModelCase &m = GetParam();
    for (int axis = 0; axis < 3; ++axis) {
        float lo = INFINITY, hi = -INFINITY;
        for (const Face &f : faces)
            for (const Point &p : f) {
                lo = std::min(lo, p[axis]);
                hi = std::max(hi, p[axis]);
            }
        EXPECT_EQ(lo, m.lo[axis]) << "axis " << axis;
        EXPECT_EQ(hi, m.hi[axis]) << "axis " << axis;
    }
}

TEST_P(MeshModel, EveryCoordinateHasTheModelsDecimals) {
    const ModelCase &m = GetParam();
    const double scale = std::pow(10.0, m.decimals);
    for (const Face &f : faces)
        for (const Point &p : f)
            for (float c : p) {
                const double units = c * scale;
                ASSERT_NEAR(units, std::round(units), 1e-3) << c;
            }
}

TEST_P(MeshModel, QuotedTrianglesComeFirstAndLast) {
    const ModelCase &m = GetParam();
    EXPECT_EQ(faces.front(), m.first);
    EXPECT_EQ(faces[1], m.second);
    EXPECT_EQ(faces.back(), m.last);
}

TEST_P(MeshModel, DistinctVerticesAndConnectedParts) {
    const ModelCase &m = GetParam();
    EXPECT_EQ(static_cast<int>(ids.size()), m.vertices);
    const auto groups = parts();
    EXPECT_EQ(static_cast<int>(groups.size()), m.parts);
    if (m.last_part > 0) { // the computer's keyboard: the last 44 triangles share no vertex with the rest
        std::vector<int> tail(m.last_part);
        std::iota(tail.begin(), tail.end(), m.triangles - m.last_part);
        EXPECT_NE(std::find(groups.begin(), groups.end(), tail), groups.end());
    }
}

// The creature and the spiked model are closed; the head is open at the neck (eight edges) and the
// monitor under its foot (four); no edge is shared by more than two triangles.
TEST_P(MeshModel, EdgesAreSharedByTwoTrianglesExceptAtOpenings) {
    const ModelCase &m = GetParam();
    std::map<std::pair<int, int>, int> uses;
    for (const Face &f : faces) {
        if (repeats_a_vertex(f)) continue;
        for (int k = 0; k < 3; ++k) {
            int a = ids.at(f[k]), b = ids.at(f[(k + 1) % 3]);
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    }
    int single = 0, more = 0;
    for (const auto &e : uses) {
        single += e.second == 1;
        more += e.second > 2;
    }
    EXPECT_EQ(single, m.open_edges);
    EXPECT_EQ(more, 0);
    if (m.open_edges == 0) { // closed and connected with V - F/2 = 2: a sphere-like surface
        EXPECT_EQ(static_cast<int>(ids.size()) - m.triangles / 2, 2);
    }
}

TEST_P(MeshModel, SymmetryInItsMirrorPlane) {
    const ModelCase &m = GetParam();
    std::multiset<Face> own;
    for (const Face &f : faces) own.insert(sorted_face(f));
    if (m.mirror_axis >= 0) {
        std::multiset<Face> image;
        for (const Face &f : faces)
            image.insert(sorted_face({mirrored(f[0], m.mirror_axis), mirrored(f[1], m.mirror_axis),
                                      mirrored(f[2], m.mirror_axis)}));
        EXPECT_EQ(own, image);
        return;
    }
    // Without an exact mirror: count the vertices whose image in x = 0 is a vertex too.
    int matched = 0;
    for (const auto &v : ids) matched += ids.count(mirrored(v.first, 0)) > 0;
    const double share = static_cast<double>(matched) / ids.size();
    EXPECT_LT(share, 1.0) << m.name << " should not be exactly symmetric in x";
    if (std::string(m.name) == "computer") {
        EXPECT_GT(share, 0.7) << "the computer is nearly symmetric in x";
    }
}

TEST_P(MeshModel, OnlyTheHeadHasZeroAreaTriangles) {
    const ModelCase &m = GetParam();
    std::vector<Face> collapsed;
    for (const Face &f : faces) {
        if (repeats_a_vertex(f))
            collapsed.push_back(f);
        else
            EXPECT_GT(area(f), 1e-6) << m.name << ": a flat triangle without a repeated vertex";
    }
    if (std::string(m.name) != "head") {
        EXPECT_TRUE(collapsed.empty());
        return;
    }
    ASSERT_EQ(collapsed.size(), 12u);
    // Eight at the ear tips, four at each side; four on the bridge of the nose, two at each side.
    const Point tips[2] = {{-1.413f, 1.034f, -2.284f}, {-1.413f, 1.034f, 2.284f}};
    const Point bridge[2] = {{0.862f, 0.316f, -0.056f}, {0.862f, 0.316f, 0.056f}};
    int at_tip[2] = {0, 0}, at_bridge[2] = {0, 0};
    for (const Face &f : collapsed)
        for (int side = 0; side < 2; ++side) {
            if (std::count(f.begin(), f.end(), tips[side]) > 0) ++at_tip[side];
            if (std::count(f.begin(), f.end(), bridge[side]) > 0) {
                ++at_bridge[side];
                for (const Point &p : f) // near the bridge point, not just touching it
                    EXPECT_LT(
                        std::hypot(p[0] - bridge[side][0], p[1] - bridge[side][1], p[2] - bridge[side][2]),
                        0.3f);
            }
        }
    EXPECT_EQ(at_tip[0], 4);
    EXPECT_EQ(at_tip[1], 4);
    EXPECT_EQ(at_bridge[0], 2);
    EXPECT_EQ(at_bridge[1], 2);
}

INSTANTIATE_TEST_SUITE_P(Models, MeshModel, ::testing::ValuesIn(MODELS),
                         [](const ::testing::TestParamInfo<ModelCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace hovetra
