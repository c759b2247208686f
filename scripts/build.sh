#!/usr/bin/env bash
# Configures and builds one tree with ccache. Usage: scripts/build.sh DIR [cmake options...]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
dossier="$1"
shift
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
ccache --max-size=5G >/dev/null 2>&1 || true
cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$dossier" -j "$(nproc)"
