#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# README, .ci/run and developers all use this one list. With --generators it
# also installs what the developer tools that remake committed data need
# (scripts/generate-ui-resources.py); the build never runs them. With
# --sanitizers it also installs clang with its sanitizer and libFuzzer
# runtimes and llvm's symbolizer, for scripts/test-sanitizers.sh and
# scripts/fuzz.sh.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source
  libboost-dev libboost-serialization-dev libboost-filesystem-dev libboost-system-dev
  libsqlite3-0 libsqlite3-dev libsndfile1 libsndfile1-dev
  libpoco-dev librapidxml-dev libutfcpp-dev libkissfft-dev libmsgsl-dev
  fftw-dev libsoxr-dev fst-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev libasound2-dev libjack-jackd2-dev libx11-dev libxrandr-dev
  libxinerama-dev libxcursor-dev libxext-dev libxtst-dev libgl-dev mesa-common-dev libgl1-mesa-dri
  xvfb xauth fonts-dejavu-core
  zip unzip
  ardour xdotool openbox
  jackd2
)
# Developer tools only: not needed to build or test.
GENERATOR_PACKAGES=(python3 python3-fonttools)
SANITIZER_PACKAGES=(clang libclang-rt-14-dev llvm)
for option in "$@"; do
  case "$option" in
    --generators) PACKAGES+=("${GENERATOR_PACKAGES[@]}") ;;
    --sanitizers) PACKAGES+=("${SANITIZER_PACKAGES[@]}") ;;
  esac
done
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
