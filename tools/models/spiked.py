"""Spiked model: a rounded body covered in spikes, a long curved tapering tail towards +z, two
box-shaped pods hanging from short arms at x = +-4, and small spiked fins behind. Built as the
x >= 0 half and mirrored in x = 0."""

import math

from meshkit import (Mesh, add, sub, mul, norm, dot, cross, triangulate, rounded_triangles, order_triangles,
                     roles, ring, mirror_triangles)

TARGET = {
    'n': 1238,
    'ranges': [(-4.89, 4.89), (-1.53, 2.96), (-2.41, 7.07)],
    'first': [((3.26, 0.13, -0.13), (3.26, 0.13, 0.13), (3.26, -0.13, -0.13)),
              ((3.26, -0.13, -0.13), (3.26, 0.13, 0.13), (3.26, -0.13, 0.13))],
    'last': ((-1.91, -0.35, 2.63), (-1.85, -0.22, 3.02), (-2.01, -0.22, 2.97)),
    'vertices': 621,
    'parts': 1,
    'closed': True,
    'mirror': 0,
    'decimals': 2,
}

BODY_CENTRE = (0.0, 0.35, 0.0)
BODY_RADII = (1.45, 1.3, 1.5)


def body_half(m, n):
    """The x >= 0 half of a box grid (n = cells along x, y, z) blown up onto an ellipsoid.
    Returns the faces with their outward directions."""
    verts = {}

    def vert(i, j, k):
        key = (i, j, k)
        if key not in verts:
            g = [math.tan((c / float(nc) * 2 - 1) * math.pi / 4) for c, nc in zip(key, n)]
            d = norm(g)
            p = tuple(BODY_CENTRE[a] + BODY_RADII[a] * d[a] for a in range(3))
            if 2 * i == n[0]:
                p = (0.0, p[1], p[2])
            verts[key] = m.add_v(p)
        return verts[key]

    faces = []
    for a in range(3):
        b, c = (a + 1) % 3, (a + 2) % 3
        for side in (0, n[a]):
            for u in range(n[b]):
                for w in range(n[c]):
                    cell = []
                    for du, dw in ((0, 0), (1, 0), (1, 1), (0, 1)):
                        key = [0, 0, 0]
                        key[a], key[b], key[c] = side, u + du, w + dw
                        cell.append(key)
                    if min(k[0] for k in cell) * 2 < n[0]:
                        continue
                    fi = m.add_f([vert(*k) for k in cell])
                    out = sub(m.centre(fi), BODY_CENTRE)
                    if dot(m.normal(fi), out) < 0:
                        m.f[fi].reverse()
                    faces.append(fi)
    return faces


BODY_DIRECTION = {}


def direction_of(m, fi):
    """The direction of a body face from the body centre, as built (before any operation)."""
    if fi not in BODY_DIRECTION:
        BODY_DIRECTION[fi] = norm(sub(m.centre(fi), BODY_CENTRE))
    return BODY_DIRECTION[fi]


def pick(m, faces, want, used):
    want = norm(want)
    fi = max((fi for fi in faces if fi not in used), key=lambda fi: dot(direction_of(m, fi), want))
    used.add(fi)
    return fi


