#include "AutoFichier.h"

#include "Options.h"

namespace velmora::cli
{

std::unique_ptr<juce::AudioFormatReader> ouvrir(const juce::File& f)
{
    if (!f.existsAsFile())
        throw Erreur{"cannot read " + f.getFullPathName().toStdString()};
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> lecteur(formats.createReaderFor(f));
    if (lecteur == nullptr)
        throw Erreur{"unsupported or unreadable audio file " + f.getFullPathName().toStdString()};
    if (lecteur->numChannels < 1 || lecteur->numChannels > 2)
        throw Erreur{"only mono and stereo files are supported (" +
                     std::to_string(lecteur->numChannels) + " channels)"};
    if (!(lecteur->sampleRate >= 1.0) || !std::isfinite(lecteur->sampleRate))
        throw Erreur{"invalid sample rate in " + f.getFullPathName().toStdString()};
    return lecteur;
}

IssueAuto lancerAuto(VelmoraProcessor& p, juce::AudioFormatReader& lecteur,
                     const std::string& nomPiste)
{
    using tolvren::autoreglage::Auto;
    auto& controleur = p.autoReglage;
    IssueAuto issue;
    const auto calculDuProcesseur = controleur.calcul;

    // The processor's own computation, with the track name given here, keeping the decisions
    // for the report.
    controleur.calcul = [&issue, nomPiste](const juce::AudioBuffer<float>& b, double frequence)
    {
        const tolvren::Passage passage{b.getArrayOfReadPointers(), b.getNumChannels(),
                                       b.getNumSamples(), b.hasBeenCleared()};
        auto analyse = saturateur::analyser(passage, frequence, nomPiste);
        issue.analyse = analyse;
        return saturateur::resultatDe(analyse);
    };
    // The file is played at once: the listening ends at its end, not after a wall-clock wait.
    controleur.attenteMaxSecondes = 0.0;
    controleur.lier(p.parametres);
    controleur.demarrer();

    const int canaux = static_cast<int>(lecteur.numChannels);
    juce::AudioBuffer<float> bloc(canaux, 512);
    for (juce::int64 lus = 0; lus < lecteur.lengthInSamples && controleur.lireProgression() < 1.0f;
         lus += 512)
    {
        bloc.clear();
        const int n = static_cast<int>(std::min<juce::int64>(512, lecteur.lengthInSamples - lus));
        if (!lecteur.read(&bloc, 0, n, lus, true, canaux == 2))
            throw Erreur{"read error"};
        controleur.ecouter(bloc);
    }

    // The controller finishes on its own timer, on this (message) thread.
    const auto limite = juce::Time::getMillisecondCounter() + 120000;
    while (controleur.lireEtat() == Auto::Ecoute || controleur.lireEtat() == Auto::Calcul)
    {
        if (juce::Time::getMillisecondCounter() > limite)
            throw Erreur{"the Auto computation did not finish"};
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }

    controleur.calcul = calculDuProcesseur;
    issue.texte = controleur.lireMessage();
    if (controleur.lireEtat() == Auto::Echec)
        issue.erreur = issue.texte.fromFirstOccurrenceOf("Auto : ", false, false)
                           .upToLastOccurrenceOf(".", false, false);
    return issue;
}

} // namespace velmora::cli
