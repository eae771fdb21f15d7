#!/usr/bin/env bash
# hovetra --window on a virtual X display: the "FPS=" title, a 1280x800 window whose screenshot shows at
# least 8 colours, Escape ending it with exit code 0; the message box when the music is missing; and, with
# no display at all, one line and exit 1; F11 and Alt+Enter full screen and back, with and without a window
# manager (openbox); Escape and SIGTERM at a frame period of 1000 s.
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
wm_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Sets window to the demo's window once it has the frame-rate title (the start-up title shows until the
# first frame), polling every 0.2 s up to $1 times while the demo runs; false when none came.
find_demo_window() {
  window=
  for _ in $(seq "$1"); do
    window=$(xdotool search --name '^FPS=[0-9]{4}$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    kill -0 "$demo_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# Waits up to $1 times 0.2 s for the demo to end; then sets rc to its exit status, clears demo_pid and
# is true. False (rc empty) when it still runs.
wait_demo_exit() {
  rc=
  for _ in $(seq "$1"); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      rc=$?
      demo_pid=
      return 0
    fi
    sleep 0.2
  done
  return 1
}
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

if ! find_demo_window 150; then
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
wait_demo_exit 50
if [ "$rc" = 0 ]; then
  ok "Escape ends it with exit code 0"
else
  fail "after Escape: ${rc:-still running}"
fi

# Full screen and back, by F11 and by Alt+Enter, on the bare server and under a window manager: the window
# covers the screen with the picture the largest whole multiple centred in it (at 1920x1080 the doubled
# picture at 320,140: nothing lit outside it), and the second press brings back the 1280x800 window.
# Prints the lit pixels' bounding box of a screenshot as "x0 y0 x1 y1" (x1, y1 exclusive), or "none".
lit_box() {
  ffmpeg -hide_banner -loglevel error -i "$1" -f rawvideo -pix_fmt rgb24 - | python3 -c '
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = sys.stdin.buffer.read()
rows = [y for y in range(h) if data[y * w * 3:(y + 1) * w * 3].strip(b"\0")]
if not rows:
    print("none")
    sys.exit()
cols = [x for x in range(w) if any(data[(y * w + x) * 3:(y * w + x) * 3 + 3] != b"\0\0\0" for y in rows[::4])]
print(min(cols), rows[0], max(cols) + 1, rows[-1] + 1)' "$2" "$3"
}
window_place() { # "X Y WIDTH HEIGHT" of the demo's own window, on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
full_screen_round_trip() { # $1: label, $2..: the key to press
  local label=$1 key=$2 place box
  xdotool key --window "$window" "$key"
  for _ in $(seq 25); do
    sleep 0.2
    place=$(window_place "$window")
    [ "$place" = "0 0 1920 1080" ] && break
  done
  sleep 0.5 # a few frames at the new size
  ffmpeg -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1920x1080 -i "$display+0,0" \
    -frames:v 1 "$build/window-full-screen-$label.png"
  box=$(lit_box "$build/window-full-screen-$label.png" 1920 1080)
  read -r bx0 by0 bx1 by1 <<<"$box"
  if [ "$place" = "0 0 1920 1080" ] && [ "$box" != none ] && [ "$bx0" -ge 320 ] && [ "$by0" -ge 140 ] &&
    [ "$bx1" -le 1600 ] && [ "$by1" -le 940 ] && [ $((bx1 - bx0)) -ge 320 ] && [ $((by1 - by0)) -ge 200 ]; then
    ok "$label: full screen, the picture lit within the centred 1280x800 ($box)"
  else
    fail "$label: window at $place, lit $box, not within 320 140 1600 940 (build/window-full-screen-$label.png)"
  fi
  xdotool key --window "$window" "$key"
  for _ in $(seq 25); do
    sleep 0.2
    place=$(window_place "$window")
    [ "${place#* * }" = "1280 800" ] && break
  done
  sleep 0.5
  read -r px py _ _ <<<"$place"
  ffmpeg -hide_banner -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1920x1080 -i "$display+0,0" \
    -frames:v 1 "$build/window-back-$label.png"
  box=$(lit_box "$build/window-back-$label.png" 1920 1080)
  read -r bx0 by0 bx1 by1 <<<"$box"
  # A window manager's frame may be lit around the window; the picture itself is checked inside it.
  if [ "${place#* * }" = "1280 800" ] && [ "$box" != none ] && { [ -n "$wm" ] || {
    [ "$bx0" -ge "$px" ] && [ "$by0" -ge "$py" ] && [ "$bx1" -le $((px + 1280)) ] && [ "$by1" -le $((py + 800)) ]
  }; }; then
    ok "$label: the second press brings back the 1280x800 window at $px,$py"
  else
    fail "$label: after the second press the window is at $place, lit $box (build/window-back-$label.png)"
  fi
}
for wm in "" openbox; do
  if [ -n "$wm" ]; then
    if ! command -v openbox >/dev/null; then
      echo "SKIPPED: full screen under a window manager: openbox is not installed (scripts/install-deps.sh desktop)"
      continue
    fi
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 1
  fi
  (cd "$build" && SDL_AUDIODRIVER=dummy exec "$demo" --window) >"$work/demo-fs.log" 2>&1 &
  demo_pid=$!
  if ! find_demo_window 150; then
    fail "full screen ${wm:-without a window manager}: no window ($(head -c 300 "$work/demo-fs.log"))"
  else
    full_screen_round_trip "F11${wm:+-$wm}" F11
    full_screen_round_trip "Alt+Enter${wm:+-$wm}" alt+Return
    xdotool key --window "$window" Escape
  fi
  if ! wait_demo_exit 50; then
    kill "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
    demo_pid=
  fi
  if [ -n "$wm" ]; then
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
  fi
done

# A frame period of 1000 s holds up neither Escape nor SIGTERM: each ends the demo with 0 within 2 s.
for ending in Escape SIGTERM; do
  (cd "$build" && SDL_AUDIODRIVER=dummy HOVETRA_FPS=0.001 exec "$demo" --window) >"$work/demo-slow.log" 2>&1 &
  demo_pid=$!
  if ! find_demo_window 150; then
    fail "HOVETRA_FPS=0.001: no window ($(head -c 300 "$work/demo-slow.log"))"
  else
    sleep 1
    if [ "$ending" = Escape ]; then xdotool key --window "$window" Escape; else kill -TERM "$demo_pid"; fi
    wait_demo_exit 10
    if [ "$rc" = 0 ]; then
      ok "HOVETRA_FPS=0.001: $ending ends it within 2 s with exit code 0"
    else
      fail "HOVETRA_FPS=0.001: after $ending: ${rc:-still running after 2 s}"
    fi
  fi
  if [ -n "$demo_pid" ]; then
    kill -KILL "$demo_pid" 2>/dev/null
    wait "$demo_pid" 2>/dev/null
    demo_pid=
  fi
done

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
  if find_demo_window 50; then
    ok "after the box: frames go on ($(xdotool getwindowname "$window"))"
    xdotool key --window "$window" Escape
  else
    fail "after the box: no FPS=NNNN title"
  fi
else
  fail "without the music: no message box ($(head -c 300 "$work/no-music.log"))"
fi
if ! wait_demo_exit 50; then
  fail "without the music: still running after Escape"
else
  [ "$rc" -eq 0 ] && ok "without the music: Escape ends it with exit code 0" || fail "without the music: exit $rc"
fi
finish
