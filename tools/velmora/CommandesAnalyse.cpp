#include "AutoFichier.h"
#include "Commandes.h"
#include "Entree.h"
#include "Hote.h"
#include "Json.h"
#include "Options.h"
#include "SortieStandard.h"

#include "analysis/Analyseur.h"
#include "analysis/PassageFini.h"
#include "processor/Parametres.h"

#include <iostream>
#include <sstream>

namespace velmora::cli
{
namespace
{

juce::var tableau(const std::array<double, 6>& valeurs)
{
    juce::Array<juce::var> t;
    for (double v : valeurs)
        t.add(nombre(v));
    return t;
}

juce::var versJson(const tolvren::Mesures& m)
{
    auto* o = new juce::DynamicObject();
    o->setProperty("valide", m.valide);
    o->setProperty("duree", nombre(m.duree));
    o->setProperty("stereo", m.stereo);
    o->setProperty("integree", nombre(m.integree));
    o->setProperty("courtTerme", nombre(m.courtTerme));
    o->setProperty("momentanee", nombre(m.momentanee));
    o->setProperty("crete", nombre(m.crete));
    o->setProperty("plr", nombre(m.plr));
    o->setProperty("lra", nombre(m.lra));
    o->setProperty("largeur", nombre(m.largeur));
    o->setProperty("correlation", nombre(m.correlation));
    o->setProperty("bandesValides", m.bandesValides);
    o->setProperty("bandes", tableau(m.bandes));
    o->setProperty("spectreValide", m.spectreValide);
    o->setProperty("stereoGraves", nombre(m.stereoGraves));
    o->setProperty("partBasMedium", nombre(m.partBasMedium));
    o->setProperty("partPresence", nombre(m.partPresence));
    o->setProperty("stereoBandesValides", m.stereoBandesValides);
    o->setProperty("stereoBandes", tableau(m.stereoBandes));
    return juce::var(o);
}

std::string dB(double v, const char* unite)
{
    return std::isfinite(v) ? juce::String(v, 2).toStdString() + " " + unite : std::string("-");
}

std::string texte(const tolvren::Mesures& m)
{
    std::ostringstream t;
    const char* bandes[6] = {"20-60 Hz",    "60-150 Hz", "150-400 Hz",
                             "400-2000 Hz", "2-6 kHz",   "6-14 kHz"};
    t << "valid            " << (m.valide ? "yes" : "no") << "\n"
      << "duration         " << juce::String(m.duree, 2) << " s\n"
      << "integrated       " << dB(m.integree, "LUFS") << "\n"
      << "short-term       " << dB(m.courtTerme, "LUFS") << "\n"
      << "momentary        " << dB(m.momentanee, "LUFS") << "\n"
      << "peak             " << dB(m.crete, "dBFS") << "\n"
      << "PLR              " << dB(m.plr, "dB") << "\n"
      << "LRA              " << dB(m.lra, "LU") << "\n"
      << "stereo           " << (m.stereo ? "yes" : "no") << "\n"
      << "width            " << dB(m.largeur, "dB") << "\n"
      << "correlation      "
      << (std::isfinite(m.correlation) ? juce::String(m.correlation, 3) : "-") << "\n";
    t << "bands" << (m.bandesValides ? "" : " (not valid)") << "\n";
    for (size_t i = 0; i < 6; ++i)
        t << "  " << juce::String(bandes[i]).paddedRight(' ', 14) << dB(m.bandes[i], "dB")
          << "   stereo " << dB(m.stereoBandes[i], "dB") << "\n";
    t << "stereo bass      " << dB(m.stereoGraves, "dB") << "\n"
      << "low-mid share    " << dB(m.partBasMedium, "dB") << "\n"
      << "presence share   " << dB(m.partPresence, "dB") << "\n"
      << "spectrum valid   " << (m.spectreValide ? "yes" : "no") << "\n"
      << "band stereo valid " << (m.stereoBandesValides ? "yes" : "no") << "\n";
    return t.str();
}

void avertirDuManque(const Entree& entree, const char* suite)
{
    if (const auto manque = entree.manque(); !manque.empty())
        std::cerr << "velmora: warning: " << manque << "; " << suite << "\n";
}

} // namespace

int commandeAnalyse(const Arguments& args)
{
    const auto o = lireOptionsAnalyse(args, false);
    Entree entree(o.entree);
    const int canaux = entree.canaux();

    tolvren::Analyseur analyseur;
    analyseur.preparer(entree.frequence(), canaux);
    constexpr int BLOC = 4096;
    juce::AudioBuffer<float> bloc(canaux, BLOC);
    for (int n = BLOC; n == BLOC;)
    {
        n = entree.lire(bloc, BLOC);
        // As for Auto: a non-finite sample is measured as silence.
        for (int c = 0; c < canaux; ++c)
            tolvren::remplacerNonFinis(bloc.getWritePointer(c), n);
        analyseur.ajouter(bloc.getReadPointer(0), canaux == 2 ? bloc.getReadPointer(1) : nullptr,
                          n);
    }
    avertirDuManque(entree, "only those were analysed");
    const auto m = analyseur.mesures();
    ecrireSortie(o.json ? enJson(versJson(m), true) + "\n" : texte(m));
    return 0;
}

int commandeAuto(const Arguments& args)
{
    const auto o = lireOptionsAnalyse(args, true);
    Entree entree(o.entree);
    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    preparer(p, entree.frequence(), entree.canaux(), 512);
    const auto issue = lancerAuto(p, entree, o.nomPiste);
    avertirDuManque(entree, "Auto heard only those");

    if (o.json)
    {
        auto* reglages = new juce::DynamicObject();
        for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
            reglages->setProperty(IDS_PARAMETRES[i], p.valeurs[i]->load());
        auto* racine = new juce::DynamicObject();
        racine->setProperty("summary", issue.texte);
        racine->setProperty("error", issue.erreur);
        racine->setProperty("settings", juce::var(reglages));
        const bool ok = issue.erreur.isEmpty() && issue.analyse.has_value();
        racine->setProperty("profile", ok ? juce::var(issue.analyse->profil) : juce::var());
        racine->setProperty("byName", ok ? juce::var(issue.analyse->parNom) : juce::var());
        racine->setProperty("drive", ok ? nombre(issue.analyse->drive) : juce::var());
        racine->setProperty("saturation", ok ? nombre(issue.analyse->saturation) : juce::var());
        ecrireSortie(enJson(juce::var(racine), true) + "\n");
    }
    else
    {
        juce::String t = issue.texte + "\n";
        if (issue.erreur.isEmpty())
            for (size_t i = 0; i < IDS_PARAMETRES.size(); ++i)
            {
                auto* q = p.parametres.getParameter(IDS_PARAMETRES[i]);
                t << "  " << juce::String(q->getName(64)).paddedRight(' ', 10) << " "
                  << q->getCurrentValueAsText() << " " << q->getLabel() << "\n";
            }
        ecrireSortie(t.toStdString());
    }
    if (issue.erreur.isNotEmpty())
    {
        if (!o.json)
            std::cerr << "velmora: " << issue.texte << "\n";
        return 1;
    }
    return 0;
}

} // namespace velmora::cli
