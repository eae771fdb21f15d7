"""Head model: a low-polygon animal head looking towards +x, with a long open jaw and two large
pointed ears at the back. The z < 0 half is given as points; laid flat by their directions from a
centre inside the head, they are joined by a triangulation (shortest edges first, keeping the edges
that must be there), and the half is mirrored in z = 0. The open outline at the back and bottom is
the neck. The ears are pyramids whose side quads keep their collapsed halves, and the bridge of the
nose keeps two collapsed triangles on each side: those are the model's zero-area triangles."""

import math

from meshkit import mirror_triangles

TARGET = {
    'n': 142,
    'ranges': [(-1.461, 1.287), (-2.024, 1.079), (-2.284, 2.284)],
    'first': [((0.886, -0.303, -0.688), (-0.735, -0.573, -0.922), (0.064, 0.435, -0.807)),
              ((0.064, 0.435, -0.807), (0.458, 0.726, -0.978), (0.886, -0.303, -0.688))],
    'last': ((1.12, -0.305, 0.03), (1.182, -0.058, 0.16), (1.051, -0.26, 0.03)),
    'vertices': 70,
    'parts': 1,
    'mirror': 2,
    'degenerate': 12,
    'decimals': 3,
}

EAR_TIP = (-1.413, 1.034, -2.284)
BRIDGE = (0.862, 0.316, -0.056)

# The outline in the plane z = 0, in order from the throat forward under
# the jaw, up the front, back over the top and down the back of the skull.
OUTLINE = {
    'TH': (-0.5, -0.95), 'JU': (0.1, -1.72), 'CH': (0.62, -2.024), 'LJ': (0.72, -1.25), 'MO': (0.74, -0.52),
    'LP': (1.16, -0.36), 'NT': (1.287, -0.12), 'NR': (1.08, 0.16), 'BC': (0.84, 0.45), 'FH': (0.55, 0.84),
    'CR': (-0.3, 1.079), 'SK': (-0.75, 1.0), 'BT': (-1.1, 0.86), 'HB': (-1.461, 0.1),
}
OUTLINE_ORDER = ['TH', 'JU', 'CH', 'LJ', 'MO', 'LP', 'NT', 'NR', 'BC', 'FH', 'CR', 'SK', 'BT', 'HB']

# The neck opening's side, from the back of the skull round to the throat.
NECK = ['H1', 'H2', 'H3']

POINTS = {
    'H1': (-1.36, -0.38, -0.5), 'H2': (-1.1, -0.74, -0.58), 'H3': (-0.8, -0.93, -0.4),
    'a': (0.886, -0.303, -0.688), 'b': (-0.735, -0.573, -0.922), 'c': (0.064, 0.435, -0.807),
    'd': (0.458, 0.726, -0.978), 'e': (1.12, -0.305, -0.03), 'f': (1.182, -0.058, -0.16),
    'g': (1.051, -0.26, -0.03), 'P': BRIDGE,
    'E1': (-0.42, 0.86, -0.72), 'E2': (-1.0, 0.72, -0.72), 'E3': (-1.12, 0.28, -0.88), 'E4': (-0.52, 0.36, -0.95),
    'U1': (0.05, 0.92, -0.52), 'B1': (-1.2, 0.55, -0.55), 'B2': (-1.0, -0.2, -0.92),
    'S': (0.56, 0.12, -0.42), 'N1': (0.98, 0.22, -0.18), 'M1': (0.94, -0.38, -0.4), 'J1': (0.7, -0.8, -0.5),
    'J2': (0.58, -1.6, -0.3), 'J3': (0.25, -1.1, -0.72), 'J4': (-0.15, -1.3, -0.5), 'K': (0.1, -0.6, -0.9),
    'Q': (-0.3, 0.25, -0.95),
}

EAR_BASE = ['E1', 'E2', 'E3', 'E4']
# Edges the surface must have: the two quoted cheek triangles and the nose's side triangle.
REQUIRED = [('a', 'b'), ('b', 'c'), ('c', 'a'), ('c', 'd'), ('d', 'a'), ('e', 'f'), ('f', 'g'), ('g', 'e')]
# Collapsed triangles on the bridge of the nose (each side).
BRIDGE_COLLAPSED = ['N1', 'NR']


# Layout centre: every point is placed in the plane by its direction from here (an azimuthal view
# from -z), so that the side wall and the face in front of it do not overlap.
LAYOUT_CENTRE = (-0.05, -0.35, 0.0)


def layout(p):
    dx, dy, dz = p[0] - LAYOUT_CENTRE[0], p[1] - LAYOUT_CENTRE[1], -p[2]
    r = math.hypot(dx, dy)
    theta = math.atan2(r, dz)
    return (theta * dx / r, theta * dy / r)


def point3(name):
    if name in OUTLINE:
        x, y = OUTLINE[name]
        return (x, y, 0.0)
    return POINTS[name]


