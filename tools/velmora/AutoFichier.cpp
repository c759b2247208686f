#include "AutoFichier.h"

#include "Chemins.h"
#include "FilDesMessages.h"
#include "Options.h"

#include <limits>
#include <memory>
#include <optional>

namespace velmora::cli
{

namespace
{
// The controller's reason when it heard under two seconds of sound.
const juce::String RIEN_ENTENDU = juce::String::fromUTF8("je n'ai rien entendu");
constexpr int BLOC = 512;
constexpr int SEUIL_DBFS = -60; // the controller's listening threshold, a block peak of 0.001
} // namespace

IssueAuto lancerAuto(VelmoraProcessor& p, Entree& entree, const std::string& nomPiste,
                     const std::function<void(juce::int64)>& avancer)
{
    using tolvren::autoreglage::Auto;
    auto& controleur = p.autoReglage;
    IssueAuto issue;
    Auto::FonctionCalcul calculDuProcesseur;
    // Shared with the computation, which runs on the controller's worker: should the wait
    // below give up, the worker may still finish after this function has returned.
    auto analyseDuCalcul = std::make_shared<std::optional<saturateur::Analyse>>();
    // A file's name, or --track-name, as the UTF-8 text a host's track name is.
    const auto nom = enUtf8(nomPiste);

    surLeFilDesMessages(
        [&]
        {
            calculDuProcesseur = controleur.calcul;
            // The processor's own computation, with the track name given here, keeping the
            // decisions for the report.
            controleur.calcul =
                [analyseDuCalcul, nom](const juce::AudioBuffer<float>& b, double frequence)
            {
                const tolvren::Passage passage{b.getArrayOfReadPointers(), b.getNumChannels(),
                                               b.getNumSamples(), b.hasBeenCleared()};
                auto analyse = saturateur::analyser(passage, frequence, nom);
                *analyseDuCalcul = analyse;
                return saturateur::resultatDe(analyse);
            };
            // Until the file has been played, only a full recording ends the listening: the
            // controller's timer may run while another thread plays the file, and must not cut
            // the recording wherever that thread has got to.
            controleur.attenteMaxSecondes = std::numeric_limits<double>::infinity();
            controleur.lier(p.parametres);
            controleur.demarrer();
        });

    juce::AudioBuffer<float> bloc(entree.canaux(), BLOC);
    entree.recommencer();
    bool fin = false;
    juce::int64 joues = 0;
    while (!fin && controleur.lireProgression() < 1.0f)
    {
        const int n = entree.lire(bloc, BLOC);
        fin = n < BLOC;
        if (n > 0)
        {
            // The controller hears whole host blocks: the last one ends with the file.
            juce::AudioBuffer<float> vue(bloc.getArrayOfWritePointers(), bloc.getNumChannels(), n);
            controleur.ecouter(vue);
        }
        joues += n;
        if (avancer)
            avancer(joues);
    }

    // The file is played at once: the listening ends at its end, not after a wall-clock wait.
    surLeFilDesMessages([&] { controleur.attenteMaxSecondes = 0.0; });

    // The controller finishes on its own timer, on the message thread.
    const auto limite = juce::Time::getMillisecondCounter() + 120000;
    while (controleur.lireEtat() == Auto::Ecoute || controleur.lireEtat() == Auto::Calcul)
    {
        if (juce::Time::getMillisecondCounter() > limite)
            throw Erreur{"the Auto computation did not finish"};
        patienter(20);
    }

    surLeFilDesMessages(
        [&]
        {
            controleur.calcul = calculDuProcesseur;
            issue.texte = controleur.lireMessage();
            issue.analyse = *analyseDuCalcul;
        });
    if (controleur.lireEtat() == Auto::Echec)
        issue.erreur = issue.texte.fromFirstOccurrenceOf("Auto : ", false, false)
                           .upToLastOccurrenceOf(".", false, false);
    if (issue.erreur.startsWith(RIEN_ENTENDU))
        issue.besoin = "Auto hears the " + std::to_string(BLOC) + "-sample blocks that peak at " +
                       std::to_string(SEUIL_DBFS) +
                       " dBFS or more and needs at least 2 s of them; IN has less";
    return issue;
}

} // namespace velmora::cli
