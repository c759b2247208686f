#pragma once

// VELMORA_SOUS_SANITISEUR is defined in builds under AddressSanitizer or ThreadSanitizer, which
// own malloc and friends, keep freed memory in quarantine and slow every thread down. GCC says
// so with __SANITIZE_*__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SOUS_SANITISEUR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SOUS_SANITISEUR 1
#endif
#endif
