#!/usr/bin/env bash
# Configures and builds one tree with ccache. Usage: scripts/build.sh DIR [cmake options...]
# Environment: VELMORA_CIBLES, targets to build (default: all).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
dossier="$1"
shift
# Paths below the checkout are hashed relative to it, so another clone reuses the cache.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$racine" CCACHE_NOHASHDIR=true
ccache --max-size=8G >/dev/null 2>&1 || true
cmake -S "$racine" -B "$dossier" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cibles=()
for c in ${VELMORA_CIBLES:-}; do
    cibles+=(--target "$c")
done
# Two jobs, as CONTRIBUTING.md asks: the machines have two cores, shared with others.
cmake --build "$dossier" -j "${VELMORA_JOBS:-2}" "${cibles[@]}"
