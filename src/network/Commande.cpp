#include "network/Commande.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tolvren::reseau
{
namespace
{

float versFlottant(double d) noexcept
{
    constexpr double plusGrand = std::numeric_limits<float>::max();
    if (d > plusGrand)
        return std::numeric_limits<float>::infinity();
    if (d < -plusGrand)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d); // NaN stays NaN
}

} // namespace

float valeurRecue(const Jeton* jeton) noexcept
{
    if (jeton == nullptr)
        return 0.0f;
    switch (jeton->genre)
    {
    case Genre::Nombre:
        return versFlottant(nombreJson(jeton->texte));
    case Genre::Vrai:
        return 1.0f;
    case Genre::Chaine:
    {
        // Text sent as a number: read as the framework reads text. A string too long for the
        // buffer holds no number anyone would send; it reads as its first bytes.
        constexpr std::size_t CAPACITE = 512;
        char texte[CAPACITE];
        const auto n = decoderChaine(jeton->texte, texte, CAPACITE);
        return versFlottant(nombreDansTexte({texte, std::min(n, CAPACITE)}));
    }
    case Genre::Objet:
    case Genre::Tableau:
    case Genre::Faux:
    case Genre::Nul:
        break;
    }
    return 0.0f;
}

Commande lireCommande(const char* charge, std::size_t taille, Membres& membres) noexcept
{
    Commande c;
    if (!lireJson(charge, taille, &membres))
        return c;
    c.sorte = Commande::Sorte::Autre;
    const auto* type = membres.estObjet ? membres.chercher("type") : nullptr;
    if (type == nullptr || type->genre != Genre::Chaine)
        return c;
    if (chaineVaut(type->texte, "bienvenue"))
    {
        c.sorte = Commande::Sorte::Bienvenue;
        return c;
    }
    if (!chaineVaut(type->texte, "regler"))
        return c;

    c.sorte = Commande::Sorte::Regler;
    if (const auto* p = membres.chercher("parametre"); p != nullptr && p->genre == Genre::Chaine)
    {
        const auto n = decoderChaine(p->texte, c.parametre.data(), c.parametre.size());
        c.longueurParametre = n <= c.parametre.size() ? n : 0;
    }
    const auto* brut = membres.chercher("brut");
    c.brut = brut != nullptr;
    c.valeur = valeurRecue(c.brut ? brut : membres.chercher("valeur"));
    return c;
}

} // namespace tolvren::reseau
