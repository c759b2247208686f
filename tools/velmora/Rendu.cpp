#include "AutoFichier.h"
#include "Commandes.h"
#include "Hote.h"
#include "Options.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <unistd.h>

namespace velmora::cli
{
namespace
{

void appliquerEtat(VelmoraProcessor& p, const OptionsRendu& o, juce::AudioFormatReader& lecteur)
{
    if (o.etat != juce::File())
    {
        juce::MemoryBlock blob;
        if (!o.etat.existsAsFile() || !o.etat.loadFileAsData(blob))
            throw Erreur{"cannot read state file " + o.etat.getFullPathName().toStdString()};
        p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    }
    for (const auto& [nom, texte] : o.reglages)
    {
        if (nom == "auto")
        {
            const auto issue = lancerAuto(p, lecteur, o.nomPiste);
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
        if (!o.etatSauve.replaceWithData(blob.getData(), blob.getSize()))
            throw Erreur{"cannot write state file " + o.etatSauve.getFullPathName().toStdString()};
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
        const int pourcent = static_cast<int>(100 * fait / total);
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

} // namespace

int commandeRendu(const Arguments& args)
{
    const auto o = lireOptionsRendu(args);

    if (o.entree == o.sortie || o.entree.getLinkedTarget() == o.sortie.getLinkedTarget())
        throw Erreur{"OUT must not be IN"};

    auto lecteur = ouvrir(o.entree);
    const int canaux = static_cast<int>(lecteur->numChannels);
    const double frequence = lecteur->sampleRate;

    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    preparer(p, frequence, canaux, o.bloc);
    appliquerEtat(p, o, *lecteur);
    const int latence = p.getLatencySamples();

    if (!o.sortie.getParentDirectory().isDirectory())
        throw Erreur{"cannot write " + o.sortie.getFullPathName().toStdString()};
    // Written beside OUT and renamed at the end: a failed render leaves no partial file.
    juce::TemporaryFile temporaire(o.sortie);
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    {
        auto flux = temporaire.getFile().createOutputStream();
        if (flux == nullptr || flux->failedToOpen())
            throw Erreur{"cannot write " + o.sortie.getFullPathName().toStdString()};
        juce::WavAudioFormat wav;
        // On success the writer owns the stream.
        ecrivain.reset(wav.createWriterFor(flux.get(), frequence, static_cast<unsigned>(canaux),
                                           o.flottant ? 32 : 24, {}, 0));
        if (ecrivain != nullptr)
            flux.release();
        else
            throw Erreur{"cannot write a WAV file at this rate and channel count"};
    }

    const juce::int64 longueur = lecteur->lengthInSamples;
    juce::AudioBuffer<float> bloc(canaux, o.bloc);
    juce::MidiBuffer midi;
    Progression progression(longueur);
    juce::int64 lus = 0, ecrits = 0, aJeter = latence;

    // The input is followed by `latence` samples of silence so the tail comes out; the first
    // `latence` output samples are dropped, which lines OUT up with IN sample for sample.
    while (ecrits < longueur)
    {
        const int m = o.bloc;
        bloc.clear();
        const int aLire = static_cast<int>(std::clamp<juce::int64>(longueur - lus, 0, m));
        if (aLire > 0 && !lecteur->read(&bloc, 0, aLire, lus, true, canaux == 2))
            throw Erreur{"read error in " + o.entree.getFullPathName().toStdString()};
        lus += aLire;
        p.processBlock(bloc, midi);

        const int debut = static_cast<int>(std::min<juce::int64>(aJeter, m));
        aJeter -= debut;
        const int utiles = static_cast<int>(std::min<juce::int64>(m - debut, longueur - ecrits));
        if (utiles > 0)
        {
            if (!ecrivain->writeFromAudioSampleBuffer(bloc, debut, utiles))
                throw Erreur{"write error on " + o.sortie.getFullPathName().toStdString()};
            ecrits += utiles;
        }
        progression.avancer(ecrits);
    }

    ecrivain.reset();
    if (!temporaire.overwriteTargetFileWithTemporary())
        throw Erreur{"cannot write " + o.sortie.getFullPathName().toStdString()};
    return 0;
}

} // namespace velmora::cli
