#!/usr/bin/env bash
# The built VST3 and LV2 in pluginval, the plug-in validator, at strictness 10: each in fixed
# order, then each in random order with a fixed seed. The validator is no part of the project:
# it is taken from ../shared/tools/ beside the clone (or VELMORA_PLUGINVAL) when it is there, and
# the stage is skipped in one line when it is not. Logs go to BUILD_DIR/pluginval/.
# Usage: scripts/valider.sh [BUILD_DIR]   (default build, as scripts/test.sh leaves it)
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

pluginval="${VELMORA_PLUGINVAL:-$racine/../shared/tools/pluginval}"
if [[ ! -x "$pluginval" ]]; then
    echo "pluginval skipped: no validator at $pluginval"
    exit 0
fi

dossier="${1:-build}"
artefacts="$dossier/src/processor/Velmora_artefacts/Release"
vst3="$artefacts/VST3/Velmora.vst3"
lv2="$artefacts/LV2/Velmora.lv2"
uri="https://tolvren.com/plugins/velmora"
for bundle in "$vst3" "$lv2"; do
    if [[ ! -d "$bundle" ]]; then
        echo "no $bundle: build it first (scripts/test.sh)" >&2
        exit 1
    fi
done
bash scripts/deps.sh xvfb xauth

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
# The framework's LV2 host, which the validator uses, looks for bundles in ~/.lv2 and the
# system's folders only: a private home holds this build's bundle and nothing else.
mkdir -p "$travail/.lv2"
cp -r "$lv2" "$travail/.lv2/"
# After a state load that host refreshes its copy of the parameters from control ports only,
# and the framework's LV2 plug-ins expose theirs as patch properties: in random order the
# state check reads every parameter back stale, for any such plug-in (the LV2 reference
# plug-in eg-params too), so it is left out of the LV2's random-order run.
echo "Plugin state restoration" >"$travail/lv2-sans-etat.txt"

# The instances try to join Kestrova: give them a block of ports nobody listens on, away from
# the tests' (20000-29999) and Kestrova's own.
for ((base = 30000; base < 31000; base += 10)); do
    libre=1
    for ((p = base; p < base + 6; ++p)); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            libre=0
            break
        fi
    done
    ((libre)) && break
done
export TOLVREN_PORT_ESSAI="$base"

journaux="$dossier/pluginval"
mkdir -p "$journaux"
graine=0x757f4cd
echec=0
valider()
{
    local nom="$1" debut=$SECONDS resultat=passed
    shift
    if ! HOME="$travail" xvfb-run -a "$pluginval" --strictness-level 10 --timeout-ms 600000 \
        "$@" >"$journaux/$nom.txt" 2>&1; then
        resultat="FAILED (see $journaux/$nom.txt)"
        echec=1
    fi
    printf '%-16s %4d s  %s\n' "$nom" $((SECONDS - debut)) "$resultat"
    # Each kind of report once, with its count.
    grep -F '!!!' "$journaux/$nom.txt" | sed 's/Test [0-9]*/Test/' | sort | uniq -c |
        sort -rn | head -5 || true
}
valider vst3 --validate "$vst3"
valider lv2 --validate "$uri"
valider vst3-aleatoire --randomise --random-seed "$graine" --validate "$vst3"
valider lv2-aleatoire --randomise --random-seed "$graine" \
    --disabled-tests "$travail/lv2-sans-etat.txt" --validate "$uri"
exit "$echec"
