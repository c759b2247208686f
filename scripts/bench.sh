#!/usr/bin/env bash
# The benchmarks: installs what they need (lilv for the LV2 host, Calf's plug-ins as the peer),
# builds them and runs the side-by-side LV2 host, then the engine and Auto benchmarks.
# Usage: scripts/bench.sh [options of velmora_bench_hote_lv2...]
#   e.g. scripts/bench.sh --secondes 60 --tours 5
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/deps.sh liblilv-dev lv2-dev calf-plugins
VELMORA_CIBLES="velmora_bench_hote_lv2 velmora_bench_moteur velmora_bench_auto" \
    bash scripts/build.sh build
uptime
build/bench/velmora_bench_hote_lv2 "$@"
build/bench/velmora_bench_moteur --benchmark_filter='bloc:256'
build/bench/velmora_bench_auto
