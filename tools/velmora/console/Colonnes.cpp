/*
 * Turns what is known of an instance into the text of table cells. The COLONNES table drives this:
 * cellule looks the column up, sends one that names a parameter through texteReglage, and chooses
 * the source of the others by their Contenu. Levels and the figures measured with them also need a
 * recent enough measurement, or the cell shows the middle dot.
 */
#include "Colonnes.h"

#include "editor/Formats.h"
#include "editor/Textes.h"
#include "engine/Styles.h"

#include <cmath>

namespace velmora::console
{

using C = Colonne::Contenu;
// The track must stay first, because disposer shrinks index 0. Priority 0 columns are not dropped;
// the others go in the order HOST, LINK, CORR., ADDED, then both levels together.
const std::array<Colonne, NOMBRE_COLONNES> COLONNES = {{
    {C::Piste, "TRACK", 18, false, 0, nullptr},
    {C::Logiciel, "HOST", 14, false, 5, nullptr},
    {C::Reglage, "STYLE", 6, false, 0, "style"},
    {C::Reglage, "DRIVE", 6, true, 0, "drive"},
    {C::Reglage, "TONE", 4, true, 0, "ton"},
    {C::Reglage, "CHARACTER", 9, false, 0, "caractere"},
    {C::Reglage, "LOW CUT", 7, true, 0, "coupeBas"},
    {C::Reglage, "MIX", 5, true, 0, "mix"},
    {C::Reglage, "OUTPUT", 8, true, 0, "sortie"},
    {C::Reglage, "AUTO GAIN", 9, false, 0, "autoGain"},
    {C::Entree, "IN dB", 6, true, 1, nullptr},
    {C::Sortie, "OUT dB", 6, true, 1, nullptr},
    {C::Ajoute, "ADDED", 7, true, 2, nullptr},
    {C::Correction, "CORR.", 8, true, 3, nullptr},
    {C::Age, "LINK", 6, true, 4, nullptr},
}};

namespace
{

constexpr const char* INCONNUE = "\xC2\xB7"; // U+00B7

std::string utf8(const juce::String& s)
{
    return s.toStdString();
}

std::string niveau(double db)
{
    return std::isfinite(db) ? utf8(signe(db, 1)) : INCONNUE;
}

// Whole units, cut rather than rounded: 59.9 gives "59 s", 60 gives "1 min", 3599 gives "59 min"
// and 7199 gives "1 h".
std::string age(double secondes)
{
    constexpr double MINUTE = 60.0, HEURE = 3600.0;
    if (secondes < MINUTE)
        return std::to_string(static_cast<long long>(secondes)) + " s";
    if (secondes < HEURE)
        return std::to_string(static_cast<long long>(secondes / MINUTE)) + " min";
    return std::to_string(static_cast<long long>(secondes / HEURE)) + " h";
}

} // namespace

std::string texteReglage(std::string_view id, double v, std::string_view texteRecu)
{
    if (!std::isfinite(v))
        return texteRecu.empty() ? INCONNUE : std::string(texteRecu);
    if (id == "style")
    {
        // Rounded, then checked as a double, so the cast only sees a valid index: -0.4 becomes
        // style 0, while an index past the last style falls through to the received text.
        const double i = std::round(v);
        if (i >= 0.0 && i < saturateur::NB_STYLES)
            return saturateur::NOMS_STYLES[static_cast<int>(i)];
    }
    else if (id == "drive")
        return utf8(formats::drive(v));
    else if (id == "ton")
        return utf8(formats::ton(v));
    else if (id == "caractere")
        return utf8(formats::caractere(v));
    else if (id == "coupeBas")
        return utf8(formats::coupeBas(v));
    else if (id == "mix")
        return utf8(formats::mix(v));
    else if (id == "sortie")
        return utf8(formats::sortie(v));
    else if (id == "autoGain")
        return v >= 0.5 ? "On" : "Off";
    return texteRecu.empty() ? INCONNUE : std::string(texteRecu);
}

std::string cellule(const Instance& i, std::size_t colonne, double maintenantMs)
{
    const auto& c = COLONNES[colonne];
    // The parameter id decides here, not contenu, so the Reglage case of the switch only serves a
    // column of that kind without an id.
    if (c.reglage != nullptr)
    {
        const auto* p = i.parametre(c.reglage);
        return p == nullptr ? INCONNUE : texteReglage(p->id, p->brut, p->texte);
    }
    const bool frais = maintenantMs - i.niveauxMs < NIVEAUX_PERIMES_MS; // false when never
    switch (c.contenu)
    {
    case C::Piste:
        return i.nom();
    case C::Logiciel:
        return i.logiciel.empty() ? INCONNUE : i.logiciel;
    case C::Entree:
        return frais ? niveau(i.entree) : INCONNUE;
    case C::Sortie:
        return frais ? niveau(i.sortie) : INCONNUE;
    case C::Ajoute:
        return frais && std::isfinite(i.saturation) ? utf8(formats::partAjoutee(i.saturation))
                                                    : INCONNUE;
    case C::Correction:
        return frais && std::isfinite(i.gainAuto) ? utf8(signe(i.gainAuto, 1) + " dB") : INCONNUE;
    case C::Age:
        // The clamp shows "0 s" when the instance joined after maintenantMs was taken.
        return age(std::max(maintenantMs - i.rejointMs, 0.0) / 1000.0);
    case C::Reglage:
        break;
    }
    return INCONNUE;
}

} // namespace velmora::console
