"""Computer model: a monitor with a chamfered front case, a deep tapering back, side knobs and a
foot, and a flat keyboard in front of it (a separate part)."""

from meshkit import Mesh, add, sub, mul, norm, dot, centroid, triangulate, rounded_triangles, order_triangles

TARGET = {
    'n': 342,
    'ranges': [(-3.33, 3.41), (-5.01, 3.30), (-4.72, 6.07)],
    'first': [((3.3, -3.21, -0.9), (3.3, 3.21, 0.9), (3.3, -3.21, 0.9)),
              ((3.3, -3.21, -0.9), (3.3, 3.21, -0.9), (3.3, 3.21, 0.9))],
    'last': ((-3.13, -4.98, -2.02), (3.32, -4.89, -1.93), (-3.13, -4.89, -1.93)),
    'vertices': 176,
    'parts': 2,
    'last_part': 44,
    'mirror': None,
    'decimals': 2,
}


def orient(m, fi, outward):
    """Turns face fi so that its normal points along outward."""
    if dot(m.normal(fi), outward) < 0:
        m.f[fi].reverse()


def chamfered_box(m, outer, inner):
    """A box whose faces lie at +-outer and span +-inner on the other two axes, joined by chamfer
    quads along the edges and a triangle at each corner. Returns the main faces by (axis, sign)."""
    corner = {}
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                s = (sx, sy, sz)
                for a in range(3):
                    p = [s[k] * inner[k] for k in range(3)]
                    p[a] = s[a] * outer[a]
                    corner[(a, s)] = m.add_v(p)
    faces = {}
    for a in range(3):
        b, c = (a + 1) % 3, (a + 2) % 3
        for sa in (-1, 1):
            ring = []
            for sb, sc in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                s = [0, 0, 0]
                s[a], s[b], s[c] = sa, sb, sc
                ring.append(corner[(a, tuple(s))])
            fi = m.add_f(ring)
            d = [0, 0, 0]
            d[a] = sa
            orient(m, fi, d)
            faces[(a, sa)] = fi
    for a in range(3):
        for b in range(a + 1, 3):
            c = 3 - a - b
            for sa in (-1, 1):
                for sb in (-1, 1):
                    s1 = [0, 0, 0]
                    s1[a], s1[b], s1[c] = sa, sb, -1
                    s2 = list(s1)
                    s2[c] = 1
                    s1, s2 = tuple(s1), tuple(s2)
                    fi = m.add_f([corner[(a, s1)], corner[(a, s2)], corner[(b, s2)], corner[(b, s1)]])
                    d = [0, 0, 0]
                    d[a], d[b] = sa, sb
                    orient(m, fi, d)
    for sx in (-1, 1):
        for sy in (-1, 1):
            for sz in (-1, 1):
                s = (sx, sy, sz)
                fi = m.add_f([corner[(0, s)], corner[(1, s)], corner[(2, s)]])
                orient(m, fi, s)
    return faces


def octagon(z, w, h, c, yc=0.0):
    """A rectangle of half sizes w, h with corners cut by c, in the plane z, counter-clockwise
    seen from +z."""
    return [(w, yc - h + c, z), (w, yc + h - c, z), (w - c, yc + h, z), (-w + c, yc + h, z),
            (-w, yc + h - c, z), (-w, yc - h + c, z), (-w + c, yc - h, z), (w - c, yc - h, z)]


