"""Small polygon-modelling kit: a face list over shared vertices, the operations the models are built
with (loft, extrude, poke, mirror), triangulation, rounding, property checks and a preview renderer."""

import math
import struct
import zlib


# ----------------------------------------------------------------------------------------------
# Vector helpers on plain tuples.

def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return mul(a, 1.0 / n) if n > 0 else (0.0, 0.0, 0.0)


def lerp(a, b, s):
    return add(a, mul(sub(b, a), s))


def centroid(pts):
    n = float(len(pts))
    return (sum(p[0] for p in pts) / n, sum(p[1] for p in pts) / n, sum(p[2] for p in pts) / n)


def polygon_normal(pts):
    """Newell's normal of a polygon (unit length)."""
    nx = ny = nz = 0.0
    for i, p in enumerate(pts):
        q = pts[(i + 1) % len(pts)]
        nx += (p[1] - q[1]) * (p[2] + q[2])
        ny += (p[2] - q[2]) * (p[0] + q[0])
        nz += (p[0] - q[0]) * (p[1] + q[1])
    return norm((nx, ny, nz))


def rotate_about(p, centre, axis, angle):
    """Rodrigues rotation of p about the line through centre along axis."""
    k = norm(axis)
    v = sub(p, centre)
    c, s = math.cos(angle), math.sin(angle)
    r = add(add(mul(v, c), mul(cross(k, v), s)), mul(k, dot(k, v) * (1 - c)))
    return add(centre, r)


# ----------------------------------------------------------------------------------------------
# The mesh.

class Mesh:
    """Vertices and polygon faces (index lists, counter-clockwise seen from outside).

    A mesh may be one half of a mirror-symmetric model: its open edges then lie in the mirror plane,
    and the operations below leave such edges open (no side face on them) so that mirroring closes
    the surface."""

    def __init__(self, plane_axis=None):
        self.v = []
        self.f = []
        self.plane_axis = plane_axis  # 0 = x, 2 = z: vertices with that coordinate 0 lie on the plane

    # basic access ---------------------------------------------------------------------------
    def add_v(self, p):
        self.v.append(tuple(float(c) for c in p))
        return len(self.v) - 1

    def add_f(self, idx):
        assert len(idx) >= 3 and len(set(idx)) == len(idx), idx
        self.f.append(list(idx))
        return len(self.f) - 1

    def live(self):
        return [i for i, f in enumerate(self.f) if f is not None]

    def pts(self, fi):
        return [self.v[i] for i in self.f[fi]]

    def normal(self, fi):
        return polygon_normal(self.pts(fi))

    def centre(self, fi):
        return centroid(self.pts(fi))

    def edge_counts(self):
        counts = {}
        for fi in self.live():
            f = self.f[fi]
            for k in range(len(f)):
                e = tuple(sorted((f[k], f[(k + 1) % len(f)])))
                counts[e] = counts.get(e, 0) + 1
        return counts

    def on_plane(self, vi):
        return self.plane_axis is not None and self.v[vi][self.plane_axis] == 0.0

    def snap(self, p, like_vi):
        """Keeps a point derived from a plane vertex on the plane."""
        if self.on_plane(like_vi):
            p = list(p)
            p[self.plane_axis] = 0.0
            p = tuple(p)
        return p

    # operations -----------------------------------------------------------------------------
    def extrude(self, fi, new_pts):
        """Replaces face fi by a copy at new_pts joined to its old outline by side quads.
        Open (mirror-plane) edges get no side quad; their vertices stay on the plane."""
        face = self.f[fi]
        counts = self.edge_counts()
        new = [self.add_v(self.snap(p, vi)) for p, vi in zip(new_pts, face)]
        n = len(face)
        self.last_sides = []
        for k in range(n):
            a, b = face[k], face[(k + 1) % n]
            if counts[tuple(sorted((a, b)))] == 1:
                continue
            self.last_sides.append(self.add_f([a, b, new[(k + 1) % n], new[k]]))
        self.f[fi] = new
        return fi

    def extrude_by(self, fi, offset=0.0, scale=1.0, move=(0, 0, 0), scale_xyz=None, along=None):
        """Extrusion by a distance along the face normal (or along a given direction), scaled about
        the face centre and moved."""
        pts = self.pts(fi)
        c = self.centre(fi)
        d = norm(along) if along is not None else self.normal(fi)
        out = []
        for p in pts:
            r = sub(p, c)
            if scale_xyz is not None:
                r = (r[0] * scale_xyz[0], r[1] * scale_xyz[1], r[2] * scale_xyz[2])
            else:
                r = mul(r, scale)
            out.append(add(add(add(c, r), mul(d, offset)), move))
        return self.extrude(fi, out)

    def poke(self, fi, apex):
        """Replaces face fi by a fan of triangles to a new apex vertex (open edges get none)."""
        face = self.f[fi]
        counts = self.edge_counts()
        if any(counts[tuple(sorted((face[k], face[(k + 1) % len(face)])))] == 1 for k in range(len(face))):
            apex = list(apex)
            apex[self.plane_axis] = 0.0
        t = self.add_v(apex)
        self.f[fi] = None
        made = []
        n = len(face)
        for k in range(n):
            a, b = face[k], face[(k + 1) % n]
            if counts[tuple(sorted((a, b)))] == 1:
                continue
            made.append(self.add_f([a, b, t]))
        return t, made

    def spike(self, fi, height, base_scale=None):
        """A pyramid spike out of face fi: optionally an inset base, then a poke."""
        if base_scale is not None:
            self.extrude_by(fi, 0.0, base_scale)
        c = self.centre(fi)
        return self.poke(fi, add(c, mul(self.normal(fi), height)))

    def loft(self, ring_a, ring_b, closed=True):
        """Quads between two rings of equal length (vertex index lists in the same turning sense)."""
        made = []
        n = len(ring_a)
        last = n if closed else n - 1
        for k in range(last):
            a0, a1 = ring_a[k], ring_a[(k + 1) % n]
            b0, b1 = ring_b[k], ring_b[(k + 1) % n]
            made.append(self.add_f([a0, a1, b1, b0]))
        return made

    def mirrored(self):
        """The whole model: this half plus its mirror image, welded on the plane."""
        ax = self.plane_axis
        m = Mesh(None)
        m.v = list(self.v)
        twin = {}
        for i, p in enumerate(self.v):
            if p[ax] == 0.0:
                twin[i] = i
            else:
                q = list(p)
                q[ax] = -q[ax]
                twin[i] = m.add_v(q)
        for fi in self.live():
            f = self.f[fi]
            m.f.append(list(f))
            m.f.append([twin[i] for i in reversed(f)])
        return m

    def find_v(self, p, tol=1e-9):
        for i, q in enumerate(self.v):
            if abs(p[0] - q[0]) <= tol and abs(p[1] - q[1]) <= tol and abs(p[2] - q[2]) <= tol:
                return i
        raise KeyError(p)

    def find_face(self, corner_pts):
        want = {self.find_v(p) for p in corner_pts}
        for fi in self.live():
            if set(self.f[fi]) == want:
                return fi
        raise KeyError(corner_pts)


