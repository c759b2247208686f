#include "network/Port.h"

#include <cerrno>
#include <cstdlib>

namespace tolvren::reseau
{

int portDepuisTexte(const char* texte)
{
    if (texte == nullptr)
        return PORT_DEFAUT;
    // strtol rather than atoi: same reading, but no undefined result on overflow.
    errno = 0;
    const long v = std::strtol(texte, nullptr, 10);
    if (errno != 0 || v < 1025 || v > 65535 - (NOMBRE_PORTS - 1))
        return PORT_DEFAUT;
    return static_cast<int>(v);
}

int premierPort()
{
    static const int port = portDepuisTexte(std::getenv("TOLVREN_PORT_ESSAI"));
    return port;
}

} // namespace tolvren::reseau
