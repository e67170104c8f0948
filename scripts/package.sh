#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the release preset and makes the Debian package from it:
# build/package/lumenfold_<version>_<arch>.deb, with stripped programs, their
# man pages and Depends worked out from the shared libraries.
#   scripts/package.sh            then: sudo apt install ./build/package/lumenfold_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
rm -rf build/package
cpack --config build/release/CPackConfig.cmake -B build/package
rm -rf build/package/_CPack_Packages
deb=$(ls build/package/*.deb)
dpkg-deb -I "$deb" | sed -n 's/^ \(Package\|Version\|Depends\): /  \1: /p'
echo "Install it with: sudo apt install ./$deb"