# ----------------------------------------------------------------------------------------------
# Placing rings: a face keeps its vertex order through extrusions, so each vertex's side of the
# face centre, taken once, says where it goes in every later ring.

def roles(m, fi, u, v):
    """Each vertex's side of the face centre along two directions: -1, 0 (on the plane) or +1."""
    c = m.centre(fi)
    out = []
    for vi in m.f[fi]:
        p = m.v[vi]
        su = 0 if m.on_plane(vi) and abs(u[0]) > 0.9 else (1 if dot(sub(p, c), u) > 0 else -1)
        sv = 1 if dot(sub(p, c), v) > 0 else -1
        out.append((su, sv))
    return out


def shape_roles(m, fi, u, v):
    """Each vertex's offset from the face centre along u and v, scaled to -1..1: the outline's shape,
    which rings placed with it keep."""
    c = m.centre(fi)
    offs = [(dot(sub(m.v[vi], c), u), dot(sub(m.v[vi], c), v)) for vi in m.f[fi]]
    su = max(abs(a) for a, b in offs)
    sv = max(abs(b) for a, b in offs)
    return [(a / su, b / sv) for a, b in offs]


def ring(centre, u, v, half_u, half_v, rl):
    return [add(centre, add(mul(u, su * half_u), mul(v, sv * half_v))) for su, sv in rl]



