#!/usr/bin/env bash
# The unit suites again, built with AddressSanitizer + UndefinedBehaviorSanitizer, then with
# ThreadSanitizer. Any report fails the run. Usage: scripts/sanitise.sh [address|thread]...
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/deps.sh

modes=("$@")
((${#modes[@]})) || modes=(address thread)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$racine/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$racine/tests/lsan.supp"

for mode in "${modes[@]}"; do
    dossier="build-$mode"
    echo "== $mode: build"
    bash scripts/build.sh "$dossier" -DVELMORA_SANITISE="$mode" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    echo "== $mode: tests"
    ctest --test-dir "$dossier" --output-on-failure -j 2 --timeout 1200
done
