#!/usr/bin/env bash
# Writes the release into dist/: the Debian package, a relocatable Linux tree (tar.gz), the Windows and
# the web bundles (zip), and SHA256SUMS. The same commit gives the same bytes: every file takes the
# commit's time (SOURCE_DATE_EPOCH), archive members are sorted and owned by root, and the objects
# name their sources relative to the tree.
# The build trees of ./test.sh and of build-windows.sh / build-web.sh (build/, build-win/, build-wasm/)
# are used as they are where they are up to date. --linux: only the .deb and the tarball.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
only_linux=0
case "${1:-}" in
  --linux) only_linux=1 ;;
  "") ;;
  *)
    echo "usage: ./release.sh [--linux]" >&2
    exit 2
    ;;
esac

umask 022
export LC_ALL=C TZ=UTC
scripts/install-deps.sh build music window render release
version=$(sed -nE 's/^project\(hovetra VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || {
  echo "release.sh: no version in CMakeLists.txt" >&2
  exit 1
}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
maintainer="hovetra developers <hovetra@users.noreply.example.org>"
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null || true)" ]; then
  echo "release.sh: note: uncommitted changes; the programs' version reads ...-dirty" >&2
fi
jobs=$(nproc)
stage=$root/build-release # the trees the archives are made from, written afresh every run
dist=$root/dist
rm -rf "$stage"
mkdir -p "$stage" "$dist"
rm -f "$dist"/hovetra[_-]"$version"* "$dist/SHA256SUMS"

# Every file and folder of a tree: the commit's time, read for all, written by the owner only.
normalize() {
  chmod -R u+rwX,go+rX,go-w "$1"
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
# A zip of one folder of the staging area, members sorted, no extra attributes or folder entries.
make_zip() {
  normalize "$stage/$1"
  (cd "$stage" && find "$1" -type f | sort | zip -q -X -D -9 -@ "$dist/$1.zip")
}
# Copies the Debian copyright files of the named packages into folder/licenses/PACKAGE.txt.
copy_licences() {
  local folder=$1 pkg
  shift
  mkdir -p "$folder/licenses"
  for pkg in "$@"; do
    cp "/usr/share/doc/$pkg/copyright" "$folder/licenses/$pkg.txt"
  done
}
# A text file for Windows readers: the version filled in, CRLF line ends.
windows_text() {
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$1" >"$2"
}

# ---- Linux: the programs, the soundtrack, manual pages, desktop entry, docs -------------------------
# The options ./test.sh builds build/ with, so its tree is used as it is; the tests and benchmarks it
# also holds are not built here.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOVETRA_TOOLS=ON -DHOVETRA_SANITIZE=OFF >/dev/null
cmake --build build -j "$jobs" --target hovetra hovetra-render soundtrack_ogg
tree=$stage/tree
cmake --install build --prefix "$tree" --strip >/dev/null
strip --remove-section=.comment --remove-section=.note "$tree"/bin/* # compiler notes, as Debian's dh_strip does

linux=hovetra-$version-linux-x86_64
cp -a "$tree" "$stage/$linux"
normalize "$stage/$linux"
tar -C "$stage" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -cf - "$linux" | gzip -9n >"$dist/$linux.tar.gz"

# The Debian package: the same tree under /usr, manual pages and changelog compressed as Debian does,
# the licence in the machine-readable copyright file, Depends from the libraries the programs use.
deb=$stage/deb
mkdir -p "$deb/usr" "$deb/DEBIAN"
cp -a "$tree/." "$deb/usr/"
rm "$deb/usr/share/doc/hovetra/LICENSE" # the same text is in copyright
gzip -9n "$deb"/usr/share/man/man1/*.1
gzip -9n "$deb/usr/share/doc/hovetra/README.md"
{
  echo "hovetra ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$deb/usr/share/doc/hovetra/changelog.gz"
mkdir -p "$stage/shlibs/debian"
printf 'Source: hovetra\n\nPackage: hovetra\nArchitecture: amd64\n' >"$stage/shlibs/debian/control"
depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "-e$deb/usr/bin/hovetra" "-e$deb/usr/bin/hovetra-render" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || {
  echo "release.sh: dpkg-shlibdeps found no Depends" >&2
  exit 1
}
cat >"$deb/DEBIAN/control" <<EOF
Package: hovetra
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --apparent-size "$deb/usr" | cut -f1)
Depends: $depends
Suggests: ffmpeg
Section: misc
Priority: optional
Description: real-time text-mode demo with its own music
 hovetra turns the terminal into an 80x50 character screen, plays its own
 music track, and for 212.6 seconds runs a timed chain of twenty animated
 scenes (tumbling cubes, parametric surfaces, mesh models, procedural effects
 and soft lettering) in step with the music's spectrum. With --window it
 draws in a window instead, in square 8x8 cells.
 .
 hovetra-render writes the same demo as PNG pictures, an asciicast recording
 or an H.264 video with its music (with ffmpeg), or times its scenes.
EOF
(cd "$deb" && find usr -type f | sort | xargs md5sum >DEBIAN/md5sums)
normalize "$deb"
chmod 644 "$deb/DEBIAN/control" "$deb/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$deb" "$dist/hovetra_${version}_amd64.deb" >/dev/null

# ---- Windows and the browser ------------------------------------------------------------------------
if [ "$only_linux" -eq 0 ]; then
  ./build-windows.sh
  win=hovetra-$version-win64
  mkdir -p "$stage/$win"
  x86_64-w64-mingw32-strip -o "$stage/$win/hovetra.exe" build-win/hovetra.exe
  cp build/Morv-Quintaleb.ogg "$stage/$win/"
  windows_text packaging/README-windows.txt "$stage/$win/README.txt"
  windows_text LICENSE "$stage/$win/LICENSE.txt"
  copy_licences "$stage/$win" libstb-dev libkissfft-dev mingw-w64-common gcc-mingw-w64-base
  for f in "$stage/$win"/licenses/*.txt; do windows_text "$f" "$f.crlf" && mv "$f.crlf" "$f"; done
  make_zip "$win"

  ./build-web.sh
  web=hovetra-$version-web
  mkdir -p "$stage/$web"
  cp build-web/* "$stage/$web/"
  sed "s/@VERSION@/$version/g" packaging/README-web.txt >"$stage/$web/README.txt"
  cp LICENSE "$stage/$web/LICENSE.txt"
  copy_licences "$stage/$web" libstb-dev libkissfft-dev console-setup-linux emscripten
  make_zip "$web"
fi

(cd "$dist" && sha256sum hovetra[_-]"$version"* >SHA256SUMS)
echo "release $version in dist/:"
(cd "$dist" && ls -l hovetra[_-]"$version"* SHA256SUMS | awk '{printf "  %10d  %s\n", $5, $9}')
