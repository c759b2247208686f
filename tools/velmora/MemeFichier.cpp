#include "MemeFichier.h"

#include "Chemins.h"

#include <sys/stat.h>

namespace velmora::cli
{
namespace
{
bool memeInode(const std::string& a, const std::string& b)
{
    struct stat sa = {}, sb = {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool existe(const std::string& chemin)
{
    struct stat st = {};
    return ::stat(chemin.c_str(), &st) == 0;
}
} // namespace

bool memeFichier(const std::string& a, const std::string& b)
{
    if (existe(a) || existe(b))
        return memeInode(a, b);
    return nomDe(a) == nomDe(b) && memeInode(dossierDe(a), dossierDe(b));
}

} // namespace velmora::cli
