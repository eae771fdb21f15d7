#!/usr/bin/env bash
# The release as a user gets it: ./release.sh writes dist/, then lintian on the .deb; the .deb
# installed with apt-get and removed again (as root); the tarball, the Windows zip (under Wine) and the
# web zip (in headless Chromium) unpacked and run from other folders; and two builds of the same commit
# compared byte for byte: the bundles made again from the same trees, and the .deb and the tarball
# built once more from a fresh clone at another path.
# Ends with "release: N passed, M failed, K skipped"; the exit status is 1 when a check failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
export LC_ALL=C.UTF-8

passed=0
failed=0
skipped=0
ok() {
  echo "passed: $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAILED: $*"
  failed=$((failed + 1))
}
skip() {
  echo "SKIPPED: $*"
  skipped=$((skipped + 1))
}

work=$(mktemp -d /tmp/hovetra-release.XXXXXX)
socket=hovetra-release-$$
installed_here=0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Whatever happens: the package removed again if this run installed it, the panes and Wine stopped,
# the temporary folders gone.
clean_up() {
  if [ "$installed_here" -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -q hovetra >/dev/null 2>&1 || true
  fi
  tmux -L "$socket" kill-server 2>/dev/null || true
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  rm -rf "$work" "$root/build-release-check"
}
trap clean_up EXIT

./release.sh
version=$(sed -nE 's/^project\(hovetra VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
deb=dist/hovetra_${version}_amd64.deb
tarball=dist/hovetra-$version-linux-x86_64.tar.gz
winzip=dist/hovetra-$version-win64.zip
webzip=dist/hovetra-$version-web.zip
expected_version=$(build/hovetra --version)
for f in "$deb" "$tarball" "$winzip" "$webzip" dist/SHA256SUMS; do
  [ -s "$f" ] || fail "release.sh did not write $f"
done
if (cd dist && sha256sum --quiet -c SHA256SUMS); then ok "SHA256SUMS matches the four bundles"; else fail "SHA256SUMS"; fi

# ---- the Debian package: lintian ---------------------------------------------------------------------
echo "package: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version), $(stat -c %s "$deb") bytes," \
  "Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
if command -v lintian >/dev/null; then
  lintian_log=$work/lintian.log
  lintian --display-info "$deb" >"$lintian_log" 2>&1 || true
  echo "lintian says:"
  sed 's/^/  /' "$lintian_log"
  errors=$(grep -c '^E: ' "$lintian_log" || true)
  if [ "$errors" -eq 0 ]; then ok "lintian: no errors"; else fail "lintian: $errors errors"; fi
else
  skip "lintian: not installed"
fi

# ---- a demo in an 80x50 pane -------------------------------------------------------------------------
# Runs the command in an 80x50 tmux pane started in folder `from`; passes when the title turns into
# FPS= and four digits with a full screen of glyphs and the music box never showed, and Escape ends it
# with exit code 0.
demo_in_pane() {
  local label=$1 from=$2 command=$3
  local file i title="" glyphs=0 box=0 framed=0
  file=$work/$(tr -c 'A-Za-z0-9\n' '_' <<<"$label")
  local rc=$file.rc screen=$file.screen
  rm -f "$rc"
  tmux -L "$socket" -f /dev/null new-session -d -s demo -x 80 -y 50 -c "$from" \
    "TERM=xterm-256color SDL_AUDIODRIVER=dummy $command; echo \$? >'$rc'"
  for ((i = 0; i < 120; ++i)); do
    sleep 0.5
    tmux -L "$socket" capture-pane -p -t demo >"$screen" 2>/dev/null || break
    grep -q "Impossible d'ouvrir la musique" "$screen" && box=1 && break
    title=$(tmux -L "$socket" display -p -t demo '#{pane_title}')
    glyphs=$(tr -d ' \n' <"$screen" | wc -m)
    if [[ $title =~ ^FPS=[0-9]{4}$ ]] && ((glyphs >= 400)); then
      framed=$((framed + 1))
      ((framed >= 4)) && break
    fi
  done
  if ((box)); then
    fail "$label: the music box shows (see $screen)"
  elif ((framed < 4)); then
    fail "$label: no frames (title '$title', $glyphs glyphs; see $screen)"
  else
    ok "$label: frames with the music, no message box ($glyphs glyphs, title $title)"
  fi
  tmux -L "$socket" send-keys -t demo Escape 2>/dev/null || true
  for ((i = 0; i < 20; ++i)); do
    [ -s "$rc" ] && break
    sleep 0.5
  done
  if [ "$(cat "$rc" 2>/dev/null)" = 0 ]; then ok "$label: Escape ends it with 0"; else fail "$label: exit after Escape '$(cat "$rc" 2>/dev/null)'"; fi
  tmux -L "$socket" kill-server 2>/dev/null || true
}

# ---- the Debian package installed for real, then removed ---------------------------------------------
if ! command -v tmux >/dev/null; then
  skip "the installed package and the tarball in a pane: tmux is not installed"
elif [ -n "$sudo" ] && ! sudo -n true 2>/dev/null; then
  skip "apt-get install of the package: not root and no password-less sudo"
else
  if dpkg-query -W -f='${Status}' hovetra 2>/dev/null | grep -q 'install ok installed'; then
    echo "note: a hovetra package is installed already; it is replaced and removed"
  fi
  installed_here=1
  if DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "./$deb" >"$work/apt.log" 2>&1; then
    ok "apt-get install ./$deb"
    dpkg-query -L hovetra | sort >"$work/files"
    demo_in_pane "installed hovetra from /" / "hovetra"
    got=$(cd / && hovetra --version) || true
    if [ "$got" = "$expected_version" ]; then ok "hovetra --version: $got"; else fail "hovetra --version: '$got', built '$expected_version'"; fi
    got=$(cd / && hovetra-render --version) || true
    [[ $got == "hovetra-render $version"* ]] && ok "hovetra-render --version: $got" || fail "hovetra-render --version: '$got'"
    if grep -qx /usr/share/man/man1/hovetra.1.gz "$work/files" && [ ! -e /usr/share/man/man1/hovetra.1.gz ]; then
      skip "man -w hovetra: dpkg is set to leave manual pages out (/etc/dpkg/dpkg.cfg.d)"
    elif page=$(man -w hovetra 2>/dev/null) && [ "$page" = /usr/share/man/man1/hovetra.1.gz ]; then
      ok "man -w hovetra: $page"
    else
      fail "man -w hovetra: '${page:-nothing}'"
    fi
    if grep -q '^Exec=hovetra --window$' /usr/share/applications/hovetra.desktop 2>/dev/null &&
      [ -s /usr/share/icons/hicolor/256x256/apps/hovetra.png ]; then
      ok "desktop entry starting hovetra --window, with its icon"
    else
      fail "desktop entry or icon missing"
    fi
  else
    fail "apt-get install ./$deb (see below)"
    tail -n 20 "$work/apt.log"
    : >"$work/files"
  fi
  if DEBIAN_FRONTEND=noninteractive $sudo apt-get remove --purge -y -q hovetra >"$work/apt-remove.log" 2>&1; then
    installed_here=0
    left=()
    while read -r path; do
      [ -f "$path" ] || [ -L "$path" ] && left+=("$path")
    done <"$work/files"
    if dpkg-query -W -f='${Status}' hovetra 2>/dev/null | grep -q 'installed'; then
      fail "apt-get remove --purge: dpkg still lists hovetra"
    elif ((${#left[@]})); then
      fail "apt-get remove --purge left ${#left[@]} files: ${left[*]}"
    else
      ok "apt-get remove --purge: none of the package's $(wc -l <"$work/files") paths' files is left"
    fi
  else
    fail "apt-get remove --purge hovetra (see $work/apt-remove.log)"
  fi
fi

# ---- the tarball, unpacked anywhere and run from another folder --------------------------------------
mkdir -p "$work/unpacked" "$work/elsewhere"
tar -C "$work/unpacked" -xzf "$tarball"
linux_tree=$work/unpacked/hovetra-$version-linux-x86_64
if [ -x "$linux_tree/bin/hovetra" ] && [ -f "$linux_tree/share/hovetra/Morv-Quintaleb.ogg" ]; then
  ok "tarball: bin/hovetra and share/hovetra/Morv-Quintaleb.ogg"
else
  fail "tarball: $(tar -tzf "$tarball" | head -n 20 | tr '\n' ' ')"
fi
if command -v tmux >/dev/null; then
  demo_in_pane "unpacked tarball from another folder" "$work/elsewhere" "'$linux_tree/bin/hovetra'"
fi

# ---- the Windows zip under Wine ----------------------------------------------------------------------
if ! command -v wine >/dev/null || ! command -v tmux >/dev/null; then
  skip "the Windows zip under Wine: wine or tmux is not installed"
else
  mkdir -p "$work/win" "$work/win-elsewhere"
  unzip -q "$winzip" -d "$work/win"
  exe=$work/win/hovetra-$version-win64/hovetra.exe
  # The Wine prefix of the Wine tests (tests/wine), console only: with no display a message box is not
  # drawn, so Wine's relay trace of the two calls that matter shows it: MessageBoxA, and the FPS title
  # that comes once the music has started.
  export WINEPREFIX=$root/build-win/wine/prefix WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$root/build-win/wine"
  timeout 180 wine wineboot --init >"$work/wineboot.log" 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
    /d 'user32.MessageBoxA;kernel32.SetConsoleTitleA' /f >/dev/null 2>&1 || true
  # Runs hovetra.exe from another folder until its title shows FPS= (60 s at most); passes when a
  # message box was called exactly as want_box says.
  win_check() {
    local label=$1 options=$2 want_box=$3 log=$work/wine-$3.log i box=0 titled=0
    (cd "$work/win-elsewhere" && WINEDEBUG=-all,+relay exec timeout 60 wine "$exe" $options </dev/null >"$log" 2>&1) &
    local pid=$!
    for ((i = 0; i < 120; ++i)); do
      grep -aq 'SetConsoleTitleA([0-9a-f]* "FPS=' "$log" && titled=1 && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    grep -aq "Call user32.MessageBoxA(.*Impossible d'ouvrir la musique" "$log" && box=1
    if ((!titled)); then
      fail "$label: no FPS= title within 60 s (see $log)"
    elif [ "$box" -eq "$want_box" ]; then
      ok "$label"
    else
      fail "$label (message box called: $box; see $log)"
    fi
  }
  win_check "hovetra.exe from the zip under Wine, from another folder: no message box" "" 0
  win_check "hovetra.exe under Wine with a missing --music file: the message box is called" \
    "--music missing.ogg" 1
fi

# ---- the web zip, served: the browser tests against it -----------------------------------------------
mkdir -p "$work/web"
unzip -q "$webzip" -d "$work/web"
web_log=$work/web.log
HOVETRA_WEB_DIR=$work/web/hovetra-$version-web tests/web/run_web_tests.sh 2>&1 | tee "$web_log" || true
web_line=$(grep -E '^web: [0-9]+ passed, [0-9]+ failed' "$web_log" | tail -n 1 || true)
if [ -z "$web_line" ]; then
  fail "browser tests on the unpacked web zip did not run"
else
  passed=$((passed + $(sed -E 's/^web: ([0-9]+) passed.*/\1/' <<<"$web_line")))
  failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$web_line")))
  skipped=$((skipped + $(sed -E 's/.* ([0-9]+) skipped.*/\1/' <<<"$web_line")))
fi

# ---- the same commit, the same bytes -----------------------------------------------------------------
mkdir -p "$work/first"
cp dist/hovetra[_-]"$version"* dist/SHA256SUMS "$work/first/"
./release.sh >/dev/null
same=1
for f in "$work"/first/*; do
  if ! cmp -s "$f" "dist/$(basename "$f")"; then
    fail "release.sh run twice: $(basename "$f") differs"
    same=0
  fi
done
[ "$same" -eq 0 ] || ok "release.sh run twice: all $(ls "$work/first" | wc -l) files byte-identical"

# The Linux programs built afresh in a clone at another path (with this tree's changes, if any), with
# the compiler launcher of build/ if it has one: ccache names sources relative to its base folder, so
# the clone sits inside this tree, and it compiles everything again rather than take cached objects.
clone=$root/build-release-check/hovetra
rm -rf "$root/build-release-check"
git clone -q "$root" "$clone"
git -C "$root" diff --binary HEAD | git -C "$clone" apply --allow-empty
git -C "$root" ls-files --others --exclude-standard -z | (cd "$root" && xargs -0 -r cp --parents -t "$clone")
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' build/CMakeCache.txt)
if [ -n "$launcher" ]; then
  cmake -S "$clone" -B "$clone/build" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" \
    -DCMAKE_C_COMPILER_LAUNCHER="$launcher" >/dev/null
fi
if (cd "$clone" && CCACHE_RECACHE=1 ./release.sh --linux) >"$work/clone.log" 2>&1; then
  for f in "hovetra_${version}_amd64.deb" "hovetra-$version-linux-x86_64.tar.gz"; do
    if cmp "$work/first/$f" "$clone/dist/$f"; then
      ok "$f built again from a fresh clone elsewhere: byte-identical"
    else
      fail "$f built again from a fresh clone elsewhere differs"
    fi
  done
else
  fail "release.sh --linux in a fresh clone (see below)"
  tail -n 30 "$work/clone.log"
fi

echo "release: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