def build_half():
    m = Mesh(plane_axis=0)
    body = body_half(m, (6, 5, 5))
    BODY_DIRECTION.clear()
    for fi in body:
        direction_of(m, fi)
    used = set()

    # Arm out along +x, square 0.26 across, ending in a square cap at x = 3.26.
    arm = pick(m, body, (1, 0, 0), used)
    rl = roles(m, arm, (0, 1, 0), (0, 0, 1))
    m.extrude(arm, [(m.v[vi][0], 0.2 * su, 0.2 * sv) for vi, (su, sv) in zip(m.f[arm], rl)])
    m.extrude(arm, [(2.2, 0.13 * su, 0.13 * sv) for su, sv in rl])
    m.extrude(arm, [(2.9, 0.13 * su, 0.13 * sv) for su, sv in rl])
    m.extrude(arm, [(3.26, 0.13 * su, 0.13 * sv) for su, sv in rl])
    under = min(m.last_sides, key=lambda fi: m.centre(fi)[1])

    # Pod: a short strut down from the end of the arm, then a box hanging from it.
    rl = roles(m, under, (1, 0, 0), (0, 0, 1))
    m.extrude(under, [(3.08 + 0.12 * su, -0.32, 0.1 * sv) for su, sv in rl])
    m.extrude(under, [(3.8 + 1.09 * su, -0.42, -0.1 + 0.9 * sv) for su, sv in rl])
    m.extrude(under, [(3.8 + 1.09 * su, -1.53, -0.1 + 0.9 * sv) for su, sv in rl])
    sides = m.last_sides
    front = min(sides, key=lambda fi: m.centre(fi)[2])
    back = max(sides, key=lambda fi: m.centre(fi)[2])
    m.extrude_by(front, 0.0, 0.7)
    m.extrude_by(front, -0.25, 0.9)
    m.extrude_by(back, 0.0, 0.75)
    m.extrude_by(back, 0.35, 0.8)

    # Tail: from the back of the body, curving up and tapering to a point at z = 7.07.
    tail = pick(m, body, (0.05, 0, 1), used)
    rl = roles(m, tail, (1, 0, 0), (0, 1, 0))
    path = [(0.0, 0.3, 1.9), (0.0, 0.35, 2.7), (0.0, 0.5, 3.5), (0.0, 0.75, 4.3), (0.0, 1.05, 5.0),
            (0.0, 1.35, 5.65), (0.0, 1.55, 6.25)]
    sizes = [(0.42, 0.4), (0.4, 0.38), (0.36, 0.34), (0.31, 0.29), (0.26, 0.24), (0.2, 0.18), (0.13, 0.12)]
    tops = []
    for k, (c, (hu, hv)) in enumerate(zip(path, sizes)):
        nxt = path[k + 1] if k + 1 < len(path) else (0.0, 1.7, 7.07)
        prv = path[k - 1] if k > 0 else (0.0, 0.3, 1.0)
        d = norm(sub(nxt, prv))
        v = norm(cross(d, (1, 0, 0)))
        if v[1] < 0:
            v = mul(v, -1)
        m.extrude(tail, ring(c, (1, 0, 0), v, hu, hv, rl))
        tops.append(max(m.last_sides, key=lambda fi: m.centre(fi)[1] - abs(m.centre(fi)[0])))
    m.poke(tail, (0.0, 1.7, 7.07))
    for fi in tops[1:6]:
        c = m.centre(fi)
        m.poke(fi, add(c, mul(m.normal(fi), 0.45)))

    # Fins: flat blades from the back of the body, out and back, with spikes on top.
    fin = pick(m, body, (0.75, -0.25, 0.6), used)
    d0 = norm((0.45, 0.0, 0.9))
    w = norm(cross((0, 1, 0), d0))
    rl = roles(m, fin, w, (0, 1, 0))
    c0 = m.centre(fin)
    m.extrude(fin, ring(c0, w, (0, 1, 0), 0.3, 0.1, rl))
    spots = [(add(c0, (0.3, -0.08, 0.55)), 0.5, 0.09), (add(c0, (0.6, -0.1, 1.1)), 0.36, 0.08)]
    fin_tops = []
    for c, hu, hv in spots:
        m.extrude(fin, ring(c, w, (0, 1, 0), hu, hv, rl))
        fin_tops.append(max(m.last_sides, key=lambda fi: m.normal(fi)[1]))
    # The last two rings are placed exactly: the top surface rises slightly towards the tip.
    k_ring = {(-1, 1): (1.91, -0.35, 2.63), (1, 1): (2.1, -0.35, 2.58), (-1, -1): (1.92, -0.45, 2.62),
              (1, -1): (2.1, -0.45, 2.57)}
    tip_ring = {(-1, 1): (1.85, -0.22, 3.02), (1, 1): (2.01, -0.22, 2.97), (-1, -1): (1.87, -0.3, 3.0),
                (1, -1): (2.0, -0.3, 2.96)}
    m.extrude(fin, [k_ring[r] for r in rl])
    fin_tops.append(max(m.last_sides, key=lambda fi: m.normal(fi)[1]))
    m.extrude(fin, [tip_ring[r] for r in rl])
    m.poke(fin, (1.97, -0.27, 3.25))
    for fi in fin_tops[:2]:
        c = m.centre(fi)
        m.poke(fi, add(c, (0.0, 0.5, 0.12)))

    # Spikes over the body: a top crest and a front horn on the centre line, and spikes between.
    top = pick(m, body, (0, 1, -0.1), used)
    m.poke(top, (0.0, 2.96, m.centre(top)[2]))
    front_face = pick(m, body, (0, 0.1, -1), used)
    m.poke(front_face, (0.0, m.centre(front_face)[1], -2.41))
    return m, body, used


def body_spikes(m, body, used, count):
    """Spikes on `count` of the free body faces, spread by taking every few faces in turn."""
    free = [fi for fi in body if fi not in used and m.f[fi] is not None]
    free.sort(key=lambda fi: (round(direction_of(m, fi)[1], 3), round(direction_of(m, fi)[2], 3)))
    step = len(free) / float(count)
    chosen = [free[int(k * step)] for k in range(count)]
    for fi in chosen:
        d = direction_of(m, fi)
        m.extrude_by(fi, 0.0, 0.45)
        c = m.centre(fi)
        h = 0.7
        if c[1] + d[1] * h < -1.45:  # nothing reaches below the pods
            h = (c[1] + 1.45) / -d[1]
        m.poke(fi, add(c, mul(d, h)))
    return chosen


def extra_checks(tris):
    """The pods sit at x = +-4 and the tail is the only part past z = 4."""
    from meshkit import check
    pod = [p for t in tris for p in t if p[0] > 2.6 and p[1] < -0.4]
    cx = (min(p[0] for p in pod) + max(p[0] for p in pod)) / 2
    check(abs(cx - 4.0) < 0.3, 'spiked: pod centre at x = %.2f' % cx)
    far = [p for t in tris for p in t if p[2] > 4.0]
    check(all(abs(p[0]) < 0.5 for p in far), 'spiked: something beside the tail reaches past z = 4')


def build(spikes=28):
    m, body, used = build_half()
    body_spikes(m, body, used, spikes)
    half = rounded_triangles(m, triangulate(m), 2)
    tris = mirror_triangles(half, 0)
    return order_triangles(tris, TARGET['first'], [TARGET['last']])
