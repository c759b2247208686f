#pragma once

// VELMORA_CLONES before a hot function: on x86-64 Linux with GCC it is compiled twice, for
// AVX2 and for the baseline, and the loader picks the one the processor runs. The engine is
// built without fused multiply-adds, so both give the same bits. Elsewhere it is empty.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define VELMORA_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_CLONES
#endif
