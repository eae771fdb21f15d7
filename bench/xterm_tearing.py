#!/usr/bin/python3
"""Counts screenshots of xterm that show parts of two frames at once, for the demo and for a replay.

xterm draws what it reads as it reads it, so a screenshot taken while a frame is arriving shows its
top rows new and the rest old. This script runs xterm 80x50 on its own virtual X display with the
demo (or a replay of recorded frames) in it, has xterm log every byte it reads, takes screenshots at
random moments, rebuilds every frame's cells from the log, and matches each screenshot cell by cell
against the frames: one frame alone, two consecutive frames, or neither.

  bench/xterm_tearing.py demo   --out DIR [--fps N] [--shots 32]   the demo, HOVETRA_FPS=N if given
  bench/xterm_tearing.py replay --out DIR --log DIR0/xterm.log      a demo run's frames, 60 a second
Run from the repository root after building build/hovetra. The replay takes the status queries out
and writes one frame per 1/60 s (--fps), the pacing to compare the demo with. Needs Debian's xvfb,
xterm, xfonts-base, x11-apps (xwd), x11-utils and python3-numpy (scripts/packages.d/tearing.txt).
The count depends on the machine's load, so compare runs taken one after the other.
"""
import argparse
import os
import random
import re
import signal
import subprocess
import sys
import time

import numpy as np

COLUMNS, ROWS = 80, 50
CELL_W, CELL_H = 6, 13  # the "fixed" font
DEFAULT_FG, DEFAULT_BG = "#00ff7f", "#7f00ff"  # colours no palette entry uses
PALETTE = [  # ANSI order: black, red, green, yellow, blue, magenta, cyan, white, then the bright ones
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]
FRAME_END = b"\x1b[?2026l"
STATUS_QUERY = b"\x1b[5n"


def rgb_of(text):
    return int(text[1:], 16)


COLOUR_INDEX = {rgb_of(c): k for k, c in enumerate(PALETTE)}
COLOUR_INDEX[rgb_of(DEFAULT_FG)] = 16
COLOUR_INDEX[rgb_of(DEFAULT_BG)] = 17


# ---- X display, xterm and screenshots ----

def free_display():
    n = 73
    while os.path.exists("/tmp/.X%d-lock" % n):
        n += 1
    return ":%d" % n


def start_display(display):
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "640x700x24", "-nolisten", "tcp", "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return server
        time.sleep(0.05)
    server.kill()
    sys.exit("Xvfb did not start on " + display)


def start_xterm(display, log, command, env_extra=None):
    args = ["xterm", "-display", display, "-u8", "-fn", "fixed", "-b", "0", "-w", "0", "+sb", "-geometry", "80x50+0+0",
            "-fg", DEFAULT_FG, "-bg", DEFAULT_BG, "-xrm", "XTerm*cursorBlink: false"]
    for k, c in enumerate(PALETTE):
        args += ["-xrm", "XTerm*color%d: %s" % (k, c)]
    if log:
        args += ["-l", "-lf", log]
    args += ["-e"] + command
    env = dict(os.environ, DISPLAY=display)
    env.update(env_extra or {})
    return subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def screenshot(display, path):
    with open(path, "wb") as out:
        subprocess.run(["xwd", "-display", display, "-root", "-silent"], stdout=out, check=True)


