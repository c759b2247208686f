#pragma once

// VELMORA_CLONES before a hot function: on x86-64 Linux with GCC it is compiled three times,
// for AVX-512 (x86-64-v4), AVX2 and the baseline, and the loader picks the best one the
// processor runs. The engine is built without fused multiply-adds (-ffp-contract=off), so
// every version gives the same bits. Elsewhere it is empty, and under ThreadSanitizer too: the
// clones' resolver runs before that runtime is ready. Where VELMORA_VERSIONS is 1, a function
// may instead be written in versions of its own per instruction set (GCC's function
// multiversioning, target("arch=x86-64-v4"), target("avx2"), target("default")), when the best
// code differs by more than the instructions.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) &&         \
    !defined(__SANITIZE_THREAD__)
#define VELMORA_VERSIONS 1
#define VELMORA_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define VELMORA_VERSIONS 0
#define VELMORA_CLONES
#endif

// After a lambda's parameter list: always inline it, so that it is compiled into each version
// of the function that calls it.
#if defined(__GNUC__)
#define VELMORA_EN_LIGNE __attribute__((always_inline))
#else
#define VELMORA_EN_LIGNE
#endif

// VELMORA_SOUS_CONTROLE: 1 in a build under a sanitiser. Their instrumentation of the curves'
// eight-lane lockstep loops took clang more than half an hour on one file; such builds run
// those loops one lane wide, the same operations per value.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SOUS_CONTROLE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(undefined_behavior_sanitizer)
#define VELMORA_SOUS_CONTROLE 1
#endif
#endif
#ifndef VELMORA_SOUS_CONTROLE
#define VELMORA_SOUS_CONTROLE 0
#endif
