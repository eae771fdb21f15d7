#!/usr/bin/env bash
# Frame intervals of hovetra --window on a virtual X display (Xvfb), optionally beside busy loops: the time
# of every SDL_RenderPresent return is logged by a preloaded shim (bench/present_times.c), and the
# intervals' median, 95th and 99th percentiles, maximum and count over 50 ms are printed with the load.
# Usage: bench/window_pacing.sh [--seconds S] [--busy N] [--build DIR] [--keep LOG] [--display :N]
#   --seconds S   how long the demo runs (default 30; the whole demo is 213)
#   --busy N      N busy loops beside it for the run's length (default 0)
#   --settle S    intervals in the first S seconds after the first frame are left out (default 5): the
#                 start-up, which builds tables while the start-up title shows, is not frame pacing
#   --display :N  show the window on this running X server instead of an Xvfb of its own
# Extra environment (HOVETRA_FPS, SDL_RENDER_DRIVER, ...) passes through to the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
seconds=30
busy=0
keep=
settle=5
display=
while [ $# -gt 0 ]; do
  case $1 in
  --seconds) seconds=$2; shift 2 ;;
  --busy) busy=$2; shift 2 ;;
  --build) build=$(cd "$2" && pwd); shift 2 ;;
  --keep) keep=$2; shift 2 ;;
  --settle) settle=$2; shift 2 ;;
  --display) display=$2; shift 2 ;;
  *) echo "usage: $0 [--seconds S] [--busy N] [--build DIR] [--keep LOG] [--display :N]" >&2; exit 2 ;;
  esac
done
for tool in Xvfb cc sdl2-config python3; do
  command -v "$tool" >/dev/null || { echo "window_pacing: $tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck disable=SC2046
cc -O2 -shared -fPIC $(sdl2-config --cflags) "$root/bench/present_times.c" -o "$work/present_times.so" -ldl
if [ -z "$display" ]; then
  for n in $(seq 160 220); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      display=:$n
      break
    fi
  done
  [ -n "$display" ] || { echo "window_pacing: no free X display number" >&2; exit 2; }
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  sleep 1
fi
for _ in $(seq "$busy"); do
  timeout "$((seconds + 5))" sh -c 'while :; do :; done' &
  pids+=($!)
done
log=$work/present.log
(cd "$build" && DISPLAY=$display SDL_AUDIODRIVER=dummy PRESENT_LOG=$log LD_PRELOAD=$work/present_times.so \
  timeout "$seconds" ./hovetra --window) >"$work/demo.log" 2>&1 || true
load=$(cut -d' ' -f1-3 /proc/loadavg)
[ -n "$keep" ] && cp "$log" "$keep"
python3 - "$log" "$load" "$busy" "$seconds" "$settle" <<'PY'
import sys
path, load, busy, seconds, settle = sys.argv[1:]
lines = open(path).read().split("\n")
info = [l[2:] for l in lines if l.startswith("#")]
times = [int(l) for l in lines if l and not l.startswith("#")]
times = [t for t in times if times and t >= times[0] + float(settle) * 1e9]
d = sorted((b - a) / 1e6 for a, b in zip(times, times[1:]))
if len(d) < 2:
    sys.exit("window_pacing: fewer than three frames were shown")
def pct(p):
    return d[min(len(d) - 1, int(p / 100 * len(d)))]
print(f"{' '.join(info)}; {seconds} s beside {busy} busy loops, first {settle} s left out, load {load}")
print(f"frames {len(d) + 1}  median {pct(50):.1f} ms  p95 {pct(95):.1f} ms  p99 {pct(99):.1f} ms  "
      f"max {d[-1]:.1f} ms  over 50 ms: {sum(x > 50 for x in d)}")
PY
