#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package the project needs (idempotent, quiet when all
# is there), then configures and builds.  Usage: scripts/setup.sh [preset]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git python3
  # photos and raster
  libjpeg62-turbo-dev libpixman-1-dev
  # the packer: libvips decodes, turns, shrinks and converts photos (PNG, WebP,
  # TIFF, HEIC through libheif); TurboJPEG turns JPEGs upright losslessly;
  # vipsthumbnail is the packing benchmark's reference, exiftool a test's witness
  libvips-dev libheif-dev libturbojpeg0-dev libvips-tools libimage-exiftool-perl
  # place captions, offline: the GeoNames list of cities that libgeonames
  # carries (the library GPL-3, its data CC-BY-4.0 by geonames.org, named in
  # the README and cmake/copyright); the packer finds the nearest city itself
  libgeonames-dev
  # windows, dialog, event loop; qpa plugins give the xcb and offscreen platforms
  qt6-base-dev qt6-qpa-plugins libgl-dev
  # Qt's native interface (a private header): the show hides the pointer on
  # its Wayland surfaces through Qt's own Wayland connection
  qt6-base-private-dev
  # drawing into a foreign X11 window; whole frames through shared memory
  libxcb1-dev libxcb-shm0-dev
  # settings file
  libsimpleini-dev
  # music: FluidSynth for MIDI with Debian's General MIDI soundfont, SDL2_mixer for the rest
  libfluidsynth-dev timgm6mb-soundfont libsdl2-dev libsdl2-mixer-dev
  # the layout check of the test command
  clang-format
  # tests, benchmarks, fuzzing
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # end-to-end tests and screenshots
  xvfb xdotool x11-utils imagemagick xauth
  # the Debian package: dpkg-shlibdeps works out its Depends, file tells a
  # stripped program, man checks the man pages
  dpkg-dev file man-db
  # the album maker's menu entry and metainfo, checked as the desktop reads them
  desktop-file-utils appstream
  # the maker's accessible tree read as a screen reader reads it: the AT-SPI
  # bus and registry, its Python client, and a session bus of the test's own
  at-spi2-core python3-pyatspi dbus
  # the album as a hack of the real xscreensaver daemon; a nested X server
  # whose screen size xrandr can change mid-show (Xvfb's cannot)
  xscreensaver xscreensaver-data xserver-xephyr x11-xserver-utils
  # the show on GNOME's compositor: a headless mutter, its input through its
  # remote-desktop interface (Qt's D-Bus module is in qt6-base-dev)
  mutter
  # the installed saver under MATE's screen saver, on a session bus of the
  # test's own (dbus-daemon), its theme chosen with gsettings
  mate-screensaver dbus libglib2.0-bin
  # bench/show_start.sh decodes its photo alone through libturbojpeg
  libturbojpeg0
  # the benchmark scripts beyond those: bench/pack_bench.sh times the packer
  # with GNU time and works its ratios out with bc; bench/wayland_show.sh
  # finds sway's Xwayland with pgrep (procps)
  time bc procps
  # the show as a Wayland client (Qt's Wayland platform); its end-to-end tests
  # under a headless sway with a bar, swayidle to start it, grim for
  # screenshots and wtype for keys
  qt6-wayland sway swayidle grim wtype
  # bench/show_cpu.sh's wayland mode: the X11 show through sway's Xwayland,
  # the reference the native show's CPU is held to
  xwayland
  # the show's layer-shell surfaces and the tests' virtual pointer: client
  # code made with wayland-scanner from wlroots' interfaces, which Debian
  # ships with the Rust crate's copy of the wlroots protocols, and from the
  # stable ones they refer to
  libwayland-dev libwayland-bin librust-wayland-protocols-dev wayland-protocols
  # the layer-shell show tells Alt from other keys by the seat's keymap
  libxkbcommon-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# sway refuses to run as root: run as root (as CI is), the Wayland tests run
# the compositor and its clients as this unprivileged user.
if [ "$(id -u)" -eq 0 ] && ! getent passwd lumenfold-test >/dev/null; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin lumenfold-test
fi

[ "${SETUP_NO_BUILD:-}" = 1 ] && exit 0
preset=${1:-release}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
