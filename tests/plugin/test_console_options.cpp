#include "Fichiers.h"
#include "PairKestrova.h"
#include "Processus.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

// The console's command line and its port, run as a user would: where it listens, what it
// refuses, how it ends.

namespace
{

juce::var premiereLigne(const essai::Resultat& r)
{
    return juce::JSON::parse(r.sortie.upToFirstOccurrenceOf("\n", false, false));
}

TEST(ConsoleOptions, EcouteFinEtRefus)
{
    // Not a terminal: JSON lines, and it ends by itself.
    auto r = essai::executer({"console", "--for", "0.3"});
    EXPECT_EQ(r.code, 0) << r.sortie;
    EXPECT_EQ(premiereLigne(r)["event"].toString(), "listening");
    EXPECT_EQ(premiereLigne(r)["address"].toString(), "127.0.0.1");
    EXPECT_EQ(static_cast<int>(premiereLigne(r)["port"]), essai::portDeBase());

    r = essai::executer({"console", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.sortie.startsWith("usage: velmora console")) << r.sortie;

    // Usage errors, each in one line, exit status 2.
    const struct
    {
        juce::StringArray arguments;
        const char* message;
    } refus[] = {
        {{"--port", "0"}, "--port takes a TCP port"},
        {{"--port=70000"}, "--port takes a TCP port"},
        {{"--port", "+4000"}, "--port takes a TCP port"},
        {{"--for", "-1"}, "--for takes a number of seconds"},
        {{"--for", "1e3"}, "--for takes a number of seconds"},
        {{"--for", "0"}, "--for takes a number of seconds"},
        {{"--for", "2."}, "--for takes a number of seconds"},
        {{"--for"}, "missing value after --for"},
        {{"--json=maybe"}, "invalid value 'maybe' for --json"},
        {{"--colour"}, "unknown option '--colour'"},
        {{"stems"}, "console takes no file"},
    };
    for (const auto& c : refus)
    {
        juce::StringArray a{"console"};
        a.addArray(c.arguments);
        r = essai::executer(a);
        EXPECT_EQ(r.code, 2) << a.joinIntoString(" ") << "\n" << r.sortie;
        EXPECT_TRUE(r.erreurs.contains(c.message)) << a.joinIntoString(" ") << "\n" << r.sortie;
    }
}

TEST(ConsoleOptions, PortsOccupes)
{
    const int base = essai::portDeBase();
    // The plug-ins try six ports in turn; so does the console, from the first free one.
    {
        essai::PairKestrova occupe(base);
        ASSERT_TRUE(occupe.ecoute());
        auto r = essai::executer({"console", "--for", "0.2"});
        EXPECT_EQ(r.code, 0) << r.sortie;
        EXPECT_EQ(static_cast<int>(premiereLigne(r)["port"]), base + 1);

        r = essai::executer({"console", "--port", juce::String(base), "--for", "0.2"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.erreurs.contains("cannot listen on 127.0.0.1:" + juce::String(base)))
            << r.sortie;
    }
    std::vector<std::unique_ptr<essai::PairKestrova>> tous;
    for (int k = 0; k < 6; ++k)
        tous.push_back(std::make_unique<essai::PairKestrova>(base + k));
    const auto r = essai::executer({"console", "--for", "0.2"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.erreurs.contains("no free port in 127.0.0.1:" + juce::String(base) + "-" +
                                   juce::String(base + 5)))
        << r.sortie;
}

TEST(ConsoleOptions, SignalFinitProprement)
{
    essai::Lancement l;
    l.signal = SIGTERM;
    const double debut = juce::Time::getMillisecondCounterHiRes();
    l.quand = [&](pid_t) { return juce::Time::getMillisecondCounterHiRes() - debut > 500.0; };
    const auto r = essai::lancer({"console", "--json"}, l);
    EXPECT_EQ(r.code, 128 + SIGTERM) << r.sortie;
    EXPECT_EQ(premiereLigne(r)["event"].toString(), "listening");
}

} // namespace
