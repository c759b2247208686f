/*
 * Sets up and tears down a plug-in instance and answers host calls outside audio processing.
 * Construction connects the raw parameter values, the measurement thread, the network member and
 * the Auto calculation; prepareToPlay then sizes the engine and the delay line for the blocks that
 * follow. The track name is shared between threads and lives in reseau under its mutex.
 */
#include "processor/VelmoraProcessor.h"

#include "editor/VelmoraEditor.h"

#include "processor/FilMesures.h"
#include "processor/Parametres.h"

#include "network/Brancher.h"
#include "network/Objet.h"

#include "auto/CalculAuto.h"

VelmoraProcessor::VelmoraProcessor(Lien lien)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Entree", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Sortie", juce::AudioChannelSet::stereo(), true)),
      parametres(*this, nullptr, RACINE_ETAT, velmora::reglages()),
      reseau("Velmora", "plugin", "1.0.0", true)
{
    valeurs.reserve(velmora::IDS_PARAMETRES.size());
    // Index i here is index i of the array instantane reads, so the order of the identifiers
    // decides which setting each value drives. Keeping the pointers spares the audio thread a
    // lookup by name.
    for (const char* id : velmora::IDS_PARAMETRES)
        valeurs.push_back(parametres.getRawParameterValue(id));

    filMesures = std::make_unique<FilMesures>(*this);
    filMesures->startThread(juce::Thread::Priority::low);
    reseau.logiciel = juce::PluginHostType().getHostDescription();
    tolvren::reseau::brancher(reseau, parametres);
    if (lien == Lien::Rejoindre)
        reseau.startThread(juce::Thread::Priority::low);

    // Runs on the Auto worker thread, on its private copy of the recording.
    autoReglage.calcul = [this](const juce::AudioBuffer<float>& b, double frequence)
    {
        const tolvren::Passage passage{b.getArrayOfReadPointers(), b.getNumChannels(),
                                       b.getNumSamples(), b.hasBeenCleared()};
        return saturateur::calculerAuto(passage, frequence, nomDePiste());
    };
}

std::string VelmoraProcessor::nomDePiste() const
{
    // Returns a copy made under the lock, so the Auto worker does not read the string while
    // updateTrackProperties replaces it.
    const std::lock_guard<std::mutex> garde(reseau.verrou);
    return reseau.piste.toStdString();
}

// The measurement thread goes first (it sends through reseau); the members then go in reverse
// order: the Auto controller, then reseau (its thread and connection), then engine and tree.
VelmoraProcessor::~VelmoraProcessor()
{
    filMesures->stopThread(2000);
}

void VelmoraProcessor::updateTrackProperties(const TrackProperties& proprietes)
{
    if (proprietes.name.isEmpty())
        return;
    {
        // The lock ends with this block, before the message is sent.
        const std::lock_guard<std::mutex> garde(reseau.verrou);
        if (proprietes.name == reseau.piste)
            return;
        reseau.piste = proprietes.name;
    }
    // Sent only while linked; otherwise the next "bonjour" carries it.
    reseau.envoyer(tolvren::reseau::objet({{"type", "piste"}, {"piste", proprietes.name}}));
}

int VelmoraProcessor::nombreCanaux() const noexcept
{
    const auto* bus = getBus(true, 0);
    const int n = bus != nullptr ? bus->getNumberOfChannels() : 0;
    // A missing or empty bus counts as mono, so callers get only 1 or 2.
    return n <= 1 ? 1 : 2;
}

void VelmoraProcessor::prepareToPlay(double frequence, int)
{
    const int n = nombreCanaux();
    moteur.preparer(frequence, n, 0, 0);
    setLatencySamples(moteur.latence);
    // The latency is read after moteur.preparer has run. The line's length is the delay itself; at
    // latency 0 it is empty and retarderSec leaves the mix untouched.
    retardMono.assign(static_cast<size_t>(std::max(moteur.latence, 0)), 0.0f);
    positionRetard = 0;
    // Starting ratio of -120 dB, 10 * log10(1e-12 / 1), the same as saturationDb's initial value.
    energieLissee[0] = 1e-12;
    energieLissee[1] = 1.0;
    autoReglage.preparer(frequence, n);
}

bool VelmoraProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    const auto entree = layout.getMainInputChannelSet();
    return entree == layout.getMainOutputChannelSet() &&
           (entree == juce::AudioChannelSet::mono() || entree == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* VelmoraProcessor::createEditor()
{
    return new VelmoraEditor(*this);
}
