#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace tolvren::reseau
{

// The plug-in's side of the local link to the analyser application: its own thread connects to
// 127.0.0.1, announces the plug-in, polls the parameters every 250 ms and sends; the connection's
// callbacks arrive on the message thread. Sends may come from any non-audio thread; the audio
// thread never touches this object.
class Membre : private juce::Thread
{
public:
    class Connexion;

    Membre(const juce::String& nomPlugin, const juce::String& role, const juce::String& version,
           bool surFilMessages);
    ~Membre() override;

    using juce::Thread::startThread;

    // Any non-audio thread: one frame when a connection is up, nothing otherwise. A failed write
    // counts as a lost link.
    void envoyer(const juce::var& message);

    // Network thread: the parameter list as sent in "bonjour" and "parametres".
    std::function<juce::var()> lireParametres;
    // Message thread: "regler" with "valeur" (normalised) and with "brut" (plain value).
    std::function<void(const juce::String&, float)> reglerNormalise;
    std::function<void(const juce::String&, float)> reglerBrut;
    // Message thread: every other incoming message except "bienvenue".
    std::function<void(const juce::var&)> surMessage;

    juce::String logiciel;
    juce::String nomPlugin;
    juce::String role;
    juce::String version;
    bool surFilMessages;
    juce::String identifiant;

    std::unique_ptr<Connexion> connexion; // replaced or destroyed only under verrou
    mutable std::mutex verrou;            // guards connexion, piste and every write
    juce::String piste;
    juce::String dernierEnvoi; // network thread only
    std::atomic<bool> connecte{false};

private:
    void run() override;
    // Network thread: tries the six ports; true once "bonjour" went out on a new connection.
    bool seRelier();
    // Network thread: the framework may stop reading a socket without reporting it (a frame with
    // another magic number), so the link is also checked here.
    void verifierLien();
    void envoyerParametresSiChanges();

    JUCE_DECLARE_NON_COPYABLE(Membre)
};

// One connection to the analyser, over the framework's framed socket connection.
class Membre::Connexion : public juce::InterprocessConnection
{
public:
    explicit Connexion(Membre& membre);
    ~Connexion() override;

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived(const juce::MemoryBlock& donnees) override;

    Membre& membre;

    JUCE_DECLARE_NON_COPYABLE(Connexion)
};

} // namespace tolvren::reseau
