#include "auto/controleur/AutoReglage.h"

#include <algorithm>
#include <cmath>

namespace tolvren::autoreglage
{

Auto::~Auto()
{
    stopTimer();
    // A running computation is waited for, never abandoned: it reads `copie`.
    if (fil.joinable())
        fil.join();
}

void Auto::preparer(double sampleRate, int nbCanaux)
{
    const std::lock_guard<std::mutex> garde(verrou);
    const int canaux = juce::jlimit(1, 2, nbCanaux);
    const double fs = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
    const int longueur = static_cast<int>(std::ceil(6.0 * fs));
    if (std::abs(fs - frequence) <= 0.5 && canaux == capture.getNumChannels() &&
        longueur == capture.getNumSamples())
        return;

    enEcoute.store(false);
    if (longueur != capture.getNumSamples() || canaux != capture.getNumChannels())
    {
        longueurCapture.store(0, std::memory_order_release);
        capture.setSize(canaux, longueur);
        for (int c = 0; c < 2; ++c)
            voiesCapture[static_cast<size_t>(c)].store(
                c < canaux && longueur > 0 ? capture.getWritePointer(c) : nullptr,
                std::memory_order_relaxed);
        canauxCapture.store(canaux, std::memory_order_relaxed);
        longueurCapture.store(longueur, std::memory_order_release);
    }
    frequence = fs;
    ecrits.store(0);
}

void Auto::ecouter(const juce::AudioBuffer<float>& bloc) noexcept
{
    if (!enEcoute.load(std::memory_order_acquire))
        return;
    const int deja = ecrits.load(std::memory_order_relaxed);
    const int canauxHote = bloc.getNumChannels();
    if (canauxHote == 0 || bloc.getNumSamples() == 0 || deja >= capacite() || bloc.hasBeenCleared())
        return;

    float crete = 0.0f;
    for (int c = 0; c < canauxHote; ++c)
        crete = std::max(crete, bloc.getMagnitude(c, 0, bloc.getNumSamples()));
    if (!(crete >= 0.001f))
        return; // silent blocks do not count: six seconds of sound, not of wall time

    const int n = std::min(capacite() - deja, bloc.getNumSamples());
    const int canaux = canauxCapture.load(std::memory_order_relaxed);
    for (int c = 0; c < canaux; ++c)
        if (float* voie = voiesCapture[static_cast<size_t>(c)].load(std::memory_order_relaxed))
            std::copy_n(bloc.getReadPointer(std::min(c, canauxHote - 1)), n, voie + deja);
    ecrits.store(deja + n, std::memory_order_release);
    if (deja + n >= capacite())
        enEcoute.exchange(false);
}

float Auto::lireProgression() const noexcept
{
    const int total = capacite();
    return total > 0 ? static_cast<float>(ecrits.load()) / static_cast<float>(total) : 0.0f;
}

juce::String Auto::lireMessage() const
{
    const std::lock_guard<std::mutex> garde(verrou);
    return message;
}

void Auto::changerMessage(const juce::String& texte)
{
    const std::lock_guard<std::mutex> garde(verrou);
    message = texte;
}

void Auto::demarrer()
{
    if (capacite() == 0 || !calcul)
    {
        echouer(juce::String::fromUTF8("le plugin n'est pas encore prêt : relance la lecture"));
        return;
    }
    ecrits.store(0);
    changerMessage({});
    debutMs = juce::Time::getMillisecondCounterHiRes();
    etat.exchange(Ecoute);
    enEcoute.store(true, std::memory_order_release);
    startTimer(100);
}

void Auto::arreter()
{
    enEcoute.store(false);
    etat.exchange(Inactif);
    stopTimer();
    changerMessage(juce::String::fromUTF8("Auto arrêté."));
}

void Auto::remettre()
{
    poser(avant);
    avant.clear();
    etat.exchange(Inactif);
    changerMessage(juce::String::fromUTF8("Réglages d'avant l'Auto remis."));
}

void Auto::cliquer(juce::AudioProcessorValueTreeState& arbre)
{
    lier(arbre);
    switch (lireEtat())
    {
    case Inactif:
    case Echec:
        demarrer();
        break;
    case Ecoute:
        arreter();
        break;
    case Applique:
        remettre();
        break;
    case Calcul:
        break;
    }
}

void Auto::timerCallback()
{
    switch (lireEtat())
    {
    case Ecoute:
    {
        const double ecoule = (juce::Time::getMillisecondCounterHiRes() - debutMs) / 1000.0;
        if (ecrits.load() < capacite() && ecoule < attenteMaxSecondes)
            return;
        enEcoute.exchange(false);
        const int nombre = ecrits.load(std::memory_order_acquire);
        if (nombre < static_cast<int>(2.0 * frequence))
        {
            echouer(
                juce::String::fromUTF8("je n'ai rien entendu : lance la lecture d'un passage où "
                                       "ta piste joue, puis clique sur Auto"));
            return;
        }
        etat.exchange(Calcul);
        lancerCalcul(nombre);
        return;
    }
    case Calcul:
    {
        if (!resultatPret.load(std::memory_order_acquire))
            return;
        fil.join();
        resultatPret.store(false);
        if (!resultat.erreur.empty())
        {
            echouer(juce::String::fromUTF8(resultat.erreur.c_str()));
            return;
        }
        std::vector<std::pair<juce::String, float>> liste;
        avant.clear();
        for (const auto& [id, valeur] : resultat.valeursProposees)
        {
            const juce::String identifiant = juce::String::fromUTF8(id.c_str());
            liste.emplace_back(identifiant, valeur);
            if (parametres != nullptr)
                if (auto* p = parametres->getParameter(identifiant))
                    avant.emplace_back(identifiant, p->convertFrom0to1(p->getValue()));
        }
        poser(liste);
        changerMessage(juce::String::fromUTF8(resultat.message.c_str()));
        etat.exchange(Applique);
        stopTimer();
        return;
    }
    case Inactif:
    case Applique:
    case Echec:
        stopTimer();
        return;
    }
}

void Auto::lancerCalcul(int nombre)
{
    const int canaux = capture.getNumChannels();
    if (copie.getNumChannels() != canaux || copie.getNumSamples() != nombre)
        copie.setSize(canaux, nombre);
    for (int c = 0; c < canaux; ++c)
        copie.copyFrom(c, 0, voiesCapture[static_cast<size_t>(c)].load(), nombre);
    if (fil.joinable())
        fil.join();

    const double fs = frequence;
    try
    {
        fil = lancerFil(
            [this, fs]
            {
                Resultat r;
                try
                {
                    if (!calcul)
                        throw std::bad_function_call();
                    r = calcul(copie, fs);
                }
                catch (...)
                {
                    r = Resultat{{}, {}, "le calcul a échoué"};
                }
                resultat = std::move(r);
                resultatPret.exchange(true);
            });
    }
    catch (...)
    {
        // No thread could be started (resources exhausted): nothing will ever answer.
        echouer(juce::String::fromUTF8("impossible de lancer le calcul"));
    }
}

void Auto::echouer(const juce::String& texte)
{
    enEcoute.store(false);
    changerMessage("Auto : " + texte + ".");
    etat.exchange(Echec);
    stopTimer();
}

void Auto::poser(const std::vector<std::pair<juce::String, float>>& liste)
{
    if (parametres == nullptr)
        return;
    for (const auto& [id, valeur] : liste)
    {
        auto* p = parametres->getParameter(id);
        if (p == nullptr)
            continue;
        const auto& plage = p->getNormalisableRange();
        const float borne = valeur < plage.start ? plage.start : std::min(valeur, plage.end);
        p->beginChangeGesture();
        p->setValueNotifyingHost(p->convertTo0to1(borne));
        p->endChangeGesture();
    }
}

} // namespace tolvren::autoreglage
