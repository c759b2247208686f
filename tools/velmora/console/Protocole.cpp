/*
 * Turns one JSON payload into a MessageRecu. lireMessage parses the outer object, picks the kind
 * from its "type" and copies out the fields of that kind through texteDe and nombreDe; lireListe
 * does the same for the entries of a parameter list. Strings are copied into the result, while the
 * parse tables stay in the caller's EspaceLecture, which is reused from call to call.
 */
#include "Protocole.h"

#include <algorithm>
#include <array>

namespace velmora::console
{

using tolvren::reseau::Genre;
using tolvren::reseau::Jeton;
using tolvren::reseau::Membres;

std::string texteDe(const Jeton* jeton, std::size_t max)
{
    if (jeton == nullptr || jeton->genre != Genre::Chaine)
        return {};
    // Decoding never lengthens a string token.
    std::string texte(jeton->texte.size(), '\0');
    texte.resize(tolvren::reseau::decoderChaine(jeton->texte, texte.data(), texte.size()));
    if (texte.size() > max)
    {
        // texte[fin] is the first byte cut off: while it is a UTF-8 continuation byte (10xxxxxx)
        // the cut would split a character, so it moves back. With max 256 and a two-byte character
        // at 255 and 256, fin stops at 255 and the whole character goes.
        auto fin = max;
        while (fin > 0 && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80)
            --fin;
        texte.resize(fin);
    }
    return texte;
}

double nombreDe(const Jeton* jeton)
{
    if (jeton == nullptr || jeton->genre != Genre::Nombre)
        return INCONNU;
    return tolvren::reseau::nombreJson(jeton->texte);
}

namespace
{

std::vector<ParametreRecu> lireListe(const Jeton& liste, Membres& element)
{
    std::array<Jeton, PARAMETRES_MAX> elements{};
    const auto n =
        std::min(tolvren::reseau::elementsDuTableau(liste.texte, elements.data(), elements.size()),
                 elements.size());
    std::vector<ParametreRecu> parametres;
    for (std::size_t k = 0; k < n; ++k)
    {
        // An entry is parsed again from its own text into element, not into the message's table,
        // which lireMessage still holds. One that is not an object or fails to parse is skipped
        // and the rest are kept.
        const auto& e = elements[k].texte;
        if (elements[k].genre != Genre::Objet ||
            !tolvren::reseau::lireJson(e.data(), e.size(), &element))
            continue;
        ParametreRecu p;
        p.id = texteDe(element.chercher("id"));
        if (p.id.empty())
            continue; // nothing could name it
        p.nom = texteDe(element.chercher("nom"));
        p.texte = texteDe(element.chercher("texte"));
        p.valeur = nombreDe(element.chercher("valeur"));
        p.brut = nombreDe(element.chercher("brut"));
        parametres.push_back(std::move(p));
    }
    return parametres;
}

} // namespace

MessageRecu lireMessage(const char* charge, std::size_t taille, EspaceLecture& espace)
{
    using Sorte = MessageRecu::Sorte;
    MessageRecu m;
    auto& membres = espace.message;
    if (!tolvren::reseau::lireJson(charge, taille, &membres))
        return m;
    // The text parsed, so it is no longer Invalide; it stays Autre unless a branch below finds
    // what its type requires.
    m.sorte = Sorte::Autre;
    const auto* type = membres.estObjet ? membres.chercher("type") : nullptr;
    if (type == nullptr || type->genre != Genre::Chaine)
        return m;
    const auto chaine = [&](const char* nom) { return texteDe(membres.chercher(nom)); };
    const auto liste = [&]() -> const Jeton*
    {
        const auto* j = membres.chercher("parametres");
        return j != nullptr && j->genre == Genre::Tableau ? j : nullptr;
    };
    const auto est = [&](const char* t) { return tolvren::reseau::chaineVaut(type->texte, t); };

    if (est("bonjour"))
    {
        m.id = chaine("id");
        if (m.id.empty())
            return m;
        m.sorte = Sorte::Bonjour;
        m.plugin = chaine("plugin");
        m.version = chaine("version");
        m.piste = chaine("piste");
        m.logiciel = chaine("logiciel");
        if (const auto* l = liste())
            m.parametres = lireListe(*l, espace.element);
    }
    else if (est("parametres"))
    {
        // Without an array the message stays Autre, so a malformed one cannot empty the list an
        // instance already has.
        if (const auto* l = liste())
        {
            m.sorte = Sorte::Parametres;
            m.parametres = lireListe(*l, espace.element);
        }
    }
    else if (est("piste"))
    {
        if (const auto* p = membres.chercher("piste"); p != nullptr && p->genre == Genre::Chaine)
        {
            m.sorte = Sorte::Piste;
            m.piste = texteDe(p);
        }
    }
    else if (est("mesures"))
    {
        m.sorte = Sorte::Mesures;
        m.entree = nombreDe(membres.chercher("entree"));
        m.sortie = nombreDe(membres.chercher("sortie"));
        m.saturation = nombreDe(membres.chercher("saturation"));
        m.gainAuto = nombreDe(membres.chercher("gainAuto"));
    }
    return m;
}

} // namespace velmora::console
