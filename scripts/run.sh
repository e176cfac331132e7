#!/usr/bin/env bash
# Installs the built VST3 bundle into ~/.vst3 and renders a short MIDI phrase
# through it with the test host, with no state set: the plug-in plays the
# preset a new install starts on. Prints what it played and the WAV file's path.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUNDLE="$BUILD_DIR/vst3/Polyvault.vst3"
if [ ! -x "$BUILD_DIR/hosttools/pvhost" ] || [ ! -d "$BUNDLE" ]; then
  echo "run.sh: build first (scripts/build.sh)" >&2
  exit 1
fi
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Polyvault.vst3"
cp -a "$BUNDLE" "$HOME/.vst3/"
echo "run.sh: installed $HOME/.vst3/Polyvault.vst3"
OUT=${OUT:-$PWD/$BUILD_DIR/polyvault_render.wav}
HOST=("$BUILD_DIR/hosttools/pvhost" "$HOME/.vst3/Polyvault.vst3" --rate 44100 --block 256 --seconds 2.5 --out "$OUT")
# JUCE's message machinery wants a display: use a virtual one when there is none.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "${HOST[@]}"
fi
exec "${HOST[@]}"
