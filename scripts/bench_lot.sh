#!/usr/bin/env bash
# velmora batch on a session of 16 stems of 60 s stereo (48 kHz, 24-bit) with --auto: wall time
# with one and two workers (hyperfine), and peak memory of each run, whose difference is what a
# worker adds. Usage: scripts/bench_lot.sh [runs, default 3]
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
tours="${1:-3}"

bash scripts/deps.sh sox hyperfine time util-linux
VELMORA_CIBLES="velmora" flock /tmp/velmora-build.lock bash scripts/build.sh build
velmora="$racine/build/tools/velmora/velmora"

dossier="$(mktemp -d)"
trap 'rm -rf "$dossier"' EXIT
mkdir "$dossier/stems"
noms=("Kick In" "Kick Out" "Snare Top" "Snare Bottom" "Hi Hat" "Tom 1" "Bass DI" "Bass Amp"
    "808 Sub" "Lead Vocal" "Backing Vox" "Gtr L" "Gtr R" "Pad" "Keys" "FX Riser")
for i in "${!noms[@]}"; do
    f=$((55 * (i % 8 + 1)))
    # Two slightly detuned partials per channel, a slow tremolo, some noise: a sound Auto can hear.
    sox -q -n -r 48000 -b 24 "$dossier/stems/${noms[$i]}.wav" synth 60 \
        sine "$f" sine "$((f + 2))" pinknoise channels 2 tremolo 3 40 gain -12
done

uptime
hyperfine --runs "$tours" --prepare "rm -rf '$dossier/out'" \
    "'$velmora' batch '$dossier/stems' '$dossier/out' --auto --jobs 1" \
    "'$velmora' batch '$dossier/stems' '$dossier/out' --auto --jobs 2"

for n in 1 2; do
    rm -rf "$dossier/out"
    /usr/bin/time -f "--jobs $n: %e s wall, %M KiB max RSS" \
        "$velmora" batch "$dossier/stems" "$dossier/out" --auto --jobs "$n" >/dev/null
done
