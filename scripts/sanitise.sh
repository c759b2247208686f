#!/usr/bin/env bash
# The unit suites again, built with AddressSanitizer + UndefinedBehaviorSanitizer (clang), then
# with ThreadSanitizer (GCC). Any report fails the run. Usage: scripts/sanitise.sh [address|thread]...
# Environment: VELMORA_CTEST_ARGS, extra ctest arguments (e.g. -R to run a subset);
# VELMORA_STRESS_SECONDS, the length of the stress test (default here 60: the
# sanitised audio thread is slow, and Auto needs long enough rounds to hear and compute).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
source scripts/arbre.sh

modes=("$@")
((${#modes[@]})) || modes=(address thread)

export VELMORA_STRESS_SECONDS="${VELMORA_STRESS_SECONDS:-60}"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$racine/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$racine/tests/lsan.supp"

for mode in "${modes[@]}"; do
    mapfile -t options < <(options_arbre "$mode")
    # shellcheck disable=SC2046
    bash scripts/deps.sh $(paquets_arbre "$mode")
    dossier="build-$mode"
    echo "== $mode: build"
    debut=$SECONDS
    bash scripts/build.sh "$dossier" "${options[@]}"
    echo "== $mode: built in $((SECONDS - debut)) s; tests"
    debut=$SECONDS
    read -r -a extra <<<"${VELMORA_CTEST_ARGS:-}" # split on spaces, no globbing
    ctest --test-dir "$dossier" --output-on-failure -j 2 --timeout 1200 "${extra[@]}"
    echo "== $mode: tests passed in $((SECONDS - debut)) s"
done