def sweep(m, fi, rl, u, v, path, sizes, before=None, after=None):
    """Extrudes face fi through rings centred on path points with half sizes (along u, along v); the
    ring directions follow the path, kept perpendicular to it and turning smoothly from u and v (the
    directions the roles rl were taken with). Returns the side faces made at each step."""
    made = []
    vprev = norm(v)
    for k, (c, (hu, hv)) in enumerate(zip(path, sizes)):
        prv = path[k - 1] if k > 0 else (before if before is not None else m.centre(fi))
        nxt = path[k + 1] if k + 1 < len(path) else (after if after is not None else add(c, sub(c, prv)))
        d = norm(sub(nxt, prv))
        uu = norm(sub(u, mul(d, dot(d, u))))
        vv = sub(vprev, mul(d, dot(d, vprev)))
        vv = norm(sub(vv, mul(uu, dot(uu, vv))))
        vprev = vv
        m.extrude(fi, ring(c, uu, vv, hu, hv, rl))
        made.append(list(m.last_sides))
    return made


# ----------------------------------------------------------------------------------------------
# Triangulation and rounding.

def sym_key(p, axis):
    """A key that a point and its mirror image share."""
    if axis is None:
        return p
    q = list(p)
    q[axis] = abs(q[axis])
    return tuple(q)


def triangulate(mesh, axis=None, splits=None):
    """Triangles (vertex index triples) of every face. Quads split along the shorter diagonal, ties
    by the mirror-invariant key so that mirror-image faces split alike; larger polygons fan from
    their smallest-key vertex. splits maps a face's vertex set to the diagonal to use."""
    tris = []
    for fi in mesh.live():
        f = mesh.f[fi]
        if len(f) == 3:
            tris.append(tuple(f))
            continue
        if len(f) == 4 and splits and frozenset(f) in splits:
            a, c = splits[frozenset(f)]
            k = f.index(a)
            g = f[k:] + f[:k]
            assert g[2] == c
            tris.append((g[0], g[1], g[2]))
            tris.append((g[0], g[2], g[3]))
            continue
        if len(f) == 4:
            p = [mesh.v[i] for i in f]
            d02 = length(sub(p[0], p[2]))
            d13 = length(sub(p[1], p[3]))
            if abs(d02 - d13) > 1e-6:
                start = 0 if d02 < d13 else 1
            else:
                best = min(range(4), key=lambda k: sym_key(p[k], axis))
                start = best % 2
            g = f[start:] + f[:start]
            tris.append((g[0], g[1], g[2]))
            tris.append((g[0], g[2], g[3]))
            continue
        tris.extend(ear_clip(mesh, f))
    return tris


def ear_clip(mesh, f):
    """Triangles of a planar polygon, convex or not, by clipping ears."""
    n = polygon_normal([mesh.v[i] for i in f])
    u = norm(cross(n, (1.0, 0.0, 0.0)) if abs(n[0]) < 0.9 else cross(n, (0.0, 1.0, 0.0)))
    w = cross(n, u)
    p2 = {i: (dot(mesh.v[i], u), dot(mesh.v[i], w)) for i in f}

    def turn(a, b, c):
        return (p2[b][0] - p2[a][0]) * (p2[c][1] - p2[a][1]) - (p2[b][1] - p2[a][1]) * (p2[c][0] - p2[a][0])

    def inside(q, a, b, c):
        return turn(a, b, q) >= 0 and turn(b, c, q) >= 0 and turn(c, a, q) >= 0

    ring = list(f)
    out = []
    while len(ring) > 3:
        for k in range(len(ring)):
            a, b, c = ring[k - 1], ring[k], ring[(k + 1) % len(ring)]
            if turn(a, b, c) <= 1e-12:
                continue
            if any(inside(q, a, b, c) for q in ring if q not in (a, b, c)):
                continue
            out.append((a, b, c))
            ring.pop(k)
            break
        else:
            raise ValueError('polygon cannot be clipped: %s' % f)
    out.append(tuple(ring))
    return out


def mirror_triangles(tris, axis):
    out = list(tris)
    for t in tris:
        out.append(tuple(tuple(-c + 0.0 if a == axis else c for a, c in enumerate(p)) for p in reversed(t)))
    return out


def round_half_away(x, decimals):
    s = 10 ** decimals
    r = math.floor(abs(x) * s + 0.5) / s
    return r if x >= 0 else -r


def rounded_triangles(mesh, tris, decimals):
    out = []
    for t in tris:
        out.append(tuple(tuple(round_half_away(c, decimals) + 0.0 for c in mesh.v[i]) for i in t))
    return out


