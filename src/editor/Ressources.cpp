#include "editor/Ressources.h"

#include "DecorClair.h"

namespace decorclair
{

const void* donnees()
{
    return decor_clair_jpg;
}

int tailleDonnees()
{
    return decor_clair_jpgSize;
}

} // namespace decorclair