def build_monitor(m):
    faces = chamfered_box(m, (3.3, 3.3, 1.0), (3.21, 3.21, 0.9))

    # Deep back: the case's back face gives way to an octagonal ring, lofted back and tapering.
    back = faces[(2, 1)]
    sq = {}
    for q in m.f[back]:
        p = m.v[q]
        sq[(p[0] > 0, p[1] > 0)] = q
    m.f[back] = None
    rings = [(1.0, 3.0, 3.0, 0.6), (1.3, 2.98, 2.96, 0.62), (2.0, 2.85, 2.78, 0.62), (2.8, 2.62, 2.52, 0.6),
             (3.6, 2.36, 2.24, 0.56), (4.4, 2.08, 1.96, 0.52), (5.2, 1.82, 1.7, 0.48), (6.07, 1.56, 1.44, 0.44)]
    o = [m.add_v(p) for p in octagon(*rings[0])]
    for f in ([o[0], o[1], sq[(True, True)], sq[(True, False)]], [o[1], o[2], sq[(True, True)]],
              [o[2], o[3], sq[(False, True)], sq[(True, True)]], [o[3], o[4], sq[(False, True)]],
              [o[4], o[5], sq[(False, False)], sq[(False, True)]], [o[5], o[6], sq[(False, False)]],
              [o[6], o[7], sq[(True, False)], sq[(False, False)]], [o[7], o[0], sq[(True, False)]]):
        orient(m, m.add_f(f), (0, 0, 1))
    prev = o
    segs = []
    for z, w, h, c in rings[1:]:
        ring = [m.add_v(p) for p in octagon(z, w, h, c)]
        made = m.loft(prev, ring)
        for fi in made:
            cc = m.centre(fi)
            orient(m, fi, (cc[0], cc[1], 0.0))
        segs.append(made)
        prev = ring
    cap = m.add_f(prev)
    orient(m, cap, (0, 0, 1))

    # Back panel: a recessed plate in the end of the housing.
    m.extrude_by(cap, 0.0, 0.8)
    m.extrude_by(cap, -0.12, 0.95)

    # Side knobs on the first housing segment: the right one larger.
    right = segs[0][0]   # the loft quad between octagon vertices 0 and 1: the +x side
    left = segs[0][4]
    m.extrude_by(right, 0.0, 0.45)
    pts = m.pts(right)
    m.extrude(right, [(3.41, p[1] * 0.85, p[2]) for p in pts])
    m.extrude_by(left, 0.0, 0.3)
    pts = m.pts(left)
    m.extrude(left, [(-3.33, p[1] * 0.85, p[2]) for p in pts])

    # Vent slots in the top of the housing.
    for seg in (segs[2], segs[4]):
        top = seg[2]
        m.extrude_by(top, 0.0, 0.0, scale_xyz=(0.7, 0.7, 0.35))
        m.extrude_by(top, -0.1, 1.0)

    # Foot: a neck under the case, then a wide base whose underside stays open.
    bottom = faces[(1, -1)]
    m.extrude_by(bottom, 0.0, 0.0, scale_xyz=(0.3, 1.0, 0.55))
    m.extrude(bottom, [(p[0] * 0.9, -4.35, p[2] * 0.9 + 0.5) for p in m.pts(bottom)])
    m.extrude(bottom, [(2.6 if p[0] > 0 else -2.6, -4.72, 3.0 if p[2] > 0.5 else -1.3) for p in m.pts(bottom)])
    m.extrude(bottom, [(p[0], -5.01, p[2]) for p in m.pts(bottom)])
    m.f[bottom] = None


def build_keyboard(m):
    """A flat keyboard: a stepped profile (three key rows rising towards the back) drawn out along x."""
    profile = [(-2.02, -4.98), (-4.62, -4.98), (-4.72, -4.88), (-4.72, -4.70), (-4.36, -4.66), (-4.30, -4.56),
               (-3.60, -4.50), (-3.54, -4.40), (-2.86, -4.34), (-2.80, -4.24), (-1.93, -4.20), (-1.93, -4.89)]
    left = [m.add_v((-3.13, y, z)) for z, y in profile]
    right = [m.add_v((3.32, y, z)) for z, y in profile]
    for fi in m.loft(left, right):
        pass
    a = m.add_f(list(reversed(left)))
    b = m.add_f(list(right))
    orient(m, a, (-1, 0, 0))
    orient(m, b, (1, 0, 0))
    return left, right


def extra_checks(tris):
    """Nearly mirror-symmetric in x; the keyboard in front of the screen on the -z side; the screen a
    square face in the plane z = -1 facing -z."""
    from meshkit import check, distinct_vertices
    verts = distinct_vertices(tris)
    mirrored = sum((-p[0] + 0.0, p[1], p[2]) in verts for p in verts)
    check(0.7 < mirrored / float(len(verts)) < 1.0, 'computer: %d of %d vertices mirrored in x' % (mirrored, len(verts)))
    keys = [p for t in tris[-44:] for p in t]
    check(min(p[1] for p in keys) >= -5.01 and max(p[1] for p in keys) <= -4.2, 'computer: keyboard height')
    check(min(p[2] for p in keys) == -4.72 and max(p[2] for p in keys) == -1.93, 'computer: keyboard depth')
    screen = [t for t in tris if all(p[2] == -1.0 for p in t)]
    corners = {p for t in screen for p in t}
    want = {(sx * 3.21, sy * 3.21, -1.0) for sx in (-1, 1) for sy in (-1, 1)}
    check(len(screen) == 2 and corners == want, 'computer: the screen is not the square at z = -1')


def build():
    monitor = Mesh()
    build_monitor(monitor)
    keyboard = Mesh()
    left, right = build_keyboard(keyboard)
    splits = {frozenset([left[11], left[0], right[0], right[11]]): (left[0], right[11])}
    tris = rounded_triangles(monitor, triangulate(monitor), 2)
    ktris = rounded_triangles(keyboard, triangulate(keyboard, splits=splits), 2)
    ordered = order_triangles(tris, TARGET['first'], [])
    kordered = order_triangles(ktris, [], [TARGET['last']])
    return ordered + kordered
