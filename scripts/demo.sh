#!/usr/bin/env bash
# The main job: install what is missing, build Release, install the plug-ins and the tools for
# the current user, then render the demo track through Velmora.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"

bash scripts/deps.sh
bash scripts/build.sh build

artefacts=build/src/processor/Velmora_artefacts/Release
mkdir -p ~/.vst3 ~/.lv2 ~/.local/bin
rm -rf ~/.vst3/Velmora.vst3 ~/.lv2/Velmora.lv2
cp -r "$artefacts/VST3/Velmora.vst3" ~/.vst3/
cp -r "$artefacts/LV2/Velmora.lv2" ~/.lv2/
install -m 755 "$artefacts/Standalone/Velmora" ~/.local/bin/Velmora
install -m 755 build/tools/velmora/velmora ~/.local/bin/velmora
echo "installed: ~/.vst3/Velmora.vst3, ~/.lv2/Velmora.lv2, ~/.local/bin/Velmora (standalone), ~/.local/bin/velmora (CLI)"

mkdir -p out
build/tools/demo/velmora-demo out/demo.wav
build/tools/velmora/velmora render out/demo.wav out/demo-velmora.wav --style tape --drive 45 --character 20
echo "demo rendered: $racine/out/demo-velmora.wav (input: $racine/out/demo.wav)"
