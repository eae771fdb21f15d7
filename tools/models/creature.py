"""Creature model: an upright two-legged creature facing -z, with an elongated skull swept back, a row
of spines down its back, thin arms with clawed hands (the right one reaching forward) and a long
tail whose bladed tip lies on the ground behind it."""

from meshkit import (Mesh, add, sub, mul, norm, dot, cross, triangulate, rounded_triangles, order_triangles,
                     roles, shape_roles, ring, sweep)

TARGET = {
    'n': 908,
    'ranges': [(-1.64, 1.65), (-4.90, 3.80), (-2.10, 3.24)],
    'first': [((0.35, 0.91, -0.72), (-0.35, 1.36, -0.67), (0.35, 1.36, -0.67)),
              ((-0.35, 1.36, -0.67), (0.35, 0.91, -0.72), (-0.35, 0.91, -0.72))],
    'last': ((0.17, -4.55, 2.48), (0.15, -4.29, 2.64), (0.14, -4.75, 3.24)),
    'vertices': 456,
    'parts': 1,
    'closed': True,
    'mirror': None,
    'decimals': 2,
}

# Torso cross-section (x, z), counter-clockwise seen from above, front edge first.
SECTION = [(0.35, -0.7), (0.62, -0.52), (0.76, -0.18), (0.74, 0.2), (0.58, 0.48), (0.25, 0.62), (-0.25, 0.62),
           (-0.58, 0.48), (-0.74, 0.2), (-0.76, -0.18), (-0.62, -0.52), (-0.35, -0.7)]
FRONT, RIGHT, BACK, LEFT = 11, 2, 5, 8  # section edges (edge k joins corners k and k + 1)

# Torso rings: height, scale across (x), scale front to back (z), forward shift of the ring.
TORSO = [(-0.95, 0.8, 0.7, 0.05), (-0.5, 0.74, 0.7, 0.02), (-0.05, 0.64, 0.72, 0.0), (0.45, 0.68, 0.84, -0.02),
         (0.91, 1.0, 1.0, -0.02), (1.36, 1.0, 1.0, 0.03), (1.8, 0.9, 0.78, 0.12)]
CHEST = (4, 5)  # the rings whose front corners are the chest's quoted corners


def section_ring(m, y, sx, sz, dz):
    pts = []
    for k, (x, z) in enumerate(SECTION):
        if y == 0.91 and k in (0, 11):
            pts.append((x, y, -0.72))  # the chest's front corners, placed exactly
        elif y == 1.36 and k in (0, 11):
            pts.append((x, y, -0.67))
        else:
            pts.append((x * sx, y, z * sz + dz))
    return [m.add_v(p) for p in pts]


def orient(m, fi, outward):
    if dot(m.normal(fi), outward) < 0:
        m.f[fi].reverse()


def build_mesh():
    m = Mesh()
    rings = [section_ring(m, *r) for r in TORSO]
    torso = []
    for a, b in zip(rings, rings[1:]):
        made = m.loft(a, b)
        for fi in made:
            c = m.centre(fi)
            orient(m, fi, (c[0], 0.0, c[2] - 0.0))
        torso.append(made)
    # torso[g][k]: the quad between ring g and g + 1 on section edge k.

    # Hips: the bottom splits into two six-sided leg sockets and the crotch between them.
    r = rings[0]
    right_hip = m.add_f(r[0:6])
    crotch = m.add_f([r[0], r[5], r[6], r[11]])
    left_hip = m.add_f(r[6:12])
    for fi in (right_hip, crotch, left_hip):
        orient(m, fi, (0, -1, 0))

    # Shoulders: the top cap narrows into the neck.
    top = m.add_f(list(rings[-1]))
    orient(m, top, (0, 1, 0))

    legs(m, right_hip, 1)
    legs(m, left_hip, -1)
    neck_and_head(m, top)
    arm(m, torso[5][RIGHT], 1)
    arm(m, torso[5][LEFT], -1)
    tail(m, torso[0][BACK])
    spines(m, torso)
    return m


