#!/usr/bin/env bash
# The Windows build under Wine: the unit tests cross-built for Windows, the waveOut device, and
# hovetra.exe itself in an 80x50 tmux pane (frames, FPS title, Escape, a missing soundtrack).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export LC_ALL=C.UTF-8

skip() {
  echo "SKIPPED: $*"
}

# Installs the cross compiler and Wine, and builds hovetra.exe with its soundtrack.
./build-windows.sh
if ! command -v wine >/dev/null; then
  skip "Windows tests under Wine: wine is not installed"
  exit 0
fi

# A private Wine prefix in the build tree, console only: no display, so no windows and no dialogs
# (a message box returns at once), and no browser or .NET runtime offered at its creation.
work=$root/build-win/wine
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$work"
stop_wine() { wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "creating the Wine prefix $WINEPREFIX"
fi
timeout 180 wine wineboot --init >"$work/wineboot.log" 2>&1 || {
  echo "FAILED: Wine does not start (see $work/wineboot.log)"
  exit 1
}

# The test programs list their tests at build time, through Wine.
cmake --build build-win -j "$(nproc)"

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# Unit tests, one program per subsystem.
for exe in build-win/tests/test_*.exe; do
  name=$(basename "$exe" .exe)
  log=$work/$name.log
  status=0
  timeout 300 wine "$exe" >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] && ! grep -q '^\[' "$log"; then
    # Not a line from the program's tests, at most Wine's own complaint (a lost connection to its
    # wineserver): Wine did not run it. Once more, said so.
    echo "note: $name printed no test line under Wine (exit status $status: $(head -c 200 "$log")); run once more"
    status=0
    timeout 300 wine "$exe" >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -eq 0 ]; then
    echo "passed under Wine: $name ($(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$log"))"
    skipped=$(grep -o '^\[  SKIPPED \] [0-9]* tests\?' "$log" | grep -o '[0-9].*' || true)
    [ -z "$skipped" ] || skip "$name: $skipped skipped under Wine (see $log)"
  else
    fail "$name under Wine, exit status $status (see $log)"
    tail -n 30 "$log"
  fi
done

# The waveOut device tests again, on an ALSA null device: Wine then offers a waveOut device that takes
# the sound without a sound card.
if [ -x build-win/tests/test_win32.exe ]; then
  mkdir -p "$work/alsa-home"
  printf 'pcm.!default {\n  type null\n}\n' >"$work/alsa-home/.asoundrc"
  log=$work/test_win32-alsa-null.log
  if HOME=$work/alsa-home timeout 120 wine build-win/tests/test_win32.exe --gtest_filter='WaveOut*' >"$log" 2>&1; then
    if grep -q '^\[  SKIPPED \] [0-9]' "$log"; then
      skip "waveOut device tests: Wine found no device on ALSA's null output (see $log)"
    else
      echo "passed under Wine: test_win32 on a waveOut device"
    fi
  else
    fail "test_win32 on a waveOut device (see $log)"
    tail -n 30 "$log"
  fi
fi

# hovetra.exe in an 80x50 pane. It is started from cmd, as from a Windows console: Wine 8's text
# console reads the terminal only once a program has read the console, which cmd's prompt does.
if ! command -v tmux >/dev/null; then
  skip "hovetra.exe in a console under Wine: tmux is not installed"
  exit "$failed"
fi
socket=hovetra-wine-$$
pane() { tmux -L "$socket" "$@"; }
stop_all() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  stop_wine
}
trap stop_all EXIT
fps_seen=""

# What the pane shows: characters other than blanks, and distinct colour settings other than resets.
count_glyphs() { pane capture-pane -p -t demo | tr -d ' \n' | wc -m; }
count_colours() {
  pane capture-pane -p -e -t demo | { grep -o $'\e\\[[0-9;]*m' || true; } | sort -u |
    { grep -cv $'^\e\\[\\(0\\|39\\|49\\)\\?m$' || true; }
}