def read_xwd(path):
    """The screenshot as an (height, width) array of 0xRRGGBB values."""
    data = open(path, "rb").read()
    h = np.frombuffer(data[:100], dtype=">u4")
    header_size, width, height = int(h[0]), int(h[4]), int(h[5])
    byte_order, bits, line = int(h[7]), int(h[11]), int(h[12])
    ncolors = int(h[19])
    if bits != 32:
        sys.exit("%s: %d bits per pixel, not 32" % (path, bits))
    start = header_size + ncolors * 12
    pixels = np.frombuffer(data[start:start + line * height], dtype="<u4" if byte_order == 0 else ">u4")
    return (pixels.reshape(height, line // 4)[:, :width] & 0xFFFFFF).astype(np.int64)


def uptime():
    return subprocess.run(["uptime"], capture_output=True, text=True).stdout.strip()


# ---- frames rebuilt from the bytes xterm read ----

TOKEN = re.compile(rb"\x1b\[(\??)([0-9;]*)([@-~])|\x1b\][^\x07]*\x07|\x1b.|([^\x00-\x1f\x1b]+)|([\x00-\x1f])",
                   re.S)


def cell_key(cp, fg, bg):
    return cp << 10 | (fg + 2) << 5 | (bg + 2)


def frames_of(stream):
    """Cells (cell keys, 50 x 80) after every frame end in the stream, and each frame's byte end."""
    keys = [cell_key(32, -1, -1)] * (COLUMNS * ROWS)
    x = y = 0
    fg = bg = -1
    frames, ends = [], []
    for m in TOKEN.finditer(stream):
        if m.group(3) is not None:
            private, params, final = m.group(1), m.group(2), m.group(3)
            nums = [int(p) if p else 0 for p in params.split(b";")] if params else []
            if private:
                if final == b"l" and nums == [2026]:
                    frames.append(np.array(keys, dtype=np.int64).reshape(ROWS, COLUMNS))
                    ends.append(m.end())
                continue
            n = nums[0] if nums and nums[0] else 1
            if final == b"H":
                y = n - 1
                x = (nums[1] if len(nums) > 1 and nums[1] else 1) - 1
            elif final == b"m":
                for p in nums or [0]:
                    if p == 0:
                        fg = bg = -1
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 39:
                        fg = -1
                    elif p == 49:
                        bg = -1
            elif final == b"J" and nums == [2]:
                keys = [cell_key(32, fg, bg)] * (COLUMNS * ROWS)
            elif final in (b"A", b"B", b"C", b"D", b"G", b"d"):
                x, y = {b"A": (x, y - n), b"B": (x, y + n), b"C": (x + n, y), b"D": (x - n, y),
                        b"G": (n - 1, y), b"d": (x, n - 1)}[final]
            x, y = min(max(x, 0), COLUMNS - 1), min(max(y, 0), ROWS - 1)
        elif m.group(4) is not None:
            k = cell_key(0, fg, bg)
            for ch in m.group(4).decode("utf-8", "replace"):
                keys[y * COLUMNS + x] = k | ord(ch) << 10
                if x < COLUMNS - 1:
                    x += 1
        elif m.group(5) is not None:
            c = m.group(5)
            if c == b"\r":
                x = 0
            elif c == b"\n":
                y = min(y + 1, ROWS - 1)
    return frames, ends


# ---- glyph shapes, from a screenshot of every glyph the frames use ----

def calibration_command(glyph_file):
    return [sys.executable, os.path.abspath(__file__), "show-glyphs", glyph_file]


def show_glyphs(glyph_file):
    """Runs inside xterm: every glyph white on black, row by row, then waits."""
    glyphs = open(glyph_file, encoding="utf-8").read()
    out = ["\x1b[?25l\x1b[0m\x1b[40m\x1b[2J\x1b[97;40m"]
    for k, ch in enumerate(glyphs):
        out.append("\x1b[%d;%dH%s" % (k // COLUMNS + 1, k % COLUMNS + 1, ch))
    sys.stdout.write("".join(out))
    sys.stdout.flush()
    time.sleep(3600)


def glyph_masks(display, out_dir, code_points):
    """Pixel masks (13 x 6 booleans, True where the glyph is drawn) of the given code points."""
    code_points = sorted(code_points)
    if len(code_points) > COLUMNS * ROWS:
        sys.exit("too many glyphs to calibrate")
    glyph_file = os.path.join(out_dir, "glyphs.txt")
    with open(glyph_file, "w", encoding="utf-8") as f:
        f.write("".join(chr(c) for c in code_points))
    term = start_xterm(display, None, calibration_command(glyph_file))
    time.sleep(2.0)
    shot = os.path.join(out_dir, "glyphs.xwd")
    screenshot(display, shot)
    term.terminate()
    term.wait()
    image = read_xwd(shot)
    masks = {}
    for k, cp in enumerate(code_points):
        r, c = k // COLUMNS, k % COLUMNS
        block = image[r * CELL_H:(r + 1) * CELL_H, c * CELL_W:(c + 1) * CELL_W]
        if not np.all((block == 0xFFFFFF) | (block == 0)):
            sys.exit("glyph U+%04X drawn in other colours than white on black" % cp)
        masks[cp] = block == 0xFFFFFF
    return masks


# ---- matching ----

def cell_blocks(image):
    """The picture area as (50, 80, 13*6) colour indices; -1 for a colour of no palette entry."""
    area = image[:ROWS * CELL_H, :COLUMNS * CELL_W]
    index = np.full(area.shape, -1, dtype=np.int8)
    for value in np.unique(area):
        index[area == value] = COLOUR_INDEX.get(int(value), -1)
    return index.reshape(ROWS, CELL_H, COLUMNS, CELL_W).transpose(0, 2, 1, 3).reshape(ROWS, COLUMNS, -1)


def classify(frames, masks, shots):
    """For each screenshot: (kind, frame k, cells matching no frame, detail), the kind one of 'one' (frame
    k alone), 'two' (frames k and k+1), 'neither' (k the closest pair) or 'after' (the stream's end)."""
    stack = np.stack(frames)
    unique, inverse = np.unique(stack, return_inverse=True)
    ids = {}
    unique_ids = np.empty(len(unique), dtype=np.int64)
    for n, key in enumerate(unique):
        key = int(key)
        cp, fg, bg = key >> 10, ((key >> 5) & 31) - 2, (key & 31) - 2
        fg, bg = (16 if fg < 0 else fg), (17 if bg < 0 else bg)
        block = np.where(masks[cp], fg, bg).astype(np.int8).ravel().tobytes()
        unique_ids[n] = ids.setdefault(block, len(ids))
    frame_ids = unique_ids[inverse.reshape(stack.shape)]
    results = []
    for shot in shots:
        blocks = cell_blocks(read_xwd(shot))
        seen = np.array([[ids.get(blocks[r, c].tobytes(), -1) for c in range(COLUMNS)] for r in range(ROWS)])
        same = frame_ids == seen  # frames x rows x columns
        whole = same.reshape(len(frames), -1).all(axis=1)
        if whole[-1]:  # the stream had ended: a still screen proves nothing
            results.append(("after", len(frames) - 1, 0, int(whole.sum())))
            continue
        if whole.any():
            results.append(("one", int(np.argmax(whole)), 0, int(whole.sum())))
            continue
        pair = (same[:-1] | same[1:]).reshape(len(frames) - 1, -1)
        covered = pair.sum(axis=1)
        k = int(np.argmax(covered))
        off = COLUMNS * ROWS - int(covered[k])
        # rows shown from the later frame (and not from the earlier one) tell where the tear ran
        newer = [r for r in range(ROWS) if same[k + 1, r].all() and not same[k, r].all()]
        results.append(("two" if off == 0 else "neither", k, off, newer))
    return results


# ---- runs ----

def take_shots(display, out_dir, count, start_after, gap):
    time.sleep(start_after)
    shots = []
    for n in range(count):
        path = os.path.join(out_dir, "shot-%02d.xwd" % n)
        screenshot(display, path)
        shots.append(path)
        time.sleep(random.uniform(gap * 0.6, gap * 1.4))
    return shots


def split_frames(stream):
    """The stream cut after every frame end, status queries taken out."""
    _, ends = frames_of(stream)
    chunks, start = [], 0
    for end in ends:
        chunks.append(stream[start:end].replace(STATUS_QUERY, b""))
        start = end
    return chunks


def replay(chunk_file, fps):
    """Runs inside xterm: writes the recorded frames one per period, then waits."""
    data = open(chunk_file, "rb").read()
    chunks = data.split(b"\0FRAME\0")
    period = 1.0 / fps
    fd = sys.stdout.fileno()
    t0 = time.monotonic()
    for n, chunk in enumerate(chunks):
        due = t0 + n * period
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        view = memoryview(chunk)
        while view:
            view = view[os.write(fd, view):]
    time.sleep(3600)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "show-glyphs":
        return show_glyphs(sys.argv[2])
    if len(sys.argv) > 1 and sys.argv[1] == "play":
        return replay(sys.argv[2], float(sys.argv[3]))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("mode", choices=["demo", "replay"])
    ap.add_argument("--out", required=True)
    ap.add_argument("--fps", help="demo: HOVETRA_FPS; replay: frames per second (60)")
    ap.add_argument("--log", help="replay: the byte log of a demo run")
    ap.add_argument("--shots", type=int, default=32)
    ap.add_argument("--warmup", type=float, default=5.0, help="seconds before the first screenshot")
    ap.add_argument("--gap", type=float, default=0.8, help="mean seconds between screenshots")
    ap.add_argument("--display", help="X display to start (default: the first free from :73)")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    log = os.path.abspath(os.path.join(args.out, "xterm.log"))
    if os.path.exists(log):
        os.remove(log)
    random.seed(os.getpid())
    args.display = args.display or free_display()
    server = start_display(args.display)
    try:
        before = uptime()
        if args.mode == "demo":
            env = {"HOVETRA_FPS": args.fps} if args.fps is not None else {}
            term = start_xterm(args.display, log, ["sh", "-c", "cd build && exec ./hovetra"], env)
        else:
            if not args.log:
                sys.exit("replay needs --log")
            chunks = split_frames(open(args.log, "rb").read())
            chunk_file = os.path.join(args.out, "frames.bin")
            with open(chunk_file, "wb") as f:
                f.write(b"\0FRAME\0".join(chunks))
            term = start_xterm(args.display, log, [sys.executable, os.path.abspath(__file__), "play",
                                                    chunk_file, args.fps or "60"])
        shots = take_shots(args.display, args.out, args.shots, args.warmup, args.gap)
        after = uptime()
        term.send_signal(signal.SIGTERM)
        term.wait()
        stream = open(log, "rb").read()
        frames, _ = frames_of(stream)
        code_points = {int(k) >> 10 for k in np.unique(np.stack(frames))}
        masks = glyph_masks(args.display, args.out, code_points)
        results = classify(frames, masks, shots)
    finally:
        server.terminate()
        server.wait()
    counts = {"one": 0, "two": 0, "neither": 0, "after": 0}
    for shot, (kind, k, off, newer) in zip(shots, results):
        counts[kind] += 1
        if kind == "after":
            detail = ": the last frame, after the stream ended; not counted"
        elif kind == "one":
            detail = " (%d frames show the same)" % newer if newer > 1 else ""
        else:
            detail = " cells off %d, rows from frame %d: %s" % (off, k + 1, compact(newer))
        print("%s: %s frame %d%s" % (os.path.basename(shot), kind, k, detail))
    print("frames %d, bytes %d (%.0f per frame)" % (len(frames), len(stream), len(stream) / max(len(frames), 1)))
    print("load before: %s\nload after:  %s" % (before, after))
    print("%s: %d screenshots, %d one frame, %d two frames, %d neither" % (
        args.mode, len(shots) - counts["after"], counts["one"], counts["two"], counts["neither"]))


def compact(rows):
    if not rows:
        return "none"
    spans, start = [], rows[0]
    for a, b in zip(rows, rows[1:] + [None]):
        if b != a + 1:
            spans.append("%d" % start if start == a else "%d-%d" % (start, a))
            start = b
    return ",".join(spans)


if __name__ == "__main__":
    main()
