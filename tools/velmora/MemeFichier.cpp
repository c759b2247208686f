#include "MemeFichier.h"

#include <sys/stat.h>

namespace velmora::cli
{
namespace
{
bool memeInode(const juce::String& a, const juce::String& b)
{
    struct stat sa = {}, sb = {};
    return ::stat(a.toRawUTF8(), &sa) == 0 && ::stat(b.toRawUTF8(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool existe(const juce::String& chemin)
{
    struct stat st = {};
    return ::stat(chemin.toRawUTF8(), &st) == 0;
}
} // namespace

bool memeFichier(const juce::File& a, const juce::File& b)
{
    const auto ca = a.getFullPathName(), cb = b.getFullPathName();
    if (existe(ca) || existe(cb))
        return memeInode(ca, cb);
    return a.getFileName() == b.getFileName() &&
           memeInode(a.getParentDirectory().getFullPathName(),
                     b.getParentDirectory().getFullPathName());
}

} // namespace velmora::cli
