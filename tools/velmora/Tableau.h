#pragma once

#include <string>
#include <vector>

namespace velmora::cli
{

using LigneDeTableau = std::vector<std::string>;

// Rows of UTF-8 cells as aligned columns: each column as wide as its widest cell, in characters
// rather than bytes, and two spaces after it; no spaces at the end of a line. A row with fewer
// cells than the widest lets its last cell run on past the columns it does not fill (a failed
// file's message in the batch table) without widening them. `retrait` goes before each line.
std::string aligner(const std::vector<LigneDeTableau>& lignes, const std::string& retrait = {});

} // namespace velmora::cli
