#include "auto/CalculAuto.h"
#include "auto/Profils.h"
#include "engine/Styles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace saturateur
{
namespace
{

// Nearest integer, ties to even, whatever the floating-point rounding mode.
long entierPair(double x)
{
    const double bas = std::floor(x);
    const double reste = x - bas;
    long n = static_cast<long>(bas);
    if (reste > 0.5 || (reste == 0.5 && n % 2 != 0))
        ++n;
    return n;
}

// One decimal under 10, a whole number otherwise, with a decimal comma.
std::string pourcentage(double p)
{
    char texte[64];
    std::snprintf(texte, sizeof texte, p < 10.0 ? "%.1f" : "%.0f", p);
    std::string s = texte;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

} // namespace

tolvren::autoreglage::Resultat resultatDe(const Analyse& a)
{
    tolvren::autoreglage::Resultat r;
    if (!a.erreur.empty())
    {
        r.erreur = a.erreur;
        return r;
    }

    r.valeursProposees = {
        {"style", static_cast<float>(a.style)},
        {"drive", static_cast<float>(a.drive)},
        {"coupeBas", static_cast<float>(a.coupeBas)},
        {"caractere", 0.0f},
        {"ton", 0.0f},
        {"mix", 100.0f},
        {"sortie", 0.0f},
        {"autoGain", 1.0f},
    };

    std::string m = nomDuProfil(a.profil);
    if (!a.parNom)
        m += D_APRES_LE_SON;
    m += " → ";
    m += NOMS_STYLES[std::clamp(a.style, 0, NB_STYLES - 1)];
    m += ", Drive " + std::to_string(entierPair(a.drive));
    m += " % : " + pourcentage(100.0 * std::pow(10.0, a.saturation / 20.0));
    m += " % d'harmoniques";
    if (a.driveMax)
        m += " (Drive au maximum)";
    if (a.coupeBas > 10.5)
        m += ", Low Cut " + std::to_string(entierPair(a.coupeBas)) + " Hz";
    m += ", volume compensé";
    r.message = std::move(m);
    return r;
}

} // namespace saturateur
