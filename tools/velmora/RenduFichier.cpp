#include "RenduFichier.h"

#include "Chemins.h"
#include "EnTeteWav.h"
#include "EntiersPcm.h"
#include "Entree.h"
#include "FichierEtat.h"
#include "FichierSortie.h"
#include "FilDesMessages.h"
#include "FormatSortie.h"
#include "Hote.h"
#include "MemeFichier.h"
#include "SortieStandard.h"

#include "analysis/PassageFini.h"
#include "processor/Parametres.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace velmora::cli
{
namespace
{

// Refuses any command line that would write over one of its own files.
void verifierChemins(const OptionsRendu& o)
{
    const bool etat = !o.etat.empty(), sauve = !o.etatSauve.empty();
    // "-" is stdout: whatever file it was opened on.
    const std::string sortie = o.sortie == "-" ? "/dev/stdout" : o.sortie;
    if (memeFichier(o.entree, sortie))
        throw Erreur{"OUT must not be IN"};
    if (etat && memeFichier(o.etat, sortie))
        throw Erreur{"OUT must not be the --state file"};
    if (sauve && memeFichier(o.etatSauve, o.entree))
        throw Erreur{"--save-state must not name IN"};
    if (sauve && memeFichier(o.etatSauve, sortie))
        throw Erreur{"--save-state must not name OUT"};
    if (sauve && etat && memeFichier(o.etatSauve, o.etat))
        throw Erreur{"--save-state must not name the --state file"};
}

// The state read from --state, then the options and --auto in order; the state calls and
// parameter changes on the message thread, Auto's listening on this one.
std::optional<IssueAuto> appliquerEtat(VelmoraProcessor& p, const OptionsRendu& o,
                                       const std::optional<juce::MemoryBlock>& etat, Entree& entree)
{
    std::optional<IssueAuto> issueAuto;
    if (etat.has_value())
        surLeFilDesMessages([&] { p.setStateInformation(etat->getData(), (int)etat->getSize()); });
    for (const auto& reglage : o.reglages)
    {
        // Named, not bound: a lambda cannot capture a structured binding everywhere yet.
        const auto& nom = reglage.first;
        const auto& texte = reglage.second;
        if (nom == "auto")
        {
            issueAuto = lancerAuto(p, entree, o.nomPiste);
            // The window's reason, then what the tool needs, on a line of its own.
            if (issueAuto->erreur.isNotEmpty())
                throw Erreur{issueAuto->texte.toStdString() +
                             (issueAuto->besoin.empty() ? "" : "\n" + issueAuto->besoin)};
            continue;
        }
        surLeFilDesMessages([&] { appliquerOption(p.parametres, nom, texte); });
    }
    return issueAuto;
}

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

// Feeds n frames of b from debut to the analyser, non-finite samples as silence; brouillon is
// as large as b.
void mesurer(tolvren::Analyseur& a, const juce::AudioBuffer<float>& b, int debut, int n,
             juce::AudioBuffer<float>& brouillon)
{
    const int canaux = b.getNumChannels();
    for (int c = 0; c < canaux; ++c)
    {
        brouillon.copyFrom(c, 0, b, c, debut, n);
        tolvren::remplacerNonFinis(brouillon.getWritePointer(c), n);
    }
    a.ajouter(brouillon.getReadPointer(0), canaux == 2 ? brouillon.getReadPointer(1) : nullptr, n);
}

// Adds the input's squares to the whole seconds they fall in; non-finite samples count as 0.
void compterSecondes(MesuresRendu& m, const juce::AudioBuffer<float>& b, int n,
                     juce::int64 premiere)
{
    const auto parSeconde = static_cast<juce::int64>(std::max(1.0, std::floor(m.frequence)));
    for (int i = 0; i < n; ++i)
    {
        const auto seconde = static_cast<size_t>((premiere + i) / parSeconde);
        if (seconde >= m.carresParSeconde.size())
            m.carresParSeconde.resize(seconde + 1, 0.0);
        double somme = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
        {
            const double x = b.getSample(c, i);
            somme += std::isfinite(x) ? x * x : 0.0;
        }
        m.carresParSeconde[seconde] += somme;
    }
}

// Writes n frames of b from debut. A PCM file goes through the conversion that gives a sample
// read from PCM its integer back: the framework's own scales by 2^31 - 1 and then drops the low
// bits, so a positive 24-bit sample at or above 2^22 came back one step lower.
bool ecrireTrames(juce::AudioFormatWriter& ecrivain, const juce::AudioBuffer<float>& b, int debut,
                  int n)
{
    if (ecrivain.isFloatingPoint())
        return ecrivain.writeFromAudioSampleBuffer(b, debut, n);
    const auto trames = static_cast<size_t>(n);
    std::vector<int> entiers(trames * static_cast<size_t>(b.getNumChannels()));
    std::vector<const int*> canaux;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        int* sortie = entiers.data() + static_cast<size_t>(c) * trames;
        versEntiersPcm(b.getReadPointer(c, debut), sortie, trames, ecrivain.getBitsPerSample());
        canaux.push_back(sortie);
    }
    canaux.push_back(nullptr);
    return ecrivain.write(canaux.data(), n);
}

juce::StringPairArray textesDesReglages(VelmoraProcessor& p)
{
    juce::StringPairArray textes;
    for (const char* id : IDS_PARAMETRES)
        textes.set(id, texteAvecUnite(*p.parametres.getParameter(id)));
    return textes;
}

} // namespace

