#include "Fichiers.h"
#include "Signaux.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The tool's signal handler, in a child process it ends: one signal removes every named
// temporary file being written at that moment, and only those (not a file of someone else's
// that a creation ran into).

namespace
{

bool existe(const std::string& chemin)
{
    struct stat st = {};
    return ::stat(chemin.c_str(), &st) == 0;
}

TEST(CliSignaux, UnSignalRetireTousLesTemporairesEtRienDAutre)
{
    essai::Dossier d;
    const auto chemin = [&](const char* nom) { return (d / nom).getFullPathName().toStdString(); };
    const std::string a = chemin("a.velmora-1-0"), b = chemin("b.velmora-1-0"),
                      autrui = chemin("c.velmora-1-0");
    ASSERT_TRUE((d / "c.velmora-1-0").replaceWithText("someone else's"));

    // Made before the fork: the child only calls what a forked child may.
    std::vector<std::function<bool()>> creations;
    for (const auto* c : {&a, &b, &autrui})
        creations.emplace_back(
            [c] { return ::open(c->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) >= 0; });

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        velmora::cli::installerSignaux();
        const bool cree = velmora::cli::creerTemporaire(a.c_str(), creations[0]) >= 0 &&
                          velmora::cli::creerTemporaire(b.c_str(), creations[1]) >= 0;
        const bool refuse =
            velmora::cli::creerTemporaire(autrui.c_str(), creations[2]) < 0 && errno == EEXIST;
        if (!cree || !refuse)
            ::_exit(2);
        ::raise(SIGTERM);
        ::_exit(3);
    }
    int etat = 0;
    ASSERT_EQ(::waitpid(pid, &etat, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(etat)) << "exit status " << WEXITSTATUS(etat);
    EXPECT_EQ(WTERMSIG(etat), SIGTERM);
    EXPECT_FALSE(existe(a));
    EXPECT_FALSE(existe(b));
    EXPECT_TRUE(existe(autrui));
}

} // namespace
