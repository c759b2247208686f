#pragma once

#include <cstddef>

namespace essai
{

// Counts heap allocations made by the current thread while an instance is alive, each once:
// every operator new, and malloc/calloc/realloc when no sanitiser owns them.
class CompteurAllocations
{
public:
    CompteurAllocations();
    ~CompteurAllocations();
    std::size_t nombre() const;
    // Bytes asked for by those allocations.
    std::size_t octets() const;
};

} // namespace essai
