#pragma once

#include <cstddef>

namespace essai
{

// Counts heap allocations made by the current thread while an instance is alive: every
// operator new, and malloc/calloc/realloc when no sanitiser owns them.
class CompteurAllocations
{
public:
    CompteurAllocations();
    ~CompteurAllocations();
    std::size_t nombre() const;
};

} // namespace essai
