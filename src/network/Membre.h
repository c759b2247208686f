#pragma once

#include "network/Commande.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tolvren::reseau
{

// The plug-in's side of the local link to the analyser application: its own thread connects to
// 127.0.0.1, announces the plug-in, polls the parameters every 250 ms and is the only one to
// write on the socket, each frame within a bounded time; the connection's callbacks arrive on
// the message thread. Other threads hand their messages over through a short queue and never
// wait on the socket; the audio thread never touches this object.
class Membre : private juce::Thread
{
public:
    class Connexion;

    Membre(const juce::String& nomPlugin, const juce::String& role, const juce::String& version,
           bool surFilMessages);
    ~Membre() override;

    using juce::Thread::startThread;

    // Any non-audio thread: queues one frame for the network thread while a connection is up,
    // nothing otherwise. Returns at once.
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

    // Replaced only by the network thread, under verrou, and never destroyed while verrou is
    // held: its destruction waits for a callback that may itself send.
    std::unique_ptr<Connexion> connexion;
    mutable std::mutex verrou; // guards connexion, piste and the queue; never held on the socket
    juce::String piste;
    juce::String dernierEnvoi; // network thread only: the last list actually queued
    std::atomic<bool> connecte{false};

    // A frame that cannot be written within this time counts as a lost link.
    static constexpr int DELAI_ECRITURE_MS = 1000;
    static constexpr int DELAI_CONNEXION_MS = 250;
    static constexpr int PERIODE_SONDAGE_MS = 250;
    static constexpr int PAUSE_RECONNEXION_MS = 2000;
    // Frames waiting for the network thread; beyond, new ones are dropped (the peer is not
    // reading, and the write timeout is about to drop the link).
    static constexpr std::size_t FILE_MAX_TRAMES = 64;

private:
    void run() override;
    // Network thread: tries the six ports; true once "bonjour" went out on a new connection.
    bool seRelier();
    // Network thread: the reader may have found the link closed or broken.
    void verifierLien();
    // Queues one frame for the network thread; false when it was not queued (no connection,
    // or the queue is full).
    bool mettreEnFile(const juce::var& message);
    void envoyerParametresSiChanges();
    // Network thread: writes the queued frames in order; a failed write drops the link.
    void viderFile();
    // Network thread: drops the current connection, outside verrou.
    void fermer();

    std::deque<std::string> fileEnvoi; // under verrou

    JUCE_DECLARE_NON_COPYABLE(Membre)
};

// One connection to the analyser: a socket, and a reader thread of its own that cuts the
// incoming stream into frames of bounded size, checks each payload as strict JSON and takes out
// the few fields the protocol reads, all without allocating. What the peer asks reaches the
// message thread coalesced: the latest value per parameter, a few other messages, and at most
// one delivery waiting there at a time, so no flood can hold that thread or grow a queue.
class Membre::Connexion
{
public:
    explicit Connexion(Membre& membre);
    // Stops the reader and closes the socket; no callback reaches this object afterwards.
    ~Connexion();

    // Network thread: connects within delaiMs and starts the reader.
    bool connecter(const juce::String& hote, int port, int delaiMs);
    // Network thread: one frame (header included) within delaiMs; on failure the socket is shut
    // and the connection counts as lost.
    bool ecrire(const std::string& trame, int delaiMs);
    // False once the peer closed, broke the framing or a write failed.
    bool estOuverte() const noexcept { return ouverte.load(); }
    // The peer broke the framing or stopped reading: it gets the retry pause before the next
    // attempt, instead of being reconnected to at once, again and again.
    bool pairFautif() const noexcept { return fautif.load(); }

    // Where the callbacks belong: the message thread when the member's surFilMessages is set,
    // the reader thread otherwise.
    void connectionMade();
    void connectionLost();
    // One payload, read and acted on at once by the calling thread.
    void messageReceived(const juce::MemoryBlock& donnees);

    Membre& membre;

    // Distinct parameters whose latest value can wait for the message thread at once; a
    // "regler" naming yet another one before the next delivery is dropped.
    static constexpr std::size_t REGLAGES_MAX = 16;
    // Other messages waiting for surMessage (only when it is set); further ones are dropped.
    static constexpr std::size_t AUTRES_MAX = 4;
    // Least time between the end of one delivery and the posting of the next, so that the
    // message loop always gets back to its timers, repaints and windows in between.
    static constexpr int ECART_LIVRAISONS_MS = 20;

private:
    struct Boite;
    void lire();
    // Reader thread: what a payload asks, kept for the next delivery (or done at once when
    // the callbacks belong to the reader thread).
    void recevoir(const Commande& commande, const std::string& charge);
    // Reader thread: posts the delivery when something waits, none is posted and the gap has
    // passed (at once with `sansEcart`); returns how long the reader may wait for bytes.
    int poster(bool sansEcart);
    void appliquerReglage(std::string_view identifiant, bool brut, float valeur);
    void appliquerAutre(const char* charge, std::size_t taille);

    juce::StreamingSocket prise;
    std::shared_ptr<Boite> boite;
    std::thread lecteur;
    std::atomic<bool> ouverte{false};
    std::atomic<bool> fautif{false};

    JUCE_DECLARE_NON_COPYABLE(Connexion)
};

} // namespace tolvren::reseau
