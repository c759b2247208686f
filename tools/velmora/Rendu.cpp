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

struct OptionsRendu
{
    juce::File entree, sortie, etat, etatSauve;
    int bloc = 512;
    bool flottant = false;
    std::string nomPiste;
    std::vector<std::pair<std::string, std::string>> reglages; // option name, value, in order
};

juce::File fichier(const std::string& chemin)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(chemin));
}

OptionsRendu lireOptions(const Arguments& args)
{
    OptionsRendu o;
    std::vector<std::string> positionnels;
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string a = args[i];
        if (a.rfind("--", 0) != 0 || a.size() == 2)
        {
            positionnels.push_back(a);
            continue;
        }
        std::string valeur;
        bool aValeur = false;
        if (const auto egal = a.find('='); egal != std::string::npos)
        {
            valeur = a.substr(egal + 1);
            a = a.substr(0, egal);
            aValeur = true;
        }
        if (a == "--float")
        {
            o.flottant = true;
            continue;
        }
        if (a == "--auto")
        {
            // Applied where it stands: the options after it still win.
            o.reglages.emplace_back("auto", "");
            continue;
        }
        if (!aValeur)
        {
            if (i + 1 >= args.size())
                throw Erreur{"missing value after " + a};
            valeur = args[++i];
        }
        if (a == "--block")
        {
            const auto v = juce::String(valeur);
            if (!v.containsOnly("0123456789") || v.isEmpty() || v.length() > 6 ||
                v.getIntValue() < 1)
                throw Erreur{"invalid block size '" + valeur + "'"};
            o.bloc = v.getIntValue();
        }
        else if (a == "--state")
            o.etat = fichier(valeur);
        else if (a == "--save-state")
            o.etatSauve = fichier(valeur);
        else if (a == "--track-name")
            o.nomPiste = valeur;
        else
            o.reglages.emplace_back(a.substr(2), valeur);
    }
    if (positionnels.size() != 2)
        throw Erreur{"render needs IN and OUT"};
    o.entree = fichier(positionnels[0]);
    o.sortie = fichier(positionnels[1]);
    return o;
}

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
        auto* q = parametreDeLOption(p.parametres, nom);
        if (q == nullptr)
            throw Erreur{"unknown option '--" + nom + "'"};
        appliquerValeur(*q, lireValeur(*q, texte));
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
    const auto o = lireOptions(args);

    if (o.entree == o.sortie || o.entree.getLinkedTarget() == o.sortie.getLinkedTarget())
        throw Erreur{"OUT must not be IN"};

    auto lecteur = ouvrir(o.entree);
    const int canaux = static_cast<int>(lecteur->numChannels);
    const double frequence = lecteur->sampleRate;

    VelmoraProcessor p;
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
