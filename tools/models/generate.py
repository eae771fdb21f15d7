#!/usr/bin/env python3
"""Builds the four mesh models, checks every property the demo relies on, and writes their builders
(render3d/models_*.cpp: fixed tables of triangles). Nothing is written unless all four pass.

    python3 tools/models/generate.py              check and write
    python3 tools/models/generate.py --check      check only
    python3 tools/models/generate.py --verify     check, and fail if the files differ from what would be written
    python3 tools/models/generate.py --preview D  also write flat-shaded views to D/<model>.png
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import computer  # noqa: E402
import creature  # noqa: E402
import head  # noqa: E402
import meshkit  # noqa: E402
import spiked  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))

MODELS = [
    ('head', head, 'build_head_model', 'Head model: a low-polygon animal head facing +x, open jaw, two pointed ears.'),
    ('computer', computer, 'build_computer_model',
     'Computer model: a monitor with a deep back on a foot, and a keyboard in front.'),
    ('creature', creature, 'build_creature_model',
     'Creature model: an upright two-legged creature facing -z, with back spines and a long tail.'),
    ('spiked', spiked, 'build_spiked_model',
     'Spiked model: a spiky body with a curved tail, two pods on short arms and spiked fins.'),
]

# Views for --preview: (turn about y, tilt) in degrees.
VIEWS = [(0, 0), (90, 0), (180, 0), (-90, 0), (35, 25), (0, 89)]


def decimals_ok(tris, decimals):
    s = 10 ** decimals
    return all(abs(c * s - round(c * s)) < 1e-6 for t in tris for p in t for c in p)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--check', action='store_true', help='check the models, write nothing')
    parser.add_argument('--verify', action='store_true',
                        help='check the models and compare the builders on disk with what would be written')
    parser.add_argument('--preview', metavar='DIR', help='write a PNG of views of each model into DIR')
    args = parser.parse_args()

    built = []
    failed = False
    for name, module, function, summary in MODELS:
        tris = module.build()
        target = module.TARGET
        try:
            meshkit.check_common(name, tris, target)
            meshkit.check(decimals_ok(tris, target['decimals']),
                          '%s: a coordinate has more than %d decimals' % (name, target['decimals']))
            module.extra_checks(tris)
        except meshkit.CheckFailed as err:
            print('FAILED %s' % err)
            failed = True
            continue
        print('ok %-9s %5d triangles, %4d vertices, %d part(s)%s%s' % (
            name, len(tris), target['vertices'], target['parts'], ', closed' if target.get('closed') else '',
            ', mirror %s' % 'xyz'[target['mirror']] if target.get('mirror') is not None else ''))
        built.append((name, function, summary, tris, target['decimals']))
        if args.preview:
            os.makedirs(args.preview, exist_ok=True)
            meshkit.render_views(os.path.join(args.preview, name + '.png'), tris, VIEWS, size=240)
    if failed:
        return 1
    stale = 0
    for name, function, summary, tris, decimals in built:
        path = os.path.join(ROOT, 'render3d', 'models_%s.cpp' % name)
        text = meshkit.builder_source(function, summary, tris, decimals)
        if args.verify:
            with open(path) as f:
                same = f.read() == text
            print('%s %s' % ('same' if same else 'DIFFERS', os.path.relpath(path, ROOT)))
            stale += not same
        elif not args.check:
            with open(path, 'w') as f:
                f.write(text)
            print('wrote %s' % os.path.relpath(path, ROOT))
    return 1 if stale else 0


if __name__ == '__main__':
    sys.exit(main())