def legs(m, hip, side):
    """A digitigrade leg: thigh forward to the knee, shin back to the ankle, a foot on the ground
    and three clawed toes."""
    rl = shape_roles(m, hip, (1, 0, 0), (0, 0, 1))
    x = 0.5 * side
    path = [(x, -1.25, -0.1), (x * 1.06, -1.72, -0.3), (x * 1.1, -2.15, -0.45), (x * 1.12, -2.58, -0.5),
            (x * 1.1, -3.2, -0.05), (x * 1.06, -3.85, 0.35), (x * 1.05, -4.45, 0.2)]
    sizes = [(0.3, 0.3), (0.27, 0.27), (0.23, 0.23), (0.19, 0.19), (0.16, 0.14), (0.13, 0.12), (0.13, 0.14)]
    steps = sweep(m, hip, rl, (1, 0, 0), (0, 0, 1), path, sizes, before=m.centre(hip))
    # foot pad flat on the ground
    m.extrude(hip, [(x * 1.05 + 0.2 * su, -4.9, 0.15 + 0.22 * sv) for su, sv in rl])
    front = min(m.last_sides, key=lambda fi: m.centre(fi)[2])
    c = m.centre(front)
    m.extrude(front, [(p[0], p[1], p[2] - 0.35) for p in m.pts(front)])
    m.extrude_by(front, 0.0, 0.8)
    claws = list(m.last_sides)
    m.poke(front, (c[0], -4.9, c[2] - 0.75))
    for fi in claws:
        n = m.normal(fi)
        if abs(n[0]) > 0.7:  # the two outer toes
            cc = m.centre(fi)
            m.poke(fi, (cc[0] + 0.18 * (1 if n[0] > 0 else -1), -4.88, cc[2] - 0.35))
    # a spur at the back of the ankle, a point on the knee
    back = max(steps[5], key=lambda fi: m.centre(fi)[2])
    m.poke(back, add(m.centre(back), (0.0, 0.1, 0.3)))
    knee = min(steps[3], key=lambda fi: m.centre(fi)[2])
    m.poke(knee, add(m.centre(knee), (0.0, 0.05, -0.2)))


def neck_and_head(m, top):
    m.extrude_by(top, 0.0, 0.5)
    m.extrude(top, [(p[0] * 0.92, 2.1, p[2] * 0.9 - 0.03) for p in m.pts(top)])
    m.extrude(top, [(p[0] * 0.98, 2.35, p[2] * 1.0 - 0.1) for p in m.pts(top)])
    m.extrude(top, [(p[0] * 1.15, 2.6, p[2] * 1.15 - 0.15) for p in m.pts(top)])
    # the head's base: a short block whose front becomes the jaw and whose back the long skull
    m.extrude(top, [(p[0] * 1.05, 2.98, p[2] * 1.1 - 0.2) for p in m.pts(top)])
    block = list(m.last_sides)
    front = min(block, key=lambda fi: m.centre(fi)[2])
    back = max(block, key=lambda fi: m.centre(fi)[2])
    # jaw: forward and slightly down, tapering
    rlf = roles(m, front, (1, 0, 0), (0, 1, 0))
    jaw = sweep(m, front, rlf, (1, 0, 0), (0, 1, 0),
          [(0.0, 2.74, -0.72), (0.0, 2.64, -1.08), (0.0, 2.54, -1.38), (0.0, 2.47, -1.6)],
          [(0.24, 0.24), (0.2, 0.19), (0.15, 0.14), (0.09, 0.09)])
    m.poke(front, (0.0, 2.42, -1.8))
    for made in jaw[1:3]:  # teeth under the jaw
        fi = min(made, key=lambda f: m.normal(f)[1])
        m.poke(fi, add(m.centre(fi), (0.0, -0.14, 0.0)))
    # skull: swept back and up, long and tapering
    rlb = roles(m, back, (1, 0, 0), (0, 1, 0))
    path = [(0.0, 3.02, 0.3), (0.0, 3.2, 0.68), (0.0, 3.38, 1.06), (0.0, 3.53, 1.44), (0.0, 3.64, 1.8),
            (0.0, 3.7, 2.05)]
    sizes = [(0.3, 0.36), (0.28, 0.32), (0.25, 0.27), (0.2, 0.21), (0.14, 0.14), (0.08, 0.08)]
    steps = sweep(m, back, rlb, (1, 0, 0), (0, 1, 0), path, sizes)
    m.poke(back, (0.0, 3.8, 2.3))
    for made in steps[0:3]:  # a ridge along the top of the skull
        fi = max(made, key=lambda f: m.normal(f)[1])
        m.poke(fi, add(m.centre(fi), mul(m.normal(fi), 0.12)))
    # the top of the head between jaw and skull
    m.poke(top, (0.0, 3.2, -0.3))
    return steps


