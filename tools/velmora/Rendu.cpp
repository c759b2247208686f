#include "AutoFichier.h"
#include "Commandes.h"
#include "Entree.h"
#include "FichierEtat.h"
#include "FichierSortie.h"
#include "Hote.h"
#include "MemeFichier.h"
#include "Options.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <unistd.h>

namespace velmora::cli
{
namespace
{

// Refuses any command line that would write over one of its own files.
void verifierChemins(const OptionsRendu& o)
{
    const bool etat = o.etat != juce::File(), sauve = o.etatSauve != juce::File();
    if (memeFichier(o.entree, o.sortie))
        throw Erreur{"OUT must not be IN"};
    if (etat && memeFichier(o.etat, o.sortie))
        throw Erreur{"OUT must not be the --state file"};
    if (sauve && memeFichier(o.etatSauve, o.entree))
        throw Erreur{"--save-state must not name IN"};
    if (sauve && memeFichier(o.etatSauve, o.sortie))
        throw Erreur{"--save-state must not name OUT"};
    if (sauve && etat && memeFichier(o.etatSauve, o.etat))
        throw Erreur{"--save-state must not name the --state file"};
}

void appliquerEtat(VelmoraProcessor& p, const OptionsRendu& o, Entree& entree)
{
    if (o.etat != juce::File())
    {
        const auto blob = lireEtat(o.etat);
        p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }
    for (const auto& [nom, texte] : o.reglages)
    {
        if (nom == "auto")
        {
            const auto issue = lancerAuto(p, entree, o.nomPiste);
            if (issue.erreur.isNotEmpty())
                throw Erreur{issue.texte.toStdString()};
            std::cerr << issue.texte << "\n";
            continue;
        }
        appliquerOption(p.parametres, nom, texte);
    }
    if (o.etatSauve != juce::File())
    {
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        ecrireEtat(o.etatSauve, blob);
    }
}

class Progression
{
public:
    explicit Progression(juce::int64 longueur)
        : total(longueur), actif(longueur > 0 && isatty(2) != 0)
    {
    }
    ~Progression()
    {
        if (actif && dernier >= 0)
            std::cerr << "\n";
    }
    void avancer(juce::int64 fait)
    {
        if (!actif)
            return;
        const int pourcent = static_cast<int>(std::min<juce::int64>(100, 100 * fait / total));
        if (pourcent == dernier)
            return;
        dernier = pourcent;
        const int plein = pourcent * 40 / 100;
        std::cerr << "\r[" << std::string(static_cast<size_t>(plein), '#')
                  << std::string(static_cast<size_t>(40 - plein), ' ') << "] " << pourcent << " %"
                  << std::flush;
    }

private:
    juce::int64 total;
    bool actif;
    int dernier = -1;
};

// What a fixed-point file cannot hold: samples beyond full scale, which the writer clips.
struct Ecretage
{
    juce::int64 ecretes = 0;
    float crete = 0.0f;

    void compter(const juce::AudioBuffer<float>& b, int debut, int n)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const float* x = b.getReadPointer(c, debut);
            for (int i = 0; i < n; ++i)
            {
                const float a = std::abs(x[i]);
                ecretes += a > 1.0f ? 1 : 0;
                crete = std::max(crete, a);
            }
        }
    }
};

juce::String enDecibels(float gain)
{
    const float db = juce::Decibels::gainToDecibels(gain);
    return juce::String(db > 0.0f ? "+" : "") + juce::String(db, 2);
}

} // namespace

int commandeRendu(const Arguments& args)
{
    const auto o = lireOptionsRendu(args);
    verifierChemins(o);

    Entree entree(o.entree);
    const int canaux = entree.canaux();
    const double frequence = entree.frequence();

    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    preparer(p, frequence, canaux, o.bloc);
    appliquerEtat(p, o, entree);
    entree.recommencer();
    const int latence = p.getLatencySamples();

    FichierSortie sortie(o.sortie, "OUT");
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    {
        auto flux = sortie.flux();
        juce::WavAudioFormat wav;
        // On success the writer owns the stream.
        ecrivain.reset(wav.createWriterFor(flux.get(), frequence, static_cast<unsigned>(canaux),
                                           o.flottant ? 32 : 24, {}, 0));
        if (ecrivain == nullptr)
            throw Erreur{"cannot write a WAV file at this rate and channel count"};
        flux.release();
    }

    juce::AudioBuffer<float> bloc(canaux, o.bloc);
    juce::MidiBuffer midi;
    Ecretage ecretage;
    juce::int64 lus = 0, ecrits = 0, aJeter = latence;
    bool finEntree = false;
    auto progression = std::make_unique<Progression>(entree.promis());

    // The input is followed by silence until its last frame has come out; the first `latence`
    // output frames are dropped, which lines OUT up with IN frame for frame. Where the input
    // ends is only known once reading meets it.
    while (!finEntree || ecrits < lus)
    {
        const int m = o.bloc;
        if (finEntree)
            bloc.clear();
        else
        {
            const int n = entree.lire(bloc, m);
            lus += n;
            finEntree = n < m;
        }
        p.processBlock(bloc, midi);

        const int debut = static_cast<int>(std::min<juce::int64>(aJeter, m));
        aJeter -= debut;
        const int utiles = static_cast<int>(std::min<juce::int64>(m - debut, lus - ecrits));
        if (utiles > 0)
        {
            if (!o.flottant)
                ecretage.compter(bloc, debut, utiles);
            if (!ecrivain->writeFromAudioSampleBuffer(bloc, debut, utiles))
            {
                sortie.verifier();
                throw Erreur{"write error on OUT " + o.sortie.getFullPathName().toStdString()};
            }
            ecrits += utiles;
        }
        progression->avancer(ecrits);
    }
    progression.reset();

    ecrivain.reset(); // completes the header
    sortie.terminer();

    if (const auto manque = entree.manque(); !manque.empty())
        std::cerr << "velmora: warning: " << manque << "; OUT holds those " << lus << " frames\n";
    if (ecretage.ecretes > 0)
        std::cerr << "velmora: warning: " << ecretage.ecretes
                  << " samples clipped in the 24-bit OUT (peak " << enDecibels(ecretage.crete)
                  << " dBFS); --float keeps them\n";
    return 0;
}

} // namespace velmora::cli
