#include "Processus.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace essai
{
namespace
{
juce::String texte(const std::string& octets)
{
    return juce::String::fromUTF8(octets.data(), static_cast<int>(octets.size()));
}
} // namespace

Resultat lancer(const juce::StringArray& arguments, const Lancement& options)
{
    std::vector<std::string> mots{VELMORA_CLI};
    for (const auto& a : arguments)
        mots.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& m : mots)
        argv.push_back(m.data());
    argv.push_back(nullptr);

    Resultat r;
    int sorties[2][2]; // stdout, stderr
    if (::pipe2(sorties[0], O_CLOEXEC) != 0)
        return r;
    if (::pipe2(sorties[1], O_CLOEXEC) != 0)
    {
        ::close(sorties[0][0]);
        ::close(sorties[0][1]);
        return r;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(sorties[0][1], 1);
        ::dup2(sorties[1][1], 2);
        if (!options.dossier.empty() && ::chdir(options.dossier.c_str()) != 0)
            ::_exit(126);
        if (options.limiteTaille != RLIM_INFINITY)
        {
            const rlimit limite{options.limiteTaille, options.limiteTaille};
            ::setrlimit(RLIMIT_FSIZE, &limite);
        }
        // As an interactive shell starts a command: default dispositions, nothing blocked.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        sigset_t vide;
        sigemptyset(&vide);
        ::sigprocmask(SIG_SETMASK, &vide, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(sorties[0][1]);
    ::close(sorties[1][1]);
    if (pid < 0)
    {
        ::close(sorties[0][0]);
        ::close(sorties[1][0]);
        return r;
    }

    std::string tout, erreurs;
    bool signale = options.signal == 0, tue = false;
    const auto limite =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.secondesMax);
    pollfd p[2] = {{sorties[0][0], POLLIN, 0}, {sorties[1][0], POLLIN, 0}};
    while (p[0].fd >= 0 || p[1].fd >= 0)
    {
        if (::poll(p, 2, 5) > 0)
            for (int i = 0; i < 2; ++i)
                if (p[i].fd >= 0 && p[i].revents != 0)
                {
                    char tampon[4096];
                    const ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
                    if (n > 0)
                    {
                        tout.append(tampon, static_cast<size_t>(n));
                        if (i == 1)
                            erreurs.append(tampon, static_cast<size_t>(n));
                    }
                    else
                    {
                        ::close(p[i].fd);
                        p[i].fd = -1;
                    }
                }
        if (!signale && options.quand && options.quand())
        {
            ::kill(pid, options.signal);
            signale = true;
        }
        if (!tue && std::chrono::steady_clock::now() > limite)
        {
            ::kill(pid, SIGKILL);
            tue = true;
        }
    }
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    r.sortie = texte(tout);
    r.erreurs = texte(erreurs);
    if (!tue)
        r.code =
            WIFEXITED(etat) ? WEXITSTATUS(etat) : (WIFSIGNALED(etat) ? 128 + WTERMSIG(etat) : -1);
    return r;
}

} // namespace essai
