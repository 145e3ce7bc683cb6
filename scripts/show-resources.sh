#!/usr/bin/env bash
# Shows each dialog template and both menus of the program on a virtual X display (Xvfb) and
# writes a PNG picture of each into build/resource-pictures (or $BUILD_DIR/resource-pictures):
# a window's client area as the program draws it, a menu as it pops up.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
output=$build_dir/resource-pictures

"$root/scripts/setup.sh" test
BUILD_DIR=$build_dir "$root/scripts/build.sh"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

rm -rf "$output"
QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work "$build_dir/tools/show_resources" "$output"
echo "Pictures of the templates and menus are in $output"