def order_triangles(tris, first, last):
    """Moves the quoted triangles (given as vertex triples in their quoted order) to the front and
    the end; each must be present as a triangle of the model."""
    rest = list(tris)
    head = []
    for q in first:
        k = next(i for i, t in enumerate(rest) if sorted(t) == sorted(q))
        rest.pop(k)
        head.append(tuple(q))
    tail = []
    for q in last:
        k = next(i for i, t in enumerate(rest) if sorted(t) == sorted(q))
        rest.pop(k)
        tail.append(tuple(q))
    return head + rest + tail


# ----------------------------------------------------------------------------------------------
# Property checks on the final triangle list (rounded coordinates).

def area2(t):
    return length(cross(sub(t[1], t[0]), sub(t[2], t[0])))


def is_degenerate(t):
    return t[0] == t[1] or t[1] == t[2] or t[0] == t[2]


def distinct_vertices(tris):
    return {p for t in tris for p in t}


def components(tris):
    parent = {}

    def root(p):
        while parent[p] != p:
            parent[p] = parent[parent[p]]
            p = parent[p]
        return p

    for t in tris:
        for p in t:
            parent.setdefault(p, p)
        for p in t[1:]:
            a, b = root(t[0]), root(p)
            if a != b:
                parent[a] = b
    groups = {}
    for i, t in enumerate(tris):
        groups.setdefault(root(t[0]), []).append(i)
    return sorted(groups.values())


def edge_use(tris):
    counts = {}
    for t in tris:
        if is_degenerate(t):
            continue
        for k in range(3):
            e = tuple(sorted((t[k], t[(k + 1) % 3])))
            counts[e] = counts.get(e, 0) + 1
    return counts


def mirror_point(p, axis):
    q = list(p)
    q[axis] = -q[axis] + 0.0
    return tuple(q)


def is_mirror_symmetric(tris, axis):
    have = {}
    for t in tris:
        key = tuple(sorted(t))
        have[key] = have.get(key, 0) + 1
    for key, n in have.items():
        m = tuple(sorted(mirror_point(p, axis) for p in key))
        if have.get(m, 0) != n:
            return False
    return True


class CheckFailed(Exception):
    pass


def check(cond, what):
    if not cond:
        raise CheckFailed(what)


def check_common(name, tris, target):
    """Checks the properties every model states: count, ranges, quoted triangles, distinct
    vertices, parts, closedness, symmetry, zero-area triangles."""
    check(len(tris) == target['n'], '%s: %d triangles, want %d' % (name, len(tris), target['n']))
    for ax, (lo, hi) in enumerate(target['ranges']):
        vals = [p[ax] for t in tris for p in t]
        check(min(vals) == lo and max(vals) == hi,
              '%s: axis %d range %g..%g, want %g..%g' % (name, ax, min(vals), max(vals), lo, hi))
    for k, q in enumerate(target['first']):
        check(tris[k] == tuple(q), '%s: triangle %d is %s' % (name, k + 1, tris[k]))
    check(tris[-1] == tuple(target['last']), '%s: last triangle is %s' % (name, tris[-1]))
    nv = len(distinct_vertices(tris))
    check(nv == target['vertices'], '%s: %d distinct vertices, want %d' % (name, nv, target['vertices']))
    parts = components(tris)
    check(len(parts) == target['parts'], '%s: %d connected parts, want %d' % (name, len(parts), target['parts']))
    if 'last_part' in target:
        want = list(range(len(tris) - target['last_part'], len(tris)))
        check(want in parts, '%s: the last %d triangles are not a part of their own' % (name, target['last_part']))
    if target.get('closed'):
        bad = [e for e, n in edge_use(tris).items() if n != 2]
        check(not bad, '%s: %d edges not shared by exactly two triangles, e.g. %s' % (name, len(bad), bad[:3]))
    if target.get('mirror') is not None:
        check(is_mirror_symmetric(tris, target['mirror']), '%s: not its own mirror image' % name)
    degenerate = [t for t in tris if is_degenerate(t)]
    check(len(degenerate) == target.get('degenerate', 0),
          '%s: %d triangles with a repeated vertex, want %d' % (name, len(degenerate), target.get('degenerate', 0)))
    flat = [t for t in tris if not is_degenerate(t) and area2(t) < 1e-9]
    check(not flat, '%s: %d zero-area triangles with distinct vertices, e.g. %s' % (name, len(flat), flat[:2]))


