#!/usr/bin/env bash
# Sourced by the scripts that build a sanitiser tree, so that they all configure it the same way
# (a different option would rebuild the whole framework).
#   address: clang, ASan + UBSan, and the libFuzzer targets with coverage in every library, so
#            scripts/fuzz.sh reuses this tree instead of compiling the framework once more.
#   thread:  GCC, TSan.

# options_arbre MODE: prints the CMake options of that tree, one per line.
options_arbre()
{
    case "$1" in
    address)
        printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITISE=address \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON
        ;;
    thread)
        printf '%s\n' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITISE=thread
        ;;
    *)
        echo "unknown sanitiser tree: $1 (address or thread)" >&2
        return 2
        ;;
    esac
}

# paquets_arbre MODE: what that tree needs beyond scripts/deps.sh.
paquets_arbre()
{
    [[ "$1" == address ]] && echo clang libclang-rt-14-dev
    return 0
}
