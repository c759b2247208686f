/*
 * Turns a passage and a track name into the auto-setting. The passage is cleaned and measured,
 * name and measurements pick a profile row, the row fixes style, low cut and target, and the Drive
 * search compares engine passes with that target. Each step reads what the previous one produced,
 * so the order is fixed; a passage that is too short leaves early with an error text and default
 * values.
 */
#include "auto/CalculAuto.h"

#include "analysis/Analyseur.h"
#include "analysis/PassageFini.h"
#include "analysis/PisteDuSon.h"
#include "analysis/SaturationMesuree.h"
#include "auto/FamilleDuNom.h"
#include "auto/MesureAnticipee.h"
#include "auto/Profils.h"
#include "auto/RechercheDrive.h"

#include <algorithm>
#include <cmath>

namespace saturateur
{

std::pair<int, bool> choisirProfil(int famille, const tolvren::Mesures& m,
                                   const tolvren::Passage& passage, double sampleRate)
{
    using namespace tolvren::mixauto;
    if (famille == Inconnue)
        return {pisteDuSon(passage, sampleRate, m), false};
    if (famille == Bus)
        return {11, true};

    const auto& b = m.bandes;
    // Both bands must be weak for a contradiction: -12 dB is about 6 % of the six-band total, and
    // the -15 dB used for the highs about 3 %.
    const bool sansGraves =
        (famille == Kick || famille == Basse || famille == Sub) && std::max(b[0], b[1]) < -12.0;
    const bool sansAigus = famille == Percussions && std::max(b[4], b[5]) < -15.0;
    // Without valid measurements the name stands. The two low-end rows below can only be reached
    // by a percussion name, since sansGraves means both low bands are under -12; likewise the row
    // for highs only serves the low-end names.
    if (m.valide && m.bandesValides && (sansGraves || sansAigus))
    {
        // The name contradicts the sound: the sound decides.
        if (b[0] > -3.0)
            return {7, true};
        if (std::max(b[0], b[1]) > -4.0)
            return {6, true};
        if (b[5] > -8.0 || b[4] > -5.0)
            return {4, true};
        return {pisteDuSon(passage, sampleRate, m), false};
    }
    return {profilDeFamille(static_cast<Famille>(famille)), true};
}

Analyse analyser(const tolvren::Passage& source, double sampleRate, const std::string& nomPiste)
{
    Analyse a;
    // Under half a second (truncated to whole samples) is refused; a rate that is not a number
    // refuses nothing rather than converting NaN to an integer.
    const double moitie = std::isfinite(sampleRate) ? std::trunc(0.5 * sampleRate) : 0.0;
    if (source.longueur < moitie)
    {
        a.erreur = "je n'ai pas assez entendu : relance la lecture";
        return a;
    }

    // Non-finite samples count as silence for the measurements and the Drive search alike.
    const tolvren::PassageFini fini(source);
    // May point into copies owned by fini, so fini has to outlive every use. mesures, whose lambda
    // refers to passage, is declared later and therefore destroyed first.
    const tolvren::Passage& passage = fini.passage();

    tolvren::Mesures m;
    {
        const bool deux = passage.nbCanaux >= 2;
        tolvren::Analyseur analyseur;
        analyseur.preparer(sampleRate, deux ? 2 : 1);
        if (passage.canaux != nullptr && passage.nbCanaux >= 1)
        {
            if (passage.efface)
            {
                // A cleared passage may hold stale samples, so zeros of the same length are fed
                // instead.
                const std::vector<float> zeros(static_cast<size_t>(passage.longueur), 0.0f);
                analyseur.ajouter(zeros.data(), zeros.data(), passage.longueur);
            }
            else
                analyseur.ajouter(passage.canaux[0], deux ? passage.canaux[1] : nullptr,
                                  passage.longueur);
        }
        m = analyseur.mesures();
    }

    const auto [profil, parNom] =
        choisirProfil(tolvren::mixauto::familleDuNom(nomPiste), m, passage, sampleRate);
    a.profil = profil;
    a.parNom = parNom;
    // The clamp protects the table lookup alone; a.profil keeps the number as chosen.
    const ProfilAuto& p = PROFILS_AUTO[std::clamp(profil, 0, NB_PROFILS - 1)];
    a.style = p.style;
    a.coupeBas = p.coupeBas;
    a.cible = p.cible;

    // Each measurement is a full engine pass over the passage; the likely next one runs on the
    // second core meanwhile.
    MesureAnticipee mesures(
        [&passage, sampleRate, style = a.style, coupeBas = a.coupeBas](double drive)
        { return saturationMesuree(passage, sampleRate, style, drive, coupeBas); });
    // The first callback returns the saturation at a Drive; the second only announces a Drive and
    // returns nothing to the search.
    const RechercheDrive r = chercherDrive(
        a.cible, [&](double drive) { return mesures.mesurer(drive); },
        [&](double drive) { mesures.anticiper(drive); });
    a.drive = r.drive;
    a.saturation = r.saturation;
    a.driveMax = r.driveMax;
    return a;
}

tolvren::autoreglage::Resultat calculerAuto(const tolvren::Passage& passage, double sampleRate,
                                            const std::string& nomPiste)
{
    // A refused analysis takes this path too, carrying its error text.
    return resultatDe(analyser(passage, sampleRate, nomPiste));
}

} // namespace saturateur
