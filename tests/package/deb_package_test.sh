#!/usr/bin/env bash
# deb_package_test.sh SOURCE_DIR [BUILD_DIR]: makes the Debian package as a
# user would (cpack -G DEB from a Release build: BUILD_DIR when given, with
# the programs and icons built, else a new one in a temp folder), unpacks it
# into a scratch root with dpkg -x, and runs the programs from there.
# Exit 77 (skipped) when the machine has no dpkg-deb.
set -euo pipefail
src=$(cd "$1" && pwd)
prebuilt=${2:-}

for tool in dpkg-deb cmake cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed; the Debian package cannot be built or unpacked here"
    exit 77
  fi
done

fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Two jobs: the other tests may run beside it. ccache, when there, keeps a
# second run short.
config=(-DCMAKE_BUILD_TYPE=Release -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF)
command -v ninja >/dev/null && config+=(-G Ninja)
command -v ccache >/dev/null && config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ -n "$prebuilt" ]; then
  build=$(cd "$prebuilt" && pwd)
else
  build="$work/build"
  cmake -S "$src" -B "$build" "${config[@]}" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure"; }
  cmake --build "$build" -j2 >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }
fi
mkdir -p "$work/deb"
(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }

debs=("$work"/deb/quillon_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single quillon_*.deb in the build folder: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# What it installs.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/quillon usr/bin/quillon-rec usr/bin/quillon-instrument usr/bin/quillon-stats \
         usr/share/applications/quillon.desktop \
         usr/share/icons/hicolor/32x32/apps/quillon.png usr/share/icons/hicolor/16x16/apps/quillon.png; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
[ -x "$root/usr/bin/quillon" ] || fail "/usr/bin/quillon is not executable"
grep -qx 'Exec=quillon %f' "$root/usr/share/applications/quillon.desktop" || fail "the desktop entry does not start quillon"

# What it needs: the Qt 6 runtime, the window system plugins and libudev.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libudev1; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$deb" Package)" = quillon ] || fail "the package is not named quillon"

# The programs run from the scratch root, with no display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quillon" --version) || fail "quillon --version: status $?"
echo "$out" | head -1
expected=$(dpkg-deb -f "$deb" Version)
[ "$(echo "$out" | head -1)" = "quillon $expected" ] || fail "quillon --version ($out) is not the package's version $expected"
out=$("$root/usr/bin/quillon-rec" --help) || fail "quillon-rec --help: status $?"
[[ "$out" == *"Usage: quillon-rec"* ]] || fail "quillon-rec --help printed: $out"
out=$("$root/usr/bin/quillon-stats" --help) || fail "quillon-stats --help: status $?"
[[ "$out" == *"Usage: quillon-stats"* ]] || fail "quillon-stats --help printed: $out"
echo "PASSED"
