#include "network/Trame.h"

namespace tolvren::reseau
{
namespace
{

void ecrireLE(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
}

} // namespace

std::string trameDe(const juce::var& message)
{
    const auto texte = juce::JSON::toString(message, true, 15);
    const auto taille = texte.getNumBytesAsUTF8();
    if (taille > CHARGE_MAX)
        return {};
    std::string trame;
    trame.reserve(TAILLE_EN_TETE + taille);
    ecrireLE(trame, MAGIE);
    ecrireLE(trame, static_cast<std::uint32_t>(taille));
    trame.append(texte.toRawUTF8(), taille);
    return trame;
}

} // namespace tolvren::reseau