juce::int64 MesuresRendu::debutSecondeLaPlusForte() const
{
    size_t plusForte = 0;
    for (size_t s = 1; s < carresParSeconde.size(); ++s)
        if (carresParSeconde[s] > carresParSeconde[plusForte])
            plusForte = s;
    return static_cast<juce::int64>(plusForte) *
           static_cast<juce::int64>(std::max(1.0, std::floor(frequence)));
}

juce::String enDecibels(float gain)
{
    const float db = juce::Decibels::gainToDecibels(gain);
    return juce::String(db > 0.0f ? "+" : "") + juce::String(db, 2);
}

BilanRendu rendreFichier(const OptionsRendu& o, MesuresRendu* mesures,
                         const std::function<void(juce::int64, juce::int64, double)>& avancer)
{
    const auto format = formatDeSortie(o.sortie);
    if (o.flottant && format != FormatSortie::Wav)
        throw erreurUsage("--float needs a WAV OUT: AIFF and FLAC are written as 24-bit integers");
    verifierChemins(o);
    std::optional<juce::MemoryBlock> etat;
    if (!o.etat.empty())
        etat = lireEtat(o.etat);

    Entree entree(o.entree);
    BilanRendu bilan;
    const int canaux = bilan.canaux = entree.canaux();
    const double frequence = bilan.frequence = entree.frequence();

    // Every file the render writes is opened before any work: one that cannot be written stops
    // it at once. Nothing shows in their places until the render has succeeded.
    FichierSortie sortie(o.sortie, "OUT");
    if (format == FormatSortie::Aiff && !sortie.peutRevenir())
        throw Erreur{"cannot write OUT " + afficher(o.sortie) +
                     ": an AIFF header needs the length, which a pipe cannot be gone back to "
                     "write; use WAV or FLAC"};
    std::optional<FichierSortie> etatSauve;
    if (!o.etatSauve.empty())
        etatSauve.emplace(o.etatSauve, "state file");

    const auto p = nouveauProcesseur(frequence, canaux, o.bloc);
    bilan.issueAuto = appliquerEtat(*p, o, etat, entree);
    surLeFilDesMessages(
        [&]
        {
            p->getStateInformation(bilan.etat);
            bilan.reglages = textesDesReglages(*p);
            for (const auto* v : p->valeurs)
                bilan.valeurs.push_back(v->load());
        });
    entree.recommencer();
    const int latence = p->getLatencySamples();

    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    {
        auto flux = sortie.flux();
        ecrivain = creerEcrivain(format, flux, frequence, canaux, o.flottant);
    }
    // On a pipe the header states the frames IN promises, which OUT will have unless IN turns
    // out cut short.
    if (format == FormatSortie::Wav)
        preparerEnTeteWav(sortie, frequence, canaux, o.flottant, entree.promis());

    juce::AudioBuffer<float> bloc(canaux, o.bloc), brouillon;
    if (mesures != nullptr)
    {
        mesures->frequence = frequence;
        mesures->entree.preparer(frequence, canaux);
        mesures->sortie.preparer(frequence, canaux);
        brouillon.setSize(canaux, o.bloc);
    }
    juce::MidiBuffer midi;
    Ecretage ecretage;
    juce::int64 lus = 0, ecrits = 0, aJeter = latence;
    bool finEntree = false;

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
            if (mesures != nullptr && n > 0)
            {
                mesurer(mesures->entree, bloc, 0, n, brouillon);
                compterSecondes(*mesures, bloc, n, lus);
            }
            lus += n;
            finEntree = n < m;
        }
        p->processBlock(bloc, midi);

        const int debut = static_cast<int>(std::min<juce::int64>(aJeter, m));
        aJeter -= debut;
        const int utiles = static_cast<int>(std::min<juce::int64>(m - debut, lus - ecrits));
        if (utiles > 0)
        {
            ecretage.compter(bloc, debut, utiles);
            if (mesures != nullptr)
                mesurer(mesures->sortie, bloc, debut, utiles, brouillon);
            if (!ecrireTrames(*ecrivain, bloc, debut, utiles))
            {
                sortie.verifier();
                throw Erreur{"write error on OUT " + afficher(o.sortie)};
            }
            ecrits += utiles;
        }
        if (avancer)
            avancer(ecrits, entree.promis(), frequence);
    }

    ecrivain.reset(); // completes the header
    if (format == FormatSortie::Wav)
        completerEnTeteWav(sortie, frequence, canaux, o.flottant, ecrits);
    sortie.terminer();
    if (etatSauve.has_value())
    {
        {
            auto flux = etatSauve->flux();
            flux->write(bilan.etat.getData(), bilan.etat.getSize());
        }
        etatSauve->terminer();
    }

    bilan.trames = lus;
    bilan.manque = entree.manque();
    bilan.ecretes = o.flottant ? 0 : ecretage.ecretes;
    bilan.crete = ecretage.crete;
    return bilan;
}

void avertir(const BilanRendu& b, const std::string& prefixe)
{
    if (!b.manque.empty())
        ecrireErreur("velmora: warning: " + b.manque + "; OUT holds those " +
                     std::to_string(b.trames) + " frames");
    if (b.ecretes > 0)
        ecrireErreur("velmora: warning: " + prefixe + std::to_string(b.ecretes) +
                     " samples clipped in the 24-bit OUT (peak " +
                     enDecibels(b.crete).toStdString() + " dBFS); --float keeps them");
}

} // namespace velmora::cli
