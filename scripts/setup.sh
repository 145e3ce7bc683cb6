#!/usr/bin/env bash
# Installs the Debian packages that building and running (setup.sh run), packing the .deb
# (setup.sh package) or testing (setup.sh test) need. As root it installs what is missing;
# otherwise it prints the one apt-get line needed and fails. setup.sh bench adds what the
# benchmarks use; setup.sh windows is what cross-building and packing the Windows program needs.
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libpulse-dev libcanberra-dev librsvg2-bin)
run_packages=(libqt6widgets6 qt6-wayland pulseaudio-utils libcanberra-pulse sound-theme-freedesktop)
# CPack finds the libraries the program links with through file and dpkg-shlibdeps.
package_packages=(dpkg-dev file)
test_packages=(googletest libgtest-dev iproute2 util-linux procps python3 xvfb icewm xdotool
               x11-utils x11-apps x11-xserver-utils imagemagick pulseaudio pulseaudio-utils sox clang clang-format
               black flake8 lld ccache
               libclang-rt-14-dev lintian debootstrap desktop-file-utils
               dbus python3-dbus python3-gi librsvg2-bin fonts-dejavu-core tshark weston
               at-spi2-core python3-pyatspi orca gir1.2-gtk-3.0
               g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine64 fonts-wine nsis locales
               osslsigncode openssl unzip)
windows_packages=(cmake ninja-build g++ g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 nsis
                  librsvg2-bin osslsigncode)
bench_packages=(iproute2 util-linux python3 xvfb icewm xdotool x11-utils dbus-daemon libx11-dev
                linux-perf valgrind)

case "${1:-run}" in
  run) wanted=("${build_packages[@]}" "${run_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${run_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${run_packages[@]}" "${package_packages[@]}"
                "${test_packages[@]}") ;;
  bench) wanted=("${build_packages[@]}" "${run_packages[@]}" "${bench_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  *) echo "usage: $0 run|package|test|bench|windows" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
