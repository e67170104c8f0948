#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job: the demo album.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release
# What the demo album holds: its header, texts and directory.
build/release/tools/lumenfold-pack --inspect build/release/demo/Lumenfold-Demo.scr
