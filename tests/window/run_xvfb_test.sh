#!/usr/bin/env bash
# hovetra --window on a virtual X display: the "FPS=" title, a 1280x800 window whose screenshot shows at
# least 8 colours, Escape ending it with exit code 0; the message box when the music is missing; and, with
# no display at all, one line and exit 1.
# Usage: tests/window/run_xvfb_test.sh [BUILD_DIR]; the screenshot stays as BUILD_DIR/window-xvfb.png.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
demo=$build/hovetra
shot=$build/window-xvfb.png
passed=0
failed=0
ok() {
  echo "passed: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAILED: $*"
  failed=$((failed + 1))
}
finish() {
  echo "window tests: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}
skip() {
  echo "SKIPPED: the window on Xvfb: $*"
  finish
}

[ -x "$demo" ] || {
  fail "$demo is not built"
  finish
}

# No display: a clear line and exit code 1, never a crash.
err=$(cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$demo" --window 2>&1 </dev/null)
rc=$?
if [ "$rc" -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [[ "$err" == "hovetra: cannot open a window"* ]]; then
  ok "without a display: exit 1 and one line"
else
  fail "without a display: exit $rc, said: $err"
fi

command -v Xvfb >/dev/null || skip "Xvfb is not installed (scripts/install-deps.sh desktop)"
command -v xdotool >/dev/null || skip "xdotool is not installed (scripts/install-deps.sh desktop)"
command -v xwininfo >/dev/null || skip "xwininfo is not installed (scripts/install-deps.sh desktop)"
command -v ffmpeg >/dev/null || skip "ffmpeg is not installed, it takes the screenshot"
[ -f "$build/Morv-Quintaleb.ogg" ] || skip "no soundtrack in $build: the message box would wait for a click"

# A display number nobody uses.
display=
for n in $(seq 90 150); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
    display=:$n
    break
  fi
done
[ -n "$display" ] || skip "no free X display number"
work=$(mktemp -d)
# -noreset: a server that resets when its last client leaves refuses the next demo meanwhile.
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb=$!
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
for _ in $(seq 50); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.2
done
xdotool getdisplaygeometry >/dev/null 2>&1 || skip "Xvfb did not start: $(head -c 300 "$work/xvfb.log")"

(cd "$build" && SDL_AUDIODRIVER=dummy exec "$demo" --window) >"$work/demo.log" 2>&1 &
demo_pid=$!

# The window with the frame-rate title (the start-up title shows until the first frame).
window=
for _ in $(seq 150); do
  window=$(xdotool search --name '^FPS=[0-9]{4}$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$window" ]; then
  fail "no window titled FPS=NNNN within 30 s ($(head -c 300 "$work/demo.log"))"
  finish
fi
ok "window titled $(xdotool getwindowname "$window")"

geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry" # WIDTH, HEIGHT, X, Y
if [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 800 ]; then
  ok "window 1280x800 (the picture doubled)"
else
  fail "window ${WIDTH}x${HEIGHT}, not 1280x800"
fi

# A few seconds in, the first window's scene is on screen; its colours change with the music, so up to
# eight screenshots a second apart are taken, and the one with the most colours is kept.
colours=0
for attempt in $(seq 8); do
  sleep 1
  ffmpeg -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" \
    -i "$display+$X,$Y" -frames:v 1 "$work/shot.png"
  count=$(ffmpeg -hide_banner -loglevel error -i "$work/shot.png" -f rawvideo -pix_fmt rgb24 - |
    od -An -v -tx1 -w3 | sort -u | wc -l)
  if [ "$count" -gt "$colours" ]; then
    colours=$count
    cp "$work/shot.png" "$shot"
  fi
  [ "$colours" -ge 12 ] && break
done
if [ "$colours" -ge 8 ]; then
  ok "screenshot $shot shows $colours colours"
else
  fail "screenshots show at most $colours colours (the best is $shot)"
fi

xdotool key --window "$window" Escape
rc=
for _ in $(seq 50); do
  if ! kill -0 "$demo_pid" 2>/dev/null; then
    wait "$demo_pid"
    rc=$?
    break
  fi
  sleep 0.2
done
if [ "$rc" = 0 ]; then
  ok "Escape ends it with exit code 0"
  demo_pid=
else
  fail "after Escape: ${rc:-still running}"
fi

# Without the music: a real message box over the window; once it is closed the demo goes on silent.
# (--music: from the working folder only, not the soundtrack beside the binary)
mkdir "$work/no-music"
(cd "$work/no-music" && SDL_AUDIODRIVER=dummy exec "$demo" --window --music Morv-Quintaleb.ogg) >"$work/no-music.log" 2>&1 &
demo_pid=$!
box=
for _ in $(seq 150); do
  box=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Incorrect fmod.DLL".*/\1/p' | head -n 1)
  [ -n "$box" ] && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.2
done
if [ -n "$box" ]; then
  ok "without the music: a message box titled Incorrect fmod.DLL"
  xdotool key --window "$box" Return
  window=
  for _ in $(seq 50); do
    window=$(xdotool search --name '^FPS=[0-9]{4}$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.2
  done
  if [ -n "$window" ]; then
    ok "after the box: frames go on ($(xdotool getwindowname "$window"))"
    xdotool key --window "$window" Escape
  else
    fail "after the box: no FPS=NNNN title"
  fi
else
  fail "without the music: no message box ($(head -c 300 "$work/no-music.log"))"
fi
for _ in $(seq 50); do
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$demo_pid" 2>/dev/null; then
  fail "without the music: still running after Escape"
else
  wait "$demo_pid"
  rc=$?
  demo_pid=
  [ "$rc" -eq 0 ] && ok "without the music: Escape ends it with exit code 0" || fail "without the music: exit $rc"
fi
finish
