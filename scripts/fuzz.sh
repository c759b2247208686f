#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour sanitisers, ccache) and
# runs each one for a bounded time from its seed corpus.
#
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  per target, default 60 (or VELMORA_FUZZ_SECONDS)
#   TARGET   etat, options_cli, reglage_reseau, trames (default: every target in fuzz/)
# Environment: VELMORA_FUZZ_DIR, the build tree (default build-address, shared with
# scripts/sanitise.sh).
# Exits 1 when any target crashed: its log and the crashing input stay in
# $VELMORA_FUZZ_DIR/crashes/TARGET/.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

duree="${1:-${VELMORA_FUZZ_SECONDS:-60}}"
[[ $# -gt 0 ]] && shift
if [[ $# -gt 0 ]]; then
    cibles=("$@")
else
    cibles=()
    for f in fuzz/fuzz_*.cpp; do
        n="${f#fuzz/fuzz_}"
        cibles+=("${n%.cpp}")
    done
fi
dossier="${VELMORA_FUZZ_DIR:-build-address}"
source scripts/arbre.sh

# The address sanitiser tree (see scripts/arbre.sh) holds the targets.
# shellcheck disable=SC2046
bash scripts/deps.sh $(paquets_arbre address)
mapfile -t options < <(options_arbre address)
VELMORA_CIBLES="${cibles[*]/#/fuzz_}" bash scripts/build.sh "$dossier" "${options[@]}"

# Sanitiser reports end the run at the first error, with a stack.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The same suppressions as the sanitised suites: reports from libraries the framework calls.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$racine/tests/lsan.supp}"

echo
printf '%-16s %8s %12s  %s\n' target seconds executions result
echec=0
for c in "${cibles[@]}"; do
    travail="$dossier/corpus/$c"
    crashes="$dossier/crashes/$c"
    mkdir -p "$travail" "$crashes"
    journal="$crashes/journal.txt"
    # New inputs go to the build tree's corpus; the committed seeds are only read.
    if "$dossier/fuzz/fuzz_$c" -max_total_time="$duree" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -dict="fuzz/$c.dict" -artifact_prefix="$crashes/" \
        "$travail" "fuzz/corpus/$c" >"$journal" 2>&1; then
        resultat="no crash"
        plante=0
    else
        resultat="CRASH: see $journal"
        plante=1
        echec=1
    fi
    executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal" | tail -1)"
    [[ -z "$executions" ]] && executions="$(grep -o '#[0-9]*' "$journal" | tail -1 | tr -d '#')"
    printf '%-16s %8s %12s  %s\n' "$c" "$duree" "${executions:-?}" "$resultat"
    if ((plante)); then
        grep -E 'ERROR|invariant broken|runtime error|Test unit written' "$journal" | head -5 || true
    fi
done
exit "$echec"
