#include "Processus.h"

#include "commun/Utf8Strict.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace essai
{
namespace
{
constexpr uid_t NOBODY = 65534;

} // namespace

juce::String texteDe(const std::string& octets)
{
    // Only valid UTF-8 reaches the framework's decoder, which reads past the end of a sequence
    // cut short; any other byte shows as U+FFFD.
    const auto* o = reinterpret_cast<const unsigned char*>(octets.data());
    std::string valide;
    for (size_t i = 0; i < octets.size();)
    {
        std::uint32_t point = 0;
        const size_t k = velmora::sequenceUtf8(o, octets.size(), i, point);
        valide += k == 0 ? std::string("\xEF\xBF\xBD") : octets.substr(i, k);
        i += k == 0 ? 1 : k;
    }
    return juce::String::fromUTF8(valide.data(), static_cast<int>(valide.size()));
}

Resultat lancer(const juce::StringArray& arguments, const Lancement& options)
{
    std::vector<std::string> mots;
    for (const auto& a : arguments)
        mots.push_back(a.toStdString());
    return lancerOctets(mots, options);
}

bool ecritDans(pid_t pid, const std::string& dossier)
{
    const std::string descripteurs = "/proc/" + std::to_string(pid) + "/fd";
    // The process opens and closes files meanwhile: no call here may throw.
    std::error_code ec;
    for (std::filesystem::directory_iterator i(descripteurs, ec), fin; !ec && i != fin;
         i.increment(ec))
    {
        struct stat lien = {}, fichier = {};
        char cible[4096];
        const auto n = ::readlink(i->path().c_str(), cible, sizeof cible);
        // The link's own mode says how the file was opened.
        if (n <= 0 || ::lstat(i->path().c_str(), &lien) != 0 || (lien.st_mode & S_IWUSR) == 0 ||
            ::stat(i->path().c_str(), &fichier) != 0 || !S_ISREG(fichier.st_mode))
            continue;
        if (std::string(cible, static_cast<size_t>(n)).rfind(dossier + "/", 0) == 0 &&
            fichier.st_size > 0)
            return true;
    }
    return false;
}

Resultat lancerOctets(const std::vector<std::string>& arguments, const Lancement& options)
{
    std::vector<std::string> mots{VELMORA_CLI};
    mots.insert(mots.end(), arguments.begin(), arguments.end());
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
        if (!options.sortieVers.empty())
        {
            const int fd = ::open(options.sortieVers.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 || ::dup2(fd, 1) < 0)
                ::_exit(126);
        }
        if (options.sansPrivileges && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            ::_exit(126);
        if (!options.dossier.empty() && ::chdir(options.dossier.c_str()) != 0)
            ::_exit(126);
        // A signal that dumps core (SIGQUIT) must leave no core file in the test's folder.
        const rlimit sansCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &sansCore);
        if (options.limiteTaille != RLIM_INFINITY)
        {
            const rlimit limite{options.limiteTaille, options.limiteTaille};
            ::setrlimit(RLIMIT_FSIZE, &limite);
        }
        // As an interactive shell starts a command: default dispositions, nothing blocked.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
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
                        (i == 1 ? erreurs : r.octetsSortie).append(tampon, static_cast<size_t>(n));
                    }
                    else
                    {
                        ::close(p[i].fd);
                        p[i].fd = -1;
                    }
                }
        if (!signale && options.quand && options.quand(pid))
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
    r.sortie = texteDe(tout);
    r.erreurs = texteDe(erreurs);
    if (!tue)
        r.code =
            WIFEXITED(etat) ? WEXITSTATUS(etat) : (WIFSIGNALED(etat) ? 128 + WTERMSIG(etat) : -1);
    return r;
}

double memoireMo(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string ligne;
    while (std::getline(f, ligne))
        if (ligne.rfind("VmRSS:", 0) == 0)
            return std::strtod(ligne.c_str() + 6, nullptr) / 1024.0; // kB
    return 0.0;
}

} // namespace essai
