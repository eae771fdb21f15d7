#!/usr/bin/env bash
# hovetra --serve end to end on the loopback: Debian's telnet and netcat in an 80x50 tmux pane (the
# demo in colour, q ending it with the pane's terminal as it was), a pyte viewer compared with
# hovetra-render (also through a resize), a port in use, serve_load with 20 viewers, and SIGTERM with a viewer watching.
# usage: run_serve_tests.sh [BUILD_DIR]   (default build; needs hovetra, hovetra-render, serve_load)
# Ends with "serve tests: P passed, F failed"; reports itself skipped when a tool is missing.
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
python=/usr/bin/python3 # Debian's, which has python3-pyte
for tool in tmux telnet nc "$python"; do
  if ! command -v "$tool" >/dev/null; then
    echo "serve tests: skipped ($tool is not installed: scripts/install-deps.sh serve)"
    exit 0
  fi
done
if ! "$python" -c 'import pyte' 2>/dev/null; then
  echo "serve tests: skipped (python3-pyte is not installed: scripts/install-deps.sh serve)"
  exit 0
fi
for file in hovetra tools/render/hovetra-render bench/serve_load Morv-Quintaleb.ogg; do
  if [ ! -e "$build/$file" ]; then
    echo "serve tests: skipped ($build/$file is not built)"
    exit 0
  fi
done

passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }

