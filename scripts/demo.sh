#!/usr/bin/env bash
# The main job: install what is missing, build Release what it installs (the plug-ins and the
# tools; scripts/test.sh builds the tests and benchmarks), install them for the current user,
# then render the demo track through Velmora. For all users: cmake --install (see README).
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/deps.sh
VELMORA_CIBLES="Velmora_VST3 Velmora_LV2 Velmora_Standalone velmora velmora-demo" \
    bash scripts/build.sh build

artefacts=build/src/processor/Velmora_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
rm -rf ~/.vst3/Velmora.vst3 ~/.lv2/Velmora.lv2
cp -r "$artefacts/VST3/Velmora.vst3" ~/.vst3/
cp -r "$artefacts/LV2/Velmora.lv2" ~/.lv2/
install -m 755 "$artefacts/Standalone/Velmora" ~/.local/bin/Velmora
install -m 755 build/tools/velmora/velmora ~/.local/bin/velmora
install -D -m 644 docs/velmora.1 ~/.local/share/man/man1/velmora.1
echo "installed: ~/.vst3/Velmora.vst3, ~/.lv2/Velmora.lv2, ~/.local/bin/Velmora (standalone), ~/.local/bin/velmora (CLI, man velmora)"

mkdir -p out
build/tools/demo/velmora-demo out/demo.wav
build/tools/velmora/velmora render out/demo.wav out/demo-velmora.wav --style tape --drive 45 --character 20
echo "demo rendered: $racine/out/demo-velmora.wav (input: $racine/out/demo.wav)"
