#!/usr/bin/python3
"""A telnet viewer in pure Python whose screen is pyte's: it watches a showing of hovetra --serve for a
few seconds as an 80x50 terminal, then compares the screen with hovetra-render's cells at the time the
server logged for its last frame.

usage: pyte_viewer.py PORT SERVER_LOG RENDER_BIN SOURCE_DIR MUSIC [SECONDS] [--resize]
With --resize the viewer's window is 100x60 and becomes 60x30 halfway, so that the picture is first
centred, then cropped. Prints the share of equal cells and exits 1 below 95 % (85 % resized: the
cropped middle holds the moving part of the picture, where the live frame times differ most from the
renderer's; a picture laid out one cell off scores about 70 %).
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time

import pyte
from pyte import graphics

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
FPS = os.environ.get("SERVE_FPS", "60")
QUERY, REPLY = b"\x1b[5n", b"\x1b[0n"
COLUMNS, ROWS = 80, 50  # the picture
RESIZE = "--resize" in sys.argv
WINDOW = [100, 60] if RESIZE else [COLUMNS, ROWS]  # the viewer's terminal
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]

# pyte names the bright colours as the plain ones (with bold); the names here keep them apart.
for code in range(8):
    graphics.FG_AIXTERM[90 + code] = "bright" + ANSI_NAMES[code]
    graphics.BG_AIXTERM[100 + code] = "bright" + ANSI_NAMES[code]


def send_window_size(sock):
    sock.sendall(bytes([IAC, SB, 31, 0, WINDOW[0], 0, WINDOW[1], IAC, SE]))


def layout(size, picture):
    """Where the picture sits in a terminal of this size: (first picture cell, terminal origin, extent)."""
    if size >= picture:
        return 0, (size - picture) // 2, picture
    return (picture - size) // 2, 0, size


class Viewer:
    """Splits telnet commands from the data, answers the server's requests like a terminal client."""

    def __init__(self, sock):
        self.sock, self.state, self.sub = sock, "data", bytearray()

    def feed(self, data):
        out = bytearray()
        for b in data:
            if self.state == "data":
                if b == IAC:
                    self.state = "iac"
                else:
                    out.append(b)
            elif self.state == "iac":
                self.state = {DO: "do", WILL: "will", DONT: "other", WONT: "other", SB: "sb"}.get(b, "data")
                if b == IAC:
                    out.append(b)
                self.sub = bytearray()
            elif self.state in ("do", "will", "other"):
                if self.state == "do":
                    self.sock.sendall(bytes([IAC, WILL, b]))
                    if b == 31:
                        send_window_size(self.sock)
                elif self.state == "will":
                    self.sock.sendall(bytes([IAC, DO, b]))
                self.state = "data"
            elif self.state == "sb":
                if b == IAC:
                    self.state = "sbiac"
                else:
                    self.sub.append(b)
            elif self.state == "sbiac":
                self.state = "data" if b == SE else "sb"
                if b == SE and bytes(self.sub) == bytes([24, 1]):
                    self.sock.sendall(bytes([IAC, SB, 24, 0]) + b"xterm" + bytes([IAC, SE]))
        return bytes(out)


def cp850_table(source_dir):
    text = open(os.path.join(source_dir, "platform/posix/terminal_encoder.cpp"), encoding="utf-8").read()
    block = text[text.index("Cp850ToUnicode[256] = {"):]
    block = block[: block.index("};")]
    codes = [int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]{4})", block)]
    assert len(codes) == 256, len(codes)
    return [chr(c) for c in codes]


def colour_name(console_colour):
    ansi = (console_colour & 1) << 2 | (console_colour & 2) | (console_colour & 4) >> 2
    return ("bright" if console_colour & 8 else "") + ANSI_NAMES[ansi]