work=$(mktemp -d)
socket="hovetra-serve-test-$$"
server=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
log="$work/server.log"
start_server() {
  (cd "$build" && exec ./hovetra --serve "127.0.0.1:$port") 2>>"$log" &
  server=$!
  for _ in $(seq 50); do
    grep -q "listening on 127.0.0.1:$port" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
if ! start_server; then
  fail "the server listens on 127.0.0.1:$port"
  echo "serve tests: $passed passed, $failed failed"
  exit 1
fi

# ---- an 80x50 tmux pane with a plain shell -------------------------------------------------------
printf 'set -g status off\nset -g default-terminal tmux-256color\n' >"$work/tmux.conf"
tmx() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
tmx new-session -d -s serve -x 80 -y 50 "env -i HOME=$work HISTFILE= TERM=tmux-256color PATH=/usr/bin:/bin PS1='serve-test\$ ' bash --norc --noprofile"
capture() { tmx capture-pane -p -t serve; }
wait_prompt() { # the last non-empty line of the pane is the shell's prompt
  for _ in $(seq $((${1:-10} * 10))); do
    [ "$(capture | sed '/^\s*$/d' | tail -n 1)" = 'serve-test$' ] && return 0
    sleep 0.1
  done
  return 1
}
# Distinct 16-colour foreground and background SGR codes the pane shows.
colours() {
  tmx capture-pane -e -p -t serve | "$python" -c '
import re, sys
seen = set()
for params in re.findall(r"\x1b\[([0-9;]*)m", sys.stdin.read()):
    p = params.split(";")
    i = 0
    while i < len(p):
        if p[i] in ("38", "48") and i + 2 < len(p) and p[i + 1] == "5":
            seen.add(p[i] + ":" + p[i + 2]); i += 3; continue
        if p[i].isdigit() and (30 <= int(p[i]) <= 37 or 40 <= int(p[i]) <= 47 or 90 <= int(p[i]) <= 107):
            seen.add(p[i])
        i += 1
print(len(seen))'
}
wait_colours() {
  for _ in $(seq 250); do
    [ "$(colours)" -ge 8 ] && return 0
    sleep 0.1
  done
  return 1
}
pane_flags() { tmx display -p -t serve '#{pane_width}x#{pane_height} alternate=#{alternate_on} cursor=#{cursor_flag}'; }

if wait_prompt 10 && [ "$(pane_flags)" = "80x50 alternate=0 cursor=1" ]; then
  pass "tmux pane: 80x50 shell ready"
else
  fail "tmux pane: 80x50 shell ready ($(pane_flags))"
fi

# Watches a showing in the pane with the client command, then leaves with q: the pane shows the demo
# in at least 8 colours, and afterwards its shell prompt, the main screen, a visible cursor and the
# terminal modes as before.
watch_and_quit() {
  local name=$1 command=$2
  tmx send-keys -t serve "stty -g > $work/modes-before; $command; stty -g > $work/modes-after" Enter
  if wait_colours; then
    pass "$name: the pane shows the demo in $(colours) colours"
  else
    fail "$name: the pane shows the demo in at least 8 colours (saw $(colours))"
    capture | head -n 5
  fi
  tmx send-keys -t serve q
  if wait_prompt 10 && [ "$(pane_flags)" = "80x50 alternate=0 cursor=1" ] &&
    [ -s "$work/modes-after" ] && cmp -s "$work/modes-before" "$work/modes-after"; then
    pass "$name: q ends the showing; the pane is back at its shell with its terminal restored"
  else
    fail "$name: q ends the showing; the pane is back at its shell ($(pane_flags))"
    capture | sed '/^\s*$/d' | tail -n 3
  fi
  tmx send-keys -t serve clear Enter
  wait_prompt 5
}
watch_and_quit telnet "telnet 127.0.0.1 $port"
# netcat passes the terminal's bytes as they come only with the terminal raw (as the README says).
watch_and_quit nc "s=\$(stty -g); stty raw -echo; nc 127.0.0.1 $port; stty \"\$s\""
if grep -q "disconnect 127.0.0.1:[0-9]* after .* (quit)" "$log"; then
  pass "the server logs the viewers' departures with their frames and bytes"
else
  fail "the server logs the viewers' departures"
fi

# ---- the screen a pyte viewer sees after 3 s, against hovetra-render -------------------------------
if out=$("$python" "$src/tests/serve/pyte_viewer.py" "$port" "$log" "$build/tools/render/hovetra-render" "$src" \
  "$build/Morv-Quintaleb.ogg" 3 2>&1); then
  pass "$out"
else
  fail "pyte viewer: $out"
fi

# The same with the window 100x60 at first and 60x30 halfway: centred, then cropped.
if out=$("$python" "$src/tests/serve/pyte_viewer.py" "$port" "$log" "$build/tools/render/hovetra-render" "$src" \
  "$build/Morv-Quintaleb.ogg" 3 --resize 2>&1); then
  pass "$out"
else
  fail "pyte viewer, resized: $out"
fi

# ---- a port in use: one line and exit 1 ------------------------------------------------------------
second=$( (cd "$build" && ./hovetra --serve "127.0.0.1:$port") 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 1 ] && [ "$(printf '%s\n' "$second" | wc -l)" -eq 1 ]; then
  pass "a port in use: '$second', exit 1"
else
  fail "a port in use: exit $status, '$second'"
fi

# ---- 20 simulated viewers (a smoke test; bench/serve_load measures more) ----------------------------
if out=$("$build/bench/serve_load" --port "$port" --pid "$server" --viewers 20 --seconds 5 --min-fps 20 2>&1); then
  pass "serve_load, 20 viewers: $(echo "$out" | grep -E '^frames per second')"
else
  fail "serve_load, 20 viewers"
  echo "$out"
fi

# ---- SIGTERM with a viewer watching: its terminal restored, exit 0 within 1 s ------------------------
tmx send-keys -t serve "telnet 127.0.0.1 $port" Enter
wait_colours || echo "(the SIGTERM viewer saw no demo before the signal)"
start=$(date +%s%N)
kill -TERM "$server"
wait "$server"
status=$?
took=$((($(date +%s%N) - start) / 1000000))
server=""
if [ "$status" -eq 0 ] && [ "$took" -le 1000 ]; then
  pass "SIGTERM: exit 0 after $took ms"
else
  fail "SIGTERM: exit $status after $took ms"
fi
if wait_prompt 5 && [ "$(pane_flags)" = "80x50 alternate=0 cursor=1" ]; then
  pass "SIGTERM: the watching telnet pane is back at its shell, terminal restored"
else
  fail "SIGTERM: the watching telnet pane is back at its shell ($(pane_flags))"
  capture | sed '/^\s*$/d' | tail -n 3
fi

echo "serve tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
