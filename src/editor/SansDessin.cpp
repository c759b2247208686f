#include "editor/SansDessin.h"

SansDessin& sansDessin()
{
    static SansDessin instance;
    return instance;
}
