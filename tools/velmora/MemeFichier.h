#pragma once

#include <string>

namespace velmora::cli
{

// Whether two paths name one file, whatever links, "..", hard links or spelling lead there: the
// same device and inode when either exists; when neither does yet, the same name in the same
// folder (so that writing one would create the other).
bool memeFichier(const std::string& a, const std::string& b);

} // namespace velmora::cli
