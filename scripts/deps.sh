#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing Velmora. Idempotent:
# apt-get only runs when a package is missing.
set -euo pipefail

paquets=(
    cmake ninja-build ccache pkg-config g++
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxcursor-dev libxinerama-dev libxrandr-dev libxrender-dev libxcomposite-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    libgtest-dev libbenchmark-dev
    libncurses-dev tmux
    "$@"
)

manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done

if ((${#manquants[@]})); then
    echo "installing: ${manquants[*]}"
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${manquants[@]}" >/dev/null
fi
