#!/usr/bin/env bash
# The window and the web page measured in one run, beside the same busy loops, each on a virtual X display
# (Xvfb) of its own: hovetra --window (bench/window_pacing.sh: every SDL_RenderPresent) and the page live in
# a Chromium window (bench/web_page.mjs live: every animation frame), started together so that both see
# the same load; each gets its frame intervals' median, p95, p99, maximum and count over 50 ms.
# --headless runs the browser headless instead. Those are each program's own figures: Chromium keeps its
# animation frames going while its pictures wait for the X server, where the window's presents wait
# themselves. What a viewer sees is measured on each display as well (bench/screen_updates.c): the server's
# time of every frame it drew, the same measure for both.
# Usage: bench/side_by_side.sh [--seconds S] [--busy N] [--build DIR] [--web-dir DIR] [--headless]
#   --seconds S   how long both run (default 60; the whole demo is 213)
#   --busy N      busy loops beside them for the run's length (default 8)
# Needs what both scripts need: Xvfb, SDL2's development files, Node.js, Chromium and tests/web's npm packages;
# and Xlib's DAMAGE extension (libxdamage-dev).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
busy=8
build=$root/build
web=$root/build-web
headless=
while [ $# -gt 0 ]; do
  case $1 in
  --seconds) seconds=$2; shift 2 ;;
  --busy) busy=$2; shift 2 ;;
  --build) build=$2; shift 2 ;;
  --web-dir) web=$2; shift 2 ;;
  --headless) headless=1; shift ;;
  *) echo "usage: $0 [--seconds S] [--busy N] [--build DIR] [--web-dir DIR] [--headless]" >&2; exit 2 ;;
  esac
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# Each on an X server of its own, with a window manager where one is installed (a desktop's): sharing one
# would make each wait for the other's picture copies in the server.
free_display() {
  for n in $(seq 160 220); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      echo ":$n"
      return
    fi
  done
  echo "side_by_side: no free X display number" >&2
  exit 2
}
start_display() {
  Xvfb "$1" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb$1.log" 2>&1 &
  pids+=($!)
  sleep 1
  if command -v openbox >/dev/null; then
    DISPLAY=$1 openbox >"$work/openbox$1.log" 2>&1 &
    pids+=($!)
  fi
}
cc -O2 "$root/bench/screen_updates.c" -o "$work/screen_updates" -lXdamage -lX11
# Intervals between the screen updates in a file of server times (ms), from 5 s after the first on.
screen_figures() {
  python3 - "$1" <<'PY'
import sys
times = [int(l) for l in open(sys.argv[1]).read().split()]
times = [t for t in times if t >= times[0] + 5000] if times else []
d = sorted(b - a for a, b in zip(times, times[1:]))
if len(d) < 2:
    sys.exit("fewer than three screen updates")
def pct(p):
    return d[min(len(d) - 1, int(p / 100 * len(d)))]
print(f"screen updates {len(d) + 1}  median {pct(50)} ms  p95 {pct(95)} ms  p99 {pct(99)} ms  "
      f"max {d[-1]} ms  over 50 ms: {sum(x > 50 for x in d)}  (server clock, first 5 s left out)")
PY
}
display=$(free_display) && [ -n "$display" ] || exit 2
start_display "$display"
page_display=$(free_display) && [ -n "$page_display" ] || exit 2
start_display "$page_display"
browser_display=(--display "$page_display")
[ -n "$headless" ] && browser_display=()
echo "side by side: $seconds s beside $busy busy loops (load $(cut -d' ' -f1-3 /proc/loadavg))"
# The page needs a few seconds to its start screen; the loops last until both have ended.
for _ in $(seq "$busy"); do
  timeout "$((seconds + 40))" sh -c 'while :; do :; done' &
  pids+=($!)
done
for d in "$display" "$page_display"; do
  DISPLAY=$d "$work/screen_updates" "$((seconds + 30))" >"$work/screen$d.txt" 2>/dev/null &
  pids+=($!)
done
"$root/bench/window_pacing.sh" --seconds "$seconds" --busy 0 --build "$build" --display "$display" >"$work/window.txt" 2>&1 &
window=$!
node "$root/bench/web_page.mjs" live --dir "$web" --seconds "$seconds" "${browser_display[@]}" >"$work/web.txt" 2>&1 &
page=$!
status=0
wait "$window" || status=$?
wait "$page" || status=$?
echo "-- window (hovetra --window, Xvfb)"
cat "$work/window.txt"
screen_figures "$work/screen$display.txt" || status=$?
echo "-- web page (Chromium${headless:+, headless})"
cat "$work/web.txt"
[ -n "$headless" ] || screen_figures "$work/screen$page_display.txt" || status=$?
exit "$status"
