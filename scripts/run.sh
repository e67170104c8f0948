#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the demo album.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
build/release/tools/lumenfold-pack --inspect build/release/demo/Lumenfold-Demo.scr
