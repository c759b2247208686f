#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted by the root .clang-format; with --fix,
# formats them instead.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/deps.sh clang-format
mapfile -t fichiers < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == --fix ]]; then
    clang-format -i "${fichiers[@]}"
else
    clang-format --dry-run -Werror "${fichiers[@]}"
    echo "${#fichiers[@]} files formatted"
fi
