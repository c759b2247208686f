#include "Cadre.h"
#include "Entree.h"
#include "Options.h"

#include "processor/Parametres.h"

#include <algorithm>
#include <cmath>
#include <iostream>

// The command line of the velmora tool: one argument per line, the command's name first.
// batch takes render's options but no --save-state or --track-name, and 1 to FILS_MAX workers.
// Parsing either succeeds or throws the tool's own Erreur, a usage error (exit status 2: parsing
// touches no file), anything else escaping being a crash;
// a parsed render option sets its parameter to the value typed, clamped and snapped to the
// parameter's step, never to anything out of range.
//
// After a first line "entree", the rest is an input file as the tool opens it: refused with the
// tool's own Erreur, or opened with one or two channels at a supported rate and read to its end,
// never yielding more frames than its header promised, nor, for formats read straight from their
// bytes, than the bytes hold.

namespace
{
using namespace velmora::cli;
using namespace velmora::fuzz;

std::vector<std::string> lignes(const uint8_t* octets, size_t taille)
{
    std::vector<std::string> l(1);
    for (size_t i = 0; i < taille; ++i)
        if (octets[i] == '\n')
            l.emplace_back();
        else
            l.back().push_back(static_cast<char>(octets[i]));
    if (l.size() > 1 && l.back().empty())
        l.pop_back();
    return l;
}

void verifierOption(VelmoraProcessor& p, const std::string& nom, const std::string& texte)
{
    auto* q = parametreDeLOption(p.parametres, nom);
    const auto& plage = q->getNormalisableRange();
    const float voulu = juce::jlimit(plage.start, plage.end, lireValeur(*q, texte));
    const float obtenu = p.parametres.getRawParameterValue(q->getParameterID())->load();
    const float tolerance = 0.5f * plage.interval + 1e-4f * (plage.end - plage.start);
    if (!(std::abs(obtenu - voulu) <= tolerance))
        echec("--" + nom + " " + texte + " set " + std::to_string(obtenu) + " instead of " +
              std::to_string(voulu));
}

void reglages(const OptionsRendu& o)
{
    if (o.bloc < 1 || o.bloc > 999999)
        echec("block size " + std::to_string(o.bloc));

    auto& p = processeur(0);
    for (auto* q : p.getParameters())
        q->setValueNotifyingHost(q->getDefaultValue());
    for (const auto& [nom, texte] : o.reglages)
    {
        if (nom == "auto") // runs the Auto computation on the input file
            continue;
        try
        {
            appliquerOption(p.parametres, nom, texte);
        }
        catch (const Erreur&)
        {
            continue;
        }
        verifierOption(p, nom, texte);
    }
    verifierPlages(p, "after the options");
}

void rendu(const Arguments& args)
{
    reglages(lireOptionsRendu(args, processeur(0).parametres));
}

// Every file of a batch is its own track: one state file or track name cannot serve them all.
void lot(const Arguments& args)
{
    const auto o = lireOptionsLot(args, processeur(0).parametres);
    if (o.fils < 0 || o.fils > FILS_MAX)
        echec("--jobs " + std::to_string(o.fils));
    if (!o.rendu.etatSauve.empty() || !o.rendu.nomPiste.empty())
        echec("batch took --save-state or --track-name");
    reglages(o.rendu);
}
void entree(const uint8_t* octets, size_t taille)
{
    constexpr int BLOC = 4096;
    constexpr juce::int64 LECTURE_MAX = 1 << 20; // keeps each input fast; the end comes sooner
    Entree e(std::make_unique<juce::MemoryInputStream>(octets, taille, false), "entree");
    if (e.canaux() < 1 || e.canaux() > 2 || !frequenceAcceptee(e.frequence()))
        echec("opened " + std::to_string(e.canaux()) + " channels at " +
              std::to_string(e.frequence()) + " Hz");
    juce::AudioBuffer<float> bloc(e.canaux(), BLOC);
    juce::int64 lus = 0;
    for (int n = BLOC; n == BLOC && lus < LECTURE_MAX;)
    {
        n = e.lire(bloc, BLOC);
        lus += n;
    }
    if (lus < 1 || lus > e.promis())
        echec("read " + std::to_string(lus) + " frames of " + std::to_string(e.promis()));
    if (e.octetsParTrame() > 0 && lus * e.octetsParTrame() > static_cast<juce::int64>(taille))
        echec("read " + std::to_string(lus) + " frames from " + std::to_string(taille) + " bytes");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* octets, size_t taille)
{
    // Out-of-range warnings would drown the fuzzer's own output.
    std::cerr.setstate(std::ios::badbit);

    static const std::string ENTREE = "entree\n";
    if (taille >= ENTREE.size() && std::equal(ENTREE.begin(), ENTREE.end(), octets))
    {
        try
        {
            entree(octets + ENTREE.size(), taille - ENTREE.size());
        }
        catch (const Erreur&)
        {
        }
        return 0;
    }

    const auto l = lignes(octets, taille);
    const Arguments args(l.begin() + 1, l.end());
    try
    {
        if (l[0] == "render")
            rendu(args);
        else if (l[0] == "batch")
            lot(args);
        else if (l[0] == "info")
        {
            const auto o = lireOptionsInfo(args);
            if (!frequenceAcceptee(o.frequence) || (o.canaux != 1 && o.canaux != 2))
                echec("info accepted rate " + std::to_string(o.frequence) + " channels " +
                      std::to_string(o.canaux));
        }
        else if (l[0] == "analyse" || l[0] == "auto")
            lireOptionsAnalyse(args, l[0] == "auto");
    }
    catch (const Erreur& e)
    {
        if (e.code != CODE_USAGE)
            echec("parsing failed with exit status " + std::to_string(e.code) + ": " + e.message);
    }
    return 0;
}