# ----------------------------------------------------------------------------------------------
# C++ output.

def fmt(c, decimals):
    s = '%.*f' % (decimals, c)
    if float(s) == 0.0:
        s = '%.*f' % (decimals, 0.0)
    return s + 'f'


def builder_source(function, summary, tris, decimals):
    lines = ['// %s' % summary,
             '// Written by tools/models/generate.py; edit the generator, not this file.',
             '#include "render3d/render3d.h"',
             '',
             'namespace hovetra {',
             '',
             'namespace {',
             '',
             '// Three corners (x, y, z) per triangle. A table rather than a call per triangle: the builder',
             '// stays a few instructions that a browser compiles at once, where a thousand calls took long.',
             'const float CORNERS[%d][9] = {' % len(tris)]
    for t in tris:
        lines.append('    {%s},' % ', '.join(fmt(c, decimals) for p in t for c in p))
    lines += ['};',
              '',
              '} // namespace',
              '',
              'void %s() {' % function,
              '    TriangleCount = 1;',
              '    for (const float *c : CORNERS) add_triangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);',
              '}', '', '} // namespace hovetra', '']
    return '\n'.join(lines)


# ----------------------------------------------------------------------------------------------
# Preview: flat-shaded orthographic views written as a PNG, for looking at a model while shaping it.

def write_png(path, width, height, rgb_rows):
    raw = b''.join(b'\x00' + bytes(row) for row in rgb_rows)

    def chunk(tag, data):
        c = struct.pack('>I', len(data)) + tag + data
        return c + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as out:
        out.write(png)


def view_matrix(yaw, pitch):
    cy, sy = math.cos(yaw), math.sin(yaw)
    cp, sp = math.cos(pitch), math.sin(pitch)

    def f(p):
        x, y, z = p
        x, z = cy * x + sy * z, -sy * x + cy * z  # turn about y
        y, z = cp * y - sp * z, sp * y + cp * z   # tilt about x
        return (x, y, z)
    return f


def render_views(path, tris, views, size=300, highlight=()):
    """views: list of (yaw, pitch) in degrees; the viewer looks along -z after the turn.
    Triangles whose index is in highlight are drawn in another colour."""
    allp = [p for t in tris for p in t]
    c = centroid(allp)
    radius = max(length(sub(p, c)) for p in allp) * 1.05
    scale = size / (2 * radius)
    width = size * len(views)
    img = [[40, 40, 60] * width for _ in range(size)]
    hl = set(highlight)
    light = norm((0.4, 0.6, 1.0))
    for vi, (yaw, pitch) in enumerate(views):
        f = view_matrix(math.radians(yaw), math.radians(pitch))
        zbuf = [[-1e30] * size for _ in range(size)]
        for ti, t in enumerate(tris):
            q = [f(sub(p, c)) for p in t]
            n = norm(cross(sub(q[1], q[0]), sub(q[2], q[0])))
            shade = 0.25 + 0.75 * abs(dot(n, light))
            col = (255, 200, 80) if ti in hl else (120, 200, 230)
            col = [int(k * shade) for k in col]
            s = [((p[0] * scale) + size / 2, size / 2 - p[1] * scale, p[2]) for p in q]
            x0 = max(0, int(min(p[0] for p in s)))
            x1 = min(size - 1, int(max(p[0] for p in s)) + 1)
            y0 = max(0, int(min(p[1] for p in s)))
            y1 = min(size - 1, int(max(p[1] for p in s)) + 1)
            (ax, ay, az), (bx, by, bz), (cx, cy, cz) = s
            den = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy)
            if abs(den) < 1e-12:
                continue
            for y in range(y0, y1 + 1):
                for x in range(x0, x1 + 1):
                    px, py = x + 0.5, y + 0.5
                    w0 = ((by - cy) * (px - cx) + (cx - bx) * (py - cy)) / den
                    w1 = ((cy - ay) * (px - cx) + (ax - cx) * (py - cy)) / den
                    w2 = 1 - w0 - w1
                    if w0 < 0 or w1 < 0 or w2 < 0:
                        continue
                    z = w0 * az + w1 * bz + w2 * cz
                    if z > zbuf[y][x]:
                        zbuf[y][x] = z
                        k = 3 * (vi * size + x)
                        img[y][k:k + 3] = col
    write_png(path, width, size, img)