def equal_share(screen, cells, glyphs):
    chars, attrs = cells[:4000], cells[4000:]
    first_x, origin_x, width = layout(screen.columns, COLUMNS)
    first_y, origin_y, height = layout(screen.lines, ROWS)
    equal = 0
    for y in range(height):
        line = screen.buffer[origin_y + y]
        for x in range(width):
            i = first_x + x + COLUMNS * (first_y + y)
            attr = attrs[2 * i] | attrs[2 * i + 1] << 8
            want, fg, bg = glyphs[chars[i]], colour_name(attr & 15), colour_name(attr >> 4 & 15)
            got = line[origin_x + x]
            if got.data != want:
                continue
            if want in (" ", "\u00a0"):  # only the background shows
                equal += got.bg == bg
            elif want == "\u2588":  # only the foreground shows
                equal += got.fg == fg
            else:
                equal += got.fg == fg and got.bg == bg
    return equal / (width * height)


def main():
    port, log, render, source_dir, music = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
    seconds = float(sys.argv[6]) if len(sys.argv) > 6 and sys.argv[6] != "--resize" else 3.0
    screen = pyte.Screen(WINDOW[0], WINDOW[1])
    stream = pyte.ByteStream(screen)
    sock = socket.create_connection(("127.0.0.1", int(port)), timeout=30)
    local = "%s:%d" % sock.getsockname()
    viewer = Viewer(sock)
    first_frame, answering, pending = None, True, b""
    deadline = time.time() + 40  # a showing starts within 10 s
    while time.time() < deadline:
        data = sock.recv(65536)
        if not data:
            sys.exit("pyte viewer: the server closed the connection early")
        data = pending + viewer.feed(data)
        # Only whole frames go to the screen: each ends with the status query.
        end = data.rfind(QUERY)
        if end < 0:
            pending = data
            continue
        pending = data[end + len(QUERY):]
        stream.feed(data[: end + len(QUERY)])
        if first_frame is None:
            first_frame = time.time()
        if time.time() - first_frame >= seconds:
            break  # this frame stays on the screen: its query is not answered
        if RESIZE and WINDOW[0] == 100 and time.time() - first_frame >= seconds / 2:
            WINDOW[:] = [60, 30]
            screen.resize(lines=30, columns=60)
            send_window_size(sock)
        sock.sendall(REPLY * data.count(QUERY))
    else:
        sys.exit("pyte viewer: no frames came")
    sock.sendall(b"q")
    sock.settimeout(5)
    try:
        while sock.recv(65536):
            pass
    except socket.timeout:
        pass
    sock.close()
    shown = None
    for _ in range(50):  # the server writes the line as it closes
        lines = [l for l in open(log, encoding="utf-8") if "disconnect " + local + " " in l]
        if lines:
            shown = float(re.search(r"last frame at ([0-9.]+) s", lines[-1]).group(1))
            break
        time.sleep(0.1)
    if shown is None:
        sys.exit("pyte viewer: the server logged no departure for " + local)

    # The renderer's frames fall at k / fps: rates are chosen that put one on the logged time (to the
    # millisecond the clocks share), so that the frames before it, which the afterglow carries into it,
    # fall close to the showing's too. A loaded machine makes the showing's rate uneven and lower than
    # asked, so a few rates up to the asked one are tried; the best of the nearest frames counts.
    glyphs = cp850_table(source_dir)
    best, best_name = 0.0, ""
    for rate in sorted({float(FPS), 0.75 * float(FPS), 0.5 * float(FPS)}, reverse=True):
        frames = max(1, round(shown * rate))
        fps = frames / shown if shown > 0 else rate
        with tempfile.TemporaryDirectory() as dump:
            subprocess.run([render, "--music", music, "--fps", "%.6f" % fps, "--from",
                            "%.4f" % max(0.0, shown - 0.05), "--to", "%.4f" % (shown + 0.05), "--dump", dump],
                           check=True, stdout=subprocess.DEVNULL)
            for name in sorted(os.listdir(dump)):
                if name.endswith(".cells"):
                    share = equal_share(screen, open(os.path.join(dump, name), "rb").read(), glyphs)
                    if share > best:
                        best, best_name = share, "%s at %.2f fps" % (name, fps)
    print("pyte viewer%s: the showing's frame at %.3f s equals %s in %.1f %% of the %dx%d cells shown"
          % (" resized" if RESIZE else "", shown, best_name, 100 * best, min(WINDOW[0], COLUMNS),
             min(WINDOW[1], ROWS)))
    sys.exit(0 if best >= (0.85 if RESIZE else 0.95) else 1)


if __name__ == "__main__":
    main()
