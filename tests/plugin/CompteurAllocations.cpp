/*
 * Replaces the global allocation functions so that a test can count the heap allocations a stretch
 * of its code makes. Each replacement hands the requested size to noter before taking memory, and
 * noter adds to the totals only while a CompteurAllocations lives on the calling thread. Without a
 * sanitiser the C functions are replaced as well and reach glibc through its __libc_ names; under
 * one, only the operators count.
 */
#include "CompteurAllocations.h"
#include "SousSanitiseur.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Sanitisers own malloc and friends.
#ifndef VELMORA_SOUS_SANITISEUR
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
}
#endif

namespace
{
// Thread-local, so allocations by other threads stay out of the totals and noter needs no lock.
thread_local int profondeur = 0;
thread_local std::size_t compte = 0;
thread_local std::size_t octetsDemandes = 0;

inline void noter(std::size_t n) noexcept
{
    if (profondeur > 0)
    {
        ++compte;
        octetsDemandes += n;
    }
}

// operator new takes its memory here, so that one allocation is counted once, not again by
// the replaced malloc.
inline void* allouer(std::size_t n) noexcept
{
#ifndef VELMORA_SOUS_SANITISEUR
    // operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null, which would read as a failure: hence at least one byte.
    return __libc_malloc(n ? n : 1);
#else
    return std::malloc(n ? n : 1);
#endif
}
} // namespace

namespace essai
{
CompteurAllocations::CompteurAllocations()
{
    // The totals belong to the thread, not to the instance: a second one built inside the first
    // restarts the count for both.
    compte = 0;
    octetsDemandes = 0;
    ++profondeur;
}
CompteurAllocations::~CompteurAllocations()
{
    --profondeur;
}
std::size_t CompteurAllocations::nombre() const
{
    return compte;
}
std::size_t CompteurAllocations::octets() const
{
    return octetsDemandes;
}
} // namespace essai

// Replaced global allocation functions: they count, then defer to malloc/free.
void* operator new(std::size_t n)
{
    noter(n);
    if (void* p = allouer(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    // Counted by the single-object form it forwards to; a noter here would count the allocation
    // twice.
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    noter(n);
    return allouer(n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept
{
    return operator new(n, t);
}
void* operator new(std::size_t n, std::align_val_t a)
{
    noter(n);
    // posix_memalign is not among the functions replaced here, so the request is counted once. Its
    // memory is released with free, which is why the aligned deletes can call that too.
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(a), n ? n : 1) != 0)
        throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n, std::align_val_t a)
{
    return operator new(n, a);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// <new> declares the sized forms only when the compiler enables sized deallocation.
#if !defined(__cpp_sized_deallocation)
void operator delete(void* p, std::size_t) noexcept;
void operator delete[](void* p, std::size_t) noexcept;
void operator delete(void* p, std::size_t, std::align_val_t) noexcept;
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept;
#endif
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#ifndef VELMORA_SOUS_SANITISEUR
// C allocations too, through glibc's own entry points.
extern "C"
{
    void* malloc(std::size_t n)
    {
        noter(n);
        return __libc_malloc(n);
    }
    void* calloc(std::size_t a, std::size_t b)
    {
        noter(a * b);
        return __libc_calloc(a, b);
    }
    void* realloc(void* p, std::size_t n)
    {
        // The whole new size is added, not the growth: taking a block from 100 to 150 bytes counts
        // one allocation of 150.
        noter(n);
        return __libc_realloc(p, n);
    }
}
#endif