# Runs hovetra.exe with `dir` as working directory and the options after it; checks frames, the FPS
# title, Escape and the exit code. With a frame rate, HOVETRA_FPS asks for it, and the first frames are
# enough before Escape.
run_demo() {
  local label=$1 dir=$2 options=${3:-} fps=${4:-} enough=12
  [ -z "$fps" ] || enough=1
  local rc=$dir/rc exe_win
  exe_win="Z:$(echo "$root/build-win/hovetra.exe" | tr / '\\')"
  rm -f "$rc"
  printf '@"%s" %s\r\n@exit %%ERRORLEVEL%%\r\n' "$exe_win" "$options" >"$dir/run.bat"
  pane -f /dev/null new-session -d -s demo -x 80 -y 50 ${fps:+-e HOVETRA_FPS=$fps} \
    "cd '$dir' && wine cmd; echo \$? > '$rc'" \; set-option -t demo remain-on-exit on >/dev/null

  local i
  for ((i = 0; i < 120; ++i)); do
    pane capture-pane -p -t demo | grep -q '>$' && break
    sleep 0.5
  done
  pane send-keys -t demo -l 'run.bat'
  pane send-keys -t demo Enter

  # Frames: the title turns into FPS= and four digits, and the pane fills with coloured glyphs.
  local title="" glyphs=0 colours=0 drawn=0 titles=()
  for ((i = 0; i < 120; ++i)); do
    sleep 0.5
    title=$(pane display -p -t demo '#{pane_title}')
    [[ $title =~ ^FPS=[0-9]{4}$ ]] || continue
    titles+=("${title#FPS=}")
    glyphs=$(count_glyphs)
    colours=$(count_colours)
    if ((glyphs >= 400 && colours >= 3)); then drawn=$((drawn + 1)); fi
    ((${#titles[@]} >= enough)) && break
  done
  pane capture-pane -p -e -t demo >"$work/$label.screen"
  if ((${#titles[@]} == 0)); then
    fail "$label: the pane title never read FPS= and four digits (last: '$title')"
  elif ((drawn == 0)); then
    fail "$label: no frame drawn ($glyphs glyphs, $colours colours on the last screen, see $work/$label.screen)"
  else
    echo "passed under Wine: $label draws frames ($glyphs glyphs, $colours colours; titles FPS=${titles[*]})"
  fi
  if ((${#titles[@]} > 0)); then
    fps_seen+=$'\n'"  $label: median $(printf '%s\n' "${titles[@]}" | sort | sed -n "$(((${#titles[@]} + 1) / 2))p")"
    fps_seen+=" of ${titles[*]}"
  fi

  # Escape. Wine's text console turns a lone ESC byte into an Escape key without its character code,
  # which the C runtime's keyboard calls skip; Alt+Escape (ESC twice in one write) arrives with the
  # character 27 that a Windows console gives the Escape key.
  pane send-keys -t demo M-Escape
  for ((i = 0; i < 40; ++i)); do
    [ -s "$rc" ] && break
    sleep 0.5
  done
  if [ ! -s "$rc" ]; then
    fail "$label: still running 20 s after Escape"
  elif [ "$(cat "$rc")" != 0 ]; then
    fail "$label: exit code $(cat "$rc") after Escape"
  else
    echo "passed under Wine: $label exits with code 0 on Escape"
  fi
  pane kill-server 2>/dev/null || true
}

mkdir -p "$work/with-music" "$work/without-music"
cp build-win/Morv-Quintaleb.ogg "$work/with-music/"
rm -f "$work/without-music/Morv-Quintaleb.ogg"
run_demo hovetra.exe "$work/with-music"
# The music from the working folder only, not the copy beside hovetra.exe.
run_demo "hovetra.exe without its music" "$work/without-music" "--music Morv-Quintaleb.ogg"
# A frame a thousand seconds away does not hold up Escape.
run_demo "hovetra.exe at HOVETRA_FPS=0.001" "$work/with-music" "" 0.001
echo "frame rates seen in the Wine pane (FPS title samples):$fps_seen"
exit "$failed"
