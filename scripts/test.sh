#!/usr/bin/env bash
# Installs what is missing, builds, runs the whole suite.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/deps.sh ffmpeg jackd2 jalv xvfb liblilv-dev lv2-dev sordi
bash scripts/build.sh build
ctest --test-dir build --output-on-failure -j 2 --timeout 600
