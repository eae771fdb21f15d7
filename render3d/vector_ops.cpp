// 3-vector arithmetic, the three-angle rotation matrix and the triangle transform.
#include "render3d/render3d.h"

#include <cmath>

namespace hovetra {

float distance3(Vector3 a, Vector3 b) {
    return length3({a.x - b.x, a.y - b.y, a.z - b.z});
}

Matrix3 rotation_matrix(float a1, float a2, float a3) {
    // Sines and cosines of the float angles, taken in double and kept as float.
    const float s1 = static_cast<float>(std::sin(static_cast<double>(a1)));
    const float c1 = static_cast<float>(std::cos(static_cast<double>(a1)));
    const float s2 = static_cast<float>(std::sin(static_cast<double>(a2)));
    const float c2 = static_cast<float>(std::cos(static_cast<double>(a2)));
    const float s3 = static_cast<float>(std::sin(static_cast<double>(a3)));
    const float c3 = static_cast<float>(std::cos(static_cast<double>(a3)));
    return {{
        c2 * c3, c1 * s3 - s1 * s2 * c3, s1 * s3 + c1 * s2 * c3,  //
        -c2 * s3, c1 * c3 + s1 * s2 * s3, s1 * c3 - c1 * s2 * s3, //
        -s2, -c2 * s1, c1 * c2,                                   //
    }};
}

Triangle transform_triangle(const Triangle &t, const Matrix3 &m) {
    const Triangle in = t; // the caller may be storing the result over t
    const float *r = m.m;
    Triangle out;
    for (int k = 0; k < 3; ++k) {
        const Vector3 v = in.v[k];
        out.v[k] = {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
                    r[6] * v.x + r[7] * v.y + r[8] * v.z};
    }
    return out;
}

} // namespace hovetra