def arm(m, socket, side):
    """A thin arm from the shoulder: upper arm out and down, forearm, a hand with three claws.
    The right arm reaches forward, the left hangs."""
    m.extrude_by(socket, 0.0, 0.5)
    rl = roles(m, socket, (0, 0, 1), (0, 1, 0))
    x = side
    if side > 0:
        path = [(0.95, 1.45, -0.05), (1.25, 0.85, -0.25), (1.4, 0.35, -0.75), (1.45, 0.1, -1.35)]
        tip = [(1.55, -0.05, -2.10), (1.65, 0.1, -1.9), (1.4, 0.05, -1.95)]
    else:
        path = [(-0.95, 1.45, 0.0), (-1.2, 0.7, 0.05), (-1.35, -0.05, -0.1), (-1.42, -0.6, -0.25)]
        tip = [(-1.5, -1.15, -0.6), (-1.64, -1.05, -0.45), (-1.35, -1.1, -0.5)]
    sizes = [(0.13, 0.13), (0.09, 0.09), (0.08, 0.08), (0.1, 0.12)]
    steps = sweep(m, socket, rl, (0, 0, 1), (0, 1, 0), path, sizes, before=m.centre(socket))
    hand = list(m.last_sides)
    elbow = max(steps[1], key=lambda fi: dot(m.normal(fi), (0.3 * x, 0.0, 1.0)))
    m.poke(elbow, add(m.centre(elbow), mul(m.normal(elbow), 0.25)))
    m.poke(socket, tip[0])
    outer = max(hand, key=lambda fi: m.centre(fi)[0] * x)
    inner = min(hand, key=lambda fi: m.centre(fi)[0] * x)
    m.poke(outer, tip[1])
    m.poke(inner, tip[2])


def tail(m, socket):
    """The tail leaves the lower back, falls behind the legs and lies on the ground, flattening
    into a blade at the tip; small spikes run down its top."""
    rl = roles(m, socket, (1, 0, 0), (0, 1, 0))
    path = [(0.02, -0.72, 0.8), (0.04, -1.1, 1.15), (0.06, -1.55, 1.48), (0.08, -2.05, 1.76), (0.1, -2.57, 1.98),
            (0.11, -3.1, 2.15), (0.12, -3.6, 2.28), (0.13, -4.05, 2.4)]
    sizes = [(0.3, 0.3), (0.26, 0.26), (0.22, 0.22), (0.19, 0.19), (0.16, 0.17), (0.13, 0.16), (0.1, 0.15),
             (0.07, 0.14)]
    steps = sweep(m, socket, rl, (1, 0, 0), (0, 1, 0), path, sizes, after=(0.14, -4.45, 2.56))
    blade = {(1, -1): (0.17, -4.55, 2.48), (1, 1): (0.15, -4.29, 2.64), (-1, 1): (0.09, -4.29, 2.64),
             (-1, -1): (0.11, -4.55, 2.48)}
    m.extrude(socket, [blade[r] for r in rl])
    m.poke(socket, (0.14, -4.75, 3.24))
    for made in steps[1:7]:
        fi = max(made, key=lambda f: dot(m.normal(f), norm((0, 0.6, 0.8))))
        m.poke(fi, add(m.centre(fi), mul(m.normal(fi), 0.18)))


def spines(m, torso):
    """A row of spines down the back, leaning back and up, with smaller ones beside them."""
    for g in range(1, 6):
        fi = torso[g][BACK]
        m.extrude_by(fi, 0.0, 0.55)
        m.extrude_by(fi, 0.12, 0.8)
        m.poke(fi, add(m.centre(fi), (0.0, 0.3, 0.55)))
    for g in (2, 3, 4, 5):
        for k in (BACK - 1, BACK + 1):
            fi = torso[g][k]
            m.poke(fi, add(m.centre(fi), mul(norm(add(m.normal(fi), (0, 0.6, 0.3))), 0.3)))
    for k in (BACK - 2, BACK + 2):  # one on each shoulder blade
        fi = torso[5][k]
        m.poke(fi, add(m.centre(fi), mul(norm(add(m.normal(fi), (0, 0.8, 0.4))), 0.35)))


def extra_checks(tris):
    """Facing -z: the jaw reaches forward (-z), the tail's tip lies on the ground behind (+z), and the
    arms and legs stay below the shoulders."""
    from meshkit import check
    pts = [p for t in tris for p in t]
    check(min(p[2] for p in pts if p[1] > 2.2) < -1.5, 'creature: the head does not look towards -z')
    tip = max(pts, key=lambda p: p[2])
    check(tip[1] < -4.0, 'creature: the rearmost point %s is not the tail on the ground' % (tip,))
    check(max(p[1] for p in pts if abs(p[0]) > 0.6) < 2.0, 'creature: arms or legs above the shoulders')


def build():
    m = build_mesh()
    chest = [m.find_v(p) for p in TARGET['first'][0]] + [m.find_v(TARGET['first'][1][2])]
    splits = {frozenset(chest): (chest[0], chest[1])}
    tris = rounded_triangles(m, triangulate(m, splits=splits), 2)
    return order_triangles(tris, TARGET['first'], [TARGET['last']])
