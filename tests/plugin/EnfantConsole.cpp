/*
 * Runs the command-line tool as a child process, feeds its input and gathers its output for the
 * tests. The constructor forks, then starts a thread in lire, which cuts the standard output into
 * whole lines with their arrival times and accumulates the standard error. The query methods copy
 * that shared state under verrou and parse the copy after releasing it, so the reader is held up
 * only briefly. attendreFin collects the exit status and remembers it; the destructor kills a
 * child not yet collected, then joins the reader before closing the descriptors it polls.
 */
#include "EnfantConsole.h"

#include "PairKestrova.h"
#include "network/JsonStrict.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace essai
{

EnfantConsole::EnfantConsole(const juce::StringArray& arguments,
                             const std::vector<std::string>& environnement)
{
    std::vector<std::string> mots{VELMORA_CLI};
    for (const auto& a : arguments)
        mots.push_back(a.toStdString());
    // These pointers lead into the strings of mots, which must not change before execve; execve
    // also needs the closing null.
    std::vector<char*> argv;
    for (auto& m : mots)
        argv.push_back(m.data());
    argv.push_back(nullptr);

    // The environment is built before fork: only async-signal-safe calls may follow it.
    std::vector<std::string> variables = environnement;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string v = *e;
        // The name keeps its '=' so that only the same variable matches: a given "HOME=/tmp/x"
        // drops the inherited "HOME=..." but not "HOMEDIR=...".
        const auto nom = v.substr(0, v.find('=') + 1);
        if (std::none_of(environnement.begin(), environnement.end(),
                         [&](const std::string& w) { return w.rfind(nom, 0) == 0; }))
            variables.push_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    // The standard input is a socket, so that a write after the child ended raises no SIGPIPE
    // here (MSG_NOSIGNAL); the tool reads it as it reads a pipe.
    int tubes[3][2];
    // Close-on-exec keeps these originals out of the tool, while the copies dup2 makes on 0, 1 and
    // 2 do not carry the flag and survive. Otherwise the child would hold the writing end of its
    // own input and never see it end.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, tubes[0]) != 0 ||
        ::pipe2(tubes[1], O_CLOEXEC) != 0 || ::pipe2(tubes[2], O_CLOEXEC) != 0)
        return;
    enfant = ::fork();
    if (enfant == 0)
    {
        ::dup2(tubes[0][0], 0);
        ::dup2(tubes[1][1], 1);
        ::dup2(tubes[2][1], 2);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        // The signal mask passes through fork and execve: a signal blocked in the calling thread
        // would stay blocked in the tool.
        sigset_t vide;
        sigemptyset(&vide);
        ::sigprocmask(SIG_SETMASK, &vide, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(tubes[0][0]);
    ::close(tubes[1][1]);
    ::close(tubes[2][1]);
    // The child's ends are closed in the parent by now; an output's writing end kept open here
    // would stop the reader from ever seeing end of file.
    entree = tubes[0][1];
    sortie = tubes[1][0];
    sortieErreurs = tubes[2][0];
    // Started last, as lire takes its descriptors from sortie and sortieErreurs when it begins.
    lecteur = std::thread([this] { lire(); });
}

EnfantConsole::~EnfantConsole()
{
    if (enfant > 0 && !termine)
    {
        ::kill(enfant, SIGKILL);
        attendreFin(5000);
    }
    // The reader stops by itself once both streams have ended. Closing first could leave it
    // polling a number already given to another file.
    if (lecteur.joinable())
        lecteur.join();
    for (const int fd : {entree, sortie, sortieErreurs})
        if (fd >= 0)
            ::close(fd);
}

void EnfantConsole::lire()
{
    pollfd p[2] = {{sortie, POLLIN, 0}, {sortieErreurs, POLLIN, 0}};
    while (p[0].fd >= 0 || p[1].fd >= 0)
    {
        // A timeout or an interrupted call just polls again; only the end of both streams leaves
        // the loop.
        if (::poll(p, 2, 50) <= 0)
            continue;
        for (int i = 0; i < 2; ++i)
        {
            if (p[i].fd < 0 || p[i].revents == 0)
                continue;
            char tampon[65536];
            const auto n = ::read(p[i].fd, tampon, sizeof tampon);
            if (n <= 0)
            {
                // poll skips a negative descriptor, so the other stream can go on alone. The
                // member keeps its value for the destructor to close.
                p[i].fd = -1;
                continue;
            }
            const std::lock_guard<std::mutex> garde(verrou);
            if (i == 1)
            {
                erreursRecues.append(tampon, static_cast<std::size_t>(n));
                continue;
            }
            // A read may stop anywhere in a line: after "ab\ncd", "ab" is stored and "cd" waits
            // for the next read. A last line without its newline never reaches recues.
            partielle.append(tampon, static_cast<std::size_t>(n));
            for (auto fin = partielle.find('\n'); fin != std::string::npos;
                 fin = partielle.find('\n'))
            {
                recues.push_back(partielle.substr(0, fin));
                arrivees.push_back(juce::Time::getMillisecondCounterHiRes());
                partielle.erase(0, fin + 1);
            }
        }
    }
}

std::vector<juce::var> EnfantConsole::lignes() const
{
    std::vector<std::string> copie;
    {
        const std::lock_guard<std::mutex> garde(verrou);
        copie = recues;
    }
    std::vector<juce::var> r;
    for (const auto& l : copie)
        r.push_back(
            juce::JSON::parse(juce::String::fromUTF8(l.data(), static_cast<int>(l.size()))));
    return r;
}

std::vector<juce::var> EnfantConsole::evenements(const juce::String& evenement) const
{
    std::vector<juce::var> r;
    // A line that did not parse is void and has an empty "event", so it matches no named event.
    for (auto& l : lignes())
        if (l["event"].toString() == evenement)
            r.push_back(std::move(l));
    return r;
}

std::vector<juce::var> EnfantConsole::evenements(const juce::String& evenement,
                                                 const juce::String& id) const
{
    std::vector<juce::var> r;
    for (auto& l : evenements(evenement))
        if (l["id"].toString() == id)
            r.push_back(std::move(l));
    return r;
}

std::vector<double> EnfantConsole::instants(const juce::String& evenement,
                                            const juce::String& id) const
{
    std::vector<std::string> copie;
    std::vector<double> quand;
    {
        // Both vectors are copied under one lock, so index k means the same line in each.
        const std::lock_guard<std::mutex> garde(verrou);
        copie = recues;
        quand = arrivees;
    }
    std::vector<double> r;
    for (std::size_t k = 0; k < copie.size(); ++k)
    {
        const auto l = juce::JSON::parse(
            juce::String::fromUTF8(copie[k].data(), static_cast<int>(copie[k].size())));
        if (l["event"].toString() == evenement && l["id"].toString() == id)
            r.push_back(quand[k]);
    }
    return r;
}

std::vector<std::string> EnfantConsole::lignesNonJson() const
{
    std::vector<std::string> copie;
    {
        const std::lock_guard<std::mutex> garde(verrou);
        copie = recues;
    }
    std::vector<std::string> r;
    tolvren::reseau::Membres membres;
    for (const auto& l : copie)
        if (!tolvren::reseau::lireJson(l.data(), l.size(), &membres) || !membres.estObjet)
            r.push_back(l);
    return r;
}

std::string EnfantConsole::erreurs() const
{
    const std::lock_guard<std::mutex> garde(verrou);
    return erreursRecues;
}

bool EnfantConsole::attendre(const std::function<bool()>& condition, int delaiMs) const
{
    return attendreQue(condition, delaiMs);
}

int EnfantConsole::port(int delaiMs) const
{
    int p = 0;
    attendre(
        [&]
        {
            const auto l = evenements("listening");
            if (!l.empty())
                p = static_cast<int>(l.front()["port"]);
            // Zero keeps the wait going, and is what the caller gets after a timeout.
            return p != 0;
        },
        delaiMs);
    return p;
}

void EnfantConsole::ecrire(const std::string& octets)
{
    std::size_t fait = 0;
    while (fait < octets.size())
    {
        // send may take only part of the bytes: if 4 of 10 go, the next turn sends the 6 left from
        // offset 4. On an error the rest is dropped without notice to the caller.
        const auto n = ::send(entree, octets.data() + fait, octets.size() - fait, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        fait += static_cast<std::size_t>(n);
    }
}

int EnfantConsole::attendreFin(int delaiMs)
{
    // A child can be waited for only once, so later calls answer from the stored status.
    if (termine)
        return statut;
    int etat = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, so the condition holds only once it
    // has been collected.
    const bool fini =
        attendreQue([&] { return ::waitpid(enfant, &etat, WNOHANG) == enfant; }, delaiMs);
    if (!fini)
    {
        ::kill(enfant, SIGKILL);
        ::waitpid(enfant, &etat, 0);
        termine = true;
        return statut = -1;
    }
    termine = true;
    // An exit with 3 gives 3, and a death by SIGTERM (15) gives 128 + 15 = 143. A failed execve
    // shows as 127.
    statut = WIFEXITED(etat) ? WEXITSTATUS(etat) : WIFSIGNALED(etat) ? 128 + WTERMSIG(etat) : -1;
    return statut;
}

// The caller owns the returned descriptor and must close it; after a failed connection it is
// already closed here.
int seConnecter(int port, int tamponReception)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (tamponReception > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tamponReception, sizeof tamponReception);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace essai
