#pragma once

// A stand-in for the analyser application: listens on 127.0.0.1, accepts the plug-in's
// connections and records the frames it receives, byte for byte; the test writes frames (well
// formed or not) back. Frames are decoded independently of the plug-in's own code.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace essai
{

inline constexpr std::uint32_t MAGIE_KESTROVA = 0x544F4C56u;

struct Trame
{
    std::uint32_t magie = 0;
    std::uint32_t longueur = 0;
    std::string charge; // the payload bytes as received
    juce::var json;     // parsed payload (void if it is not JSON)
    double recueMs = 0; // high-resolution counter at reception

    juce::String type() const { return json["type"].toString(); }
};

// How the stand-in treats each connection it accepts.
enum class Conduite
{
    Normale,       // reads and records every frame; writes only what the test writes
    SansLire,      // accepts, then neither reads nor writes, with a small receive buffer
    EnTeteEnorme,  // reads, and sends one header announcing 2^31 - 1 bytes, then nothing
    ChargeSansFin, // reads, and sends that header followed by payload bytes without end
    // Read, and send well-formed frames as fast as the plug-in takes them; frames the test
    // sends meanwhile go out between two of them.
    InondationPetitesTrames, // 9-byte frames, payload "1"
    InondationRegler,        // valid "regler" frames for Drive
    InondationMembres,       // 1 MiB objects of about 70,000 distinct names
    InondationImbriquee,     // 1 MiB values nested 63 deep
};

// One accepted connection. A reader thread collects frames; writes come from the test thread
// (and, for ChargeSansFin, from a writer thread of its own).
class LienKestrova
{
public:
    LienKestrova(int fd, Conduite conduite);
    ~LienKestrova();

    std::vector<Trame> trames() const;
    std::vector<Trame> trames(const juce::String& type) const;
    // "id" of the first frame if it is a "bonjour", empty until then.
    juce::String identifiant() const;
    // The plug-in closed its side.
    bool fermeParLePlugin() const { return finLue.load(); }

    void ecrire(const std::string& octets);
    void envoyer(const std::string& json); // one well-formed frame
    // Closes this side: with brutal, a reset instead of an orderly close.
    void fermer(bool brutal = false);

private:
    void lire();

    void inonder();
    void inonderDe(const std::string& bloc);

    Conduite conduite;
    int fd;
    std::atomic<bool> arret{false}, finLue{false};
    mutable std::mutex verrou;
    std::vector<Trame> recues;
    std::string tampon;
    std::string aEcrire; // under verrou: the test's frames, for the flooding writer
    std::thread fil, ecrivain;
};

class PairKestrova
{
public:
    explicit PairKestrova(int port, Conduite conduite = Conduite::Normale);
    ~PairKestrova();

    bool ecoute() const { return ecouteur >= 0; }
    // The rang-th connection (from 0) whose "bonjour" carries this id, or null after delaiMs.
    std::shared_ptr<LienKestrova> attendreLien(const juce::String& identifiant, int delaiMs,
                                               std::size_t rang = 0) const;
    std::vector<std::shared_ptr<LienKestrova>> liens(const juce::String& identifiant) const;
    std::size_t nombreConnexions() const;

private:
    void accepter();

    Conduite conduite;
    int ecouteur = -1;
    std::atomic<bool> arret{false};
    mutable std::mutex verrou;
    std::vector<std::shared_ptr<LienKestrova>> tous;
    std::thread fil;
};

// The first port handed to the plug-in through "TOLVREN_PORT_ESSAI" in this test process: the
// start of seven free ports, chosen before any test runs.
int portDeBase();

// One frame: magic number, length and payload, as given (so they can disagree).
std::string trame(std::uint32_t magie, std::uint32_t longueur, const std::string& charge);
inline std::string trame(const std::string& charge)
{
    return trame(MAGIE_KESTROVA, static_cast<std::uint32_t>(charge.size()), charge);
}

// Runs the message loop until the condition holds or delaiMs has passed; the connection's
// callbacks are delivered there.
bool attendreQue(const std::function<bool()>& condition, int delaiMs);
inline void laisserTourner(int ms)
{
    attendreQue([] { return false; }, ms);
}

} // namespace essai
