#!/usr/bin/env bash
# Runs the main job on its defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/basictools/polyvault_smoke"
