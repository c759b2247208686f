#pragma once

#include <atomic>

namespace velmora
{

// Lock-free helpers for the meter block: the audio thread publishes with these, each value
// has one reader that takes it with exchange(0).

// Raises a to v if v is larger; never lowers it.
template <typename T> inline void leverMaximum(std::atomic<T>& a, T v) noexcept
{
    T ancien = a.load(std::memory_order_relaxed);
    while (v > ancien && !a.compare_exchange_weak(ancien, v, std::memory_order_relaxed))
    {
    }
}

template <typename T> inline void ajouterAtomique(std::atomic<T>& a, T v) noexcept
{
    T ancien = a.load(std::memory_order_relaxed);
    while (!a.compare_exchange_weak(ancien, ancien + v, std::memory_order_relaxed))
    {
    }
}

} // namespace velmora