def crosses(p, q, r, s):
    """Proper crossing of segments pq and rs in the plane (shared end points do not count)."""
    if len({p, q, r, s}) < 4:
        return False

    def turn(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    d1, d2 = turn(p, q, r), turn(p, q, s)
    d3, d4 = turn(r, s, p), turn(r, s, q)
    return ((d1 > 0) != (d2 > 0)) and ((d3 > 0) != (d4 > 0)) and d1 * d2 != 0 and d3 * d4 != 0


def inside_polygon(pt, poly):
    x, y = pt
    inside = False
    for i in range(len(poly)):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % len(poly)]
        if (y0 > y) != (y1 > y):
            xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            if xc > x:
                inside = not inside
    return inside


def side_triangulation():
    """Triangles (name triples) covering the laid-out half inside its outline, around the ear's base."""
    names = OUTLINE_ORDER + NECK + [n for n in POINTS if n not in NECK and n != 'T']
    p2 = {n: layout(point3(n)) for n in names}
    border = OUTLINE_ORDER + list(reversed(NECK))
    border_poly = [p2[n] for n in border]
    ear_poly = [p2[n] for n in EAR_BASE]
    edges = set()
    fixed = [(border[i], border[(i + 1) % len(border)]) for i in range(len(border))]
    fixed += [(EAR_BASE[i], EAR_BASE[(i + 1) % 4]) for i in range(4)]
    fixed += REQUIRED
    for a, b in fixed:
        edges.add(frozenset((a, b)))
    cands = []
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            e = frozenset((a, b))
            if e in edges:
                continue
            mid = ((p2[a][0] + p2[b][0]) / 2, (p2[a][1] + p2[b][1]) / 2)
            if not inside_polygon(mid, border_poly) or inside_polygon(mid, ear_poly):
                continue
            d = (p2[a][0] - p2[b][0]) ** 2 + (p2[a][1] - p2[b][1]) ** 2
            cands.append((d, a, b))
    cands.sort()
    for d, a, b in cands:
        if any(crosses(p2[a], p2[b], p2[u], p2[v]) for u, v in (tuple(e) for e in edges)):
            continue
        edges.add(frozenset((a, b)))
    adj = {n: set() for n in names}
    for e in edges:
        u, v = tuple(e)
        adj[u].add(v)
        adj[v].add(u)
    tris = []
    for i, a in enumerate(names):
        for j in range(i + 1, len(names)):
            b = names[j]
            if b not in adj[a]:
                continue
            for k in range(j + 1, len(names)):
                c = names[k]
                if c not in adj[a] or c not in adj[b]:
                    continue
                cen = tuple((p2[a][t] + p2[b][t] + p2[c][t]) / 3 for t in range(2))
                if not inside_polygon(cen, border_poly) or inside_polygon(cen, ear_poly):
                    continue
                tri = [p2[a], p2[b], p2[c]]
                if any(inside_triangle(p2[n], tri) for n in names if n not in (a, b, c)):
                    continue
                tris.append((a, b, c))
    return tris


def inside_triangle(p, tri):
    def turn(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    d1, d2, d3 = turn(tri[0], tri[1], p), turn(tri[1], tri[2], p), turn(tri[2], tri[0], p)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def half_triangles():
    tris = [tuple(point3(n) for n in t) for t in side_triangulation()]
    base = [point3(n) for n in EAR_BASE]
    proper, collapsed = [], []
    for i in range(4):
        q0, q1 = base[i], base[(i + 1) % 4]
        proper.append((q0, q1, EAR_TIP))
        collapsed.append((q1, EAR_TIP, EAR_TIP))
    for n in BRIDGE_COLLAPSED:
        collapsed.append((BRIDGE, BRIDGE, point3(n)))
    return tris + proper, collapsed


def extra_checks(tris):
    """Where the collapsed triangles lie: four at each ear tip, two on each side of the bridge."""
    from meshkit import check, is_degenerate
    collapsed = [t for t in tris if is_degenerate(t)]
    for sign in (-1, 1):
        tip = (EAR_TIP[0], EAR_TIP[1], sign * -EAR_TIP[2])
        bridge = (BRIDGE[0], BRIDGE[1], sign * -BRIDGE[2])
        at_tip = [t for t in collapsed if tip in t]
        at_bridge = [t for t in collapsed if bridge in t]
        check(len(at_tip) == 4, 'head: %d collapsed triangles at the ear tip %s' % (len(at_tip), tip))
        check(len(at_bridge) == 2, 'head: %d collapsed triangles at the bridge %s' % (len(at_bridge), bridge))
        near = all(sum((p[k] - bridge[k]) ** 2 for k in range(3)) < 0.09 for t in at_bridge for p in t)
        check(near, 'head: a collapsed triangle of the bridge reaches away from it')


def build():
    proper, collapsed = half_triangles()
    tris = mirror_triangles(proper + collapsed, 2)
    first = [tuple(t) for t in TARGET['first']]
    last = tuple(TARGET['last'])
    rest = [t for t in tris if sorted(t) not in (sorted(first[0]), sorted(first[1]), sorted(last))]
    return first + rest + [last]
