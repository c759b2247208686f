#pragma once

// `velmora console` run as a child with its standard input and output on pipes, the way a
// script drives it: a reader thread collects its JSON lines while the test runs the message
// loop (the in-process processors' link needs it).
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace essai
{

class EnfantConsole
{
public:
    // Arguments after the tool's name ("console", "--json", ...); `environnement` adds or
    // replaces variables.
    explicit EnfantConsole(const juce::StringArray& arguments,
                           const std::vector<std::string>& environnement = {});
    // Kills the child if it still runs.
    ~EnfantConsole();

    // Every whole line of the standard output so far, parsed (void when a line is not JSON).
    std::vector<juce::var> lignes() const;
    // Those whose "event" is this.
    std::vector<juce::var> evenements(const juce::String& evenement) const;
    std::vector<juce::var> evenements(const juce::String& evenement, const juce::String& id) const;
    // When each of those arrived (high-resolution counter, ms).
    std::vector<double> instants(const juce::String& evenement, const juce::String& id) const;
    // Whole lines that are not one JSON object, as the link's strict reader reads JSON.
    std::vector<std::string> lignesNonJson() const;
    std::string erreurs() const;

    // Runs the message loop until the condition holds, or delaiMs has passed.
    bool attendre(const std::function<bool()>& condition, int delaiMs) const;
    // The port from the "listening" line, 0 until it came (waits up to delaiMs).
    int port(int delaiMs = 10000) const;

    void ecrire(const std::string& octets);
    // The exit status as a shell reports it, -1 if it did not end within delaiMs (then killed).
    int attendreFin(int delaiMs);
    pid_t pid() const { return enfant; }

private:
    void lire();

    pid_t enfant = -1;
    int entree = -1, sortie = -1, sortieErreurs = -1;
    mutable std::mutex verrou;
    std::vector<std::string> recues;
    std::vector<double> arrivees; // one per line of recues
    std::string partielle, erreursRecues;
    std::thread lecteur;
    int statut = -1;
    bool termine = false;
};

// A TCP connection to 127.0.0.1:port, blocking, -1 on failure; a small receive buffer when
// tamponReception > 0 (set before connecting, so that the window is small from the start).
int seConnecter(int port, int tamponReception = 0);

} // namespace essai
