#include "Plages.h"
#include "Serveur.h"
#include "VueJson.h"
#include "VueTerminal.h"
#include "VueTexte.h"

#include "Aide.h"
#include "Options.h"

#include "network/Port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <limits>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>

// `velmora console`: the listening side of the plug-ins' link, one thread, one poll() loop over
// the listening socket, the clients, the user's input and the refresh.

namespace velmora::console
{
namespace
{

// The table is drawn again this often; the link ages change once a second.
constexpr double PERIODE_RAFRAICHISSEMENT_MS = 200.0;

double horlogeMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Ctrl-C, SIGTERM and a closed terminal end the loop, so that the terminal is given back and
// the links closed before the tool ends as the signal would have ended it.
int tubeSignaux[2] = {-1, -1};
volatile std::sig_atomic_t signalRecu = 0;
constexpr int SIGNAUX[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void surSignalConsole(int numero);
extern "C" void surSignalConsole(int numero)
{
    signalRecu = numero;
    const char c = 0;
    [[maybe_unused]] const auto n = ::write(tubeSignaux[1], &c, 1);
}

void ecouterSignaux()
{
    if (::pipe2(tubeSignaux, O_CLOEXEC | O_NONBLOCK) != 0)
        throw cli::Erreur{std::string("cannot create a pipe: ") + std::strerror(errno)};
    for (const int numero : SIGNAUX)
    {
        struct sigaction avant = {};
        ::sigaction(numero, nullptr, &avant);
        if (avant.sa_handler == SIG_IGN)
            continue; // as the shell asked
        struct sigaction action = {};
        action.sa_handler = surSignalConsole;
        sigemptyset(&action.sa_mask);
        ::sigaction(numero, &action, nullptr);
    }
}

// Characters are written and measured in UTF-8 whatever the user's locale says of numbers.
void choisirLocale()
{
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool terminalMuet()
{
    const char* t = std::getenv("TERM");
    return t == nullptr || *t == '\0' || std::strcmp(t, "dumb") == 0;
}

void tourner(Vue& vue, Serveur& serveur, double secondes)
{
    const double debut = horlogeMs();
    const double fin =
        secondes > 0.0 ? debut + secondes * 1000.0 : std::numeric_limits<double>::infinity();
    double prochain = debut;
    std::vector<pollfd> attentes;
    while (!vue.fini() && signalRecu == 0)
    {
        const double maintenant = horlogeMs();
        if (maintenant >= fin)
            return;
        if (maintenant >= prochain)
        {
            serveur.surveiller(maintenant);
            vue.rafraichir(maintenant);
            prochain = maintenant + PERIODE_RAFRAICHISSEMENT_MS;
        }
        attentes.clear();
        attentes.push_back({tubeSignaux[0], POLLIN, 0});
        attentes.push_back({vue.entree(), POLLIN, 0}); // -1 is left out by poll
        serveur.attentes(attentes);
        const double attente = std::min(prochain, fin) - maintenant;
        const int pret = ::poll(
            attentes.data(), attentes.size(),
            static_cast<int>(std::clamp(std::ceil(attente), 0.0, PERIODE_RAFRAICHISSEMENT_MS)));
        if (pret < 0 && errno != EINTR)
            throw cli::Erreur{std::string("poll failed: ") + std::strerror(errno)};
        if (pret <= 0)
            continue;
        const double t = horlogeMs();
        if (attentes[1].revents != 0)
            vue.lireEntree(t);
        serveur.traiter(attentes.data() + 2, t);
    }
}

// Everything the console holds, released before a signal ends the tool.
void lancer(const cli::OptionsConsole& options)
{
    choisirLocale();
    const Plages plages;
    Serveur serveur;
    const int premier = options.port > 0 ? options.port : tolvren::reseau::premierPort();
    const int nombre = options.port > 0 ? 1 : tolvren::reseau::NOMBRE_PORTS;
    if (!serveur.ecouter(premier, nombre))
        throw cli::Erreur{nombre == 1 ? "cannot listen on 127.0.0.1:" + std::to_string(premier) +
                                            " (in use, or not allowed)"
                                      : "no free port in 127.0.0.1:" + std::to_string(premier) +
                                            "-" + std::to_string(premier + nombre - 1) +
                                            ": Kestrova or another console is listening"};

    std::unique_ptr<Vue> vue;
    if (options.json || ::isatty(STDOUT_FILENO) == 0)
        vue = std::make_unique<VueJson>(serveur, plages);
    else if (!terminalMuet())
    {
        auto terminal = std::make_unique<VueTerminal>(serveur, plages);
        if (terminal->ouvrir())
            vue = std::move(terminal);
    }
    if (vue == nullptr)
        vue = std::make_unique<VueTexte>(serveur, plages);
    serveur.ecoute = vue.get();
    vue->demarrer(serveur.port());
    tourner(*vue, serveur, options.secondes);
    serveur.ecoute = nullptr; // the view goes first
}

} // namespace
} // namespace velmora::console

namespace velmora::cli
{

int commandeConsole(const Arguments& args)
{
    const auto options = lireOptionsConsole(args);
    if (options.aide)
        return afficherAide("console");
    console::ecouterSignaux();
    console::lancer(options);
    if (const int numero = console::signalRecu; numero != 0)
    {
        std::signal(numero, SIG_DFL);
        std::raise(numero);
    }
    return SUCCES;
}

} // namespace velmora::cli
