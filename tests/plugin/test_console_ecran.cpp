/*
 * Checks the console in both directions against plug-in instances living in the test process:
 * parameter values set on them must appear in the right cells, and keys sent to the terminal must
 * change those parameters. The Tmux class owns the terminal, and verifierAlignement compares a
 * captured screen with a list of expected cells. Console, terminal and instances run
 * independently, so each step polls for its effect before the next one relies on it.
 */
#include "PairKestrova.h"
#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

// The console as a user sees it: run in tmux, a real terminal emulator, and read back from its
// screen. The columns line up under their titles, values are written as the plug-in's window
// writes them, and the keys adjust the instances.

namespace
{

// A tmux server of the test's own, holding one session.
class Tmux
{
public:
    // Runs on an early ASSERT return too, so a failed test leaves no console running.
    ~Tmux() { lancerTmux({"kill-server"}); }

    static bool disponible()
    {
        juce::ChildProcess c;
        return c.start(juce::StringArray{"tmux", "-V"}) && c.waitForProcessToFinish(5000) &&
               c.getExitCode() == 0;
    }

    void ouvrir(const juce::String& commande)
    {
        // Detached, since the test has no terminal to attach. The empty configuration keeps a
        // user's own tmux settings out, and the fixed size keeps the layout the same everywhere.
        // The session ends when the command does, which sessionOuverte relies on.
        lancerTmux({"-f", "/dev/null", "new-session", "-d", "-s", SESSION, "-x", "200", "-y", "40",
                    commande});
    }
    juce::StringArray ecran() const
    {
        juce::StringArray lignes;
        // The capture drops trailing spaces, so a line may stop right after its last cell.
        lignes.addLines(lancerTmux({"capture-pane", "-p", "-t", SESSION}));
        return lignes;
    }
    bool affiche(const juce::String& texte) const
    {
        return ecran().joinIntoString("\n").contains(texte);
    }
    void touches(const juce::StringArray& t) const
    {
        // Each entry is one key by tmux's naming: "Down" and "PPage" (Page Up) are special keys,
        // "s" is the letter itself.
        juce::StringArray a{"send-keys", "-t", SESSION};
        a.addArray(t);
        lancerTmux(a);
    }
    bool sessionOuverte() const
    {
        // Started directly because the answer is the exit code, which lancerTmux discards.
        juce::ChildProcess c;
        return c.start(juce::StringArray{"tmux", "-L", nom, "has-session", "-t", SESSION}) &&
               c.waitForProcessToFinish(5000) && c.getExitCode() == 0;
    }

private:
    static constexpr const char* SESSION = "console";

    juce::String lancerTmux(juce::StringArray a) const
    {
        // Inserted back to front, giving "tmux -L nom" before the caller's arguments.
        a.insert(0, nom);
        a.insert(0, "-L");
        a.insert(0, "tmux");
        juce::ChildProcess c;
        if (!c.start(a))
            return {};
        // Read before waiting: a child blocked on a full pipe would not finish.
        auto sortie = c.readAllProcessOutput();
        c.waitForProcessToFinish(5000);
        return sortie;
    }

    // The process id keeps test programs running at the same time on separate servers. Two Tmux
    // objects in one process share a server.
    juce::String nom = "velmora-essai-" + juce::String(::getpid());
};

std::unique_ptr<VelmoraProcessor> instance(const char* piste,
                                           std::initializer_list<std::pair<const char*, float>> r)
{
    auto p = std::make_unique<VelmoraProcessor>();
    for (const auto& [id, v] : r)
    {
        auto* q = p->parametres.getParameter(id);
        // The host-side setter takes a 0 to 1 position, so the value in the parameter's own units
        // is converted first.
        q->setValueNotifyingHost(q->convertTo0to1(v));
    }
    juce::AudioProcessor::TrackProperties t;
    t.name = piste;
    p->updateTrackProperties(t);
    return p;
}

// One expected cell: the row is found by track name, the column by its title.
struct Case
{
    const char* piste;
    const char* titre;
    juce::String texte;
};

// Right-aligned columns end under the end of their title, the others start under its start.
bool aDroite(const juce::String& titre)
{
    return juce::StringArray{"DRIVE", "TONE",   "LOW CUT", "MIX",   "OUTPUT",
                             "IN dB", "OUT dB", "ADDED",   "CORR.", "LINK"}
        .contains(titre);
}

// Checks each cell against the title line of the last table on screen.
void verifierAlignement(const juce::StringArray& ecran, const std::vector<Case>& cases)
{
    int titres = -1;
    // Keeps the last match, as plain-line output can hold several tables.
    for (int k = 0; k < ecran.size(); ++k)
        if (ecran[k].contains("TRACK") && ecran[k].contains("AUTO GAIN"))
            titres = k;
    // A failed ASSERT leaves this function only; the calling test carries on.
    ASSERT_GE(titres, 0) << ecran.joinIntoString("\n");
    const auto& entete = ecran[titres];
    for (const auto& c : cases)
    {
        juce::String ligne;
        for (int k = titres + 1; k < ecran.size() && ligne.isEmpty(); ++k)
            if (ecran[k].contains(c.piste))
                ligne = ecran[k];
        ASSERT_TRUE(ligne.isNotEmpty()) << c.piste << "\n" << ecran.joinIntoString("\n");
        const int position = entete.indexOf(c.titre);
        ASSERT_GE(position, 0) << c.titre;
        // Under DRIVE (5 characters) at position p, "25 %" has 4 characters and must start at p +
        // 5 - 4 = p + 1. Lengths count characters, not bytes, so the U+2212 minus counts as one.
        const int debut = aDroite(c.titre)
                              ? position + juce::String(c.titre).length() - c.texte.length()
                              : position;
        const int fin = debut + c.texte.length();
        EXPECT_EQ(ligne.substring(debut, fin), c.texte) << c.piste << " / " << c.titre << "\n"
                                                        << entete << "\n"
                                                        << ligne;
        // A blank on both sides proves the cell holds nothing more: "0" would otherwise match
        // inside "10".
        EXPECT_TRUE(debut == 0 || ligne[debut - 1] == ' ') << c.piste << " / " << c.titre;
        EXPECT_TRUE(fin >= ligne.length() || ligne[fin] == ' ') << c.piste << " / " << c.titre;
    }
}

float valeur(const VelmoraProcessor& p, const char* id)
{
    return p.parametres.getRawParameterValue(id)->load();
}

TEST(ConsoleEcran, TableauAligneEtTouches)
{
    ASSERT_TRUE(Tmux::disponible()) << "tmux is needed (scripts/deps.sh installs it)";
    const juce::String cli = VELMORA_CLI;
    const juce::String port(essai::portDeBase());
    auto tmux = std::make_unique<Tmux>();
    // The quotes keep a path with spaces whole. This locale's decimal mark is a point, so the
    // commas expected below do not come from it.
    tmux->ouvrir("env LC_ALL=C.UTF-8 '" + cli + "' console --port " + port + " --for 60");
    ASSERT_TRUE(essai::attendreQue([&] { return tmux->affiche("velmora console"); }, 10000))
        << tmux->ecran().joinIntoString("\n");

    // One at a time, so that the rows come in this order.
    std::vector<std::unique_ptr<VelmoraProcessor>> p;
    p.push_back(instance("Kick In", {{"drive", 5.3f}, {"sortie", -2.3f}}));
    ASSERT_TRUE(essai::attendreQue([&] { return tmux->affiche("Kick In"); }, 10000));
    p.push_back(instance("Bass DI", {{"caractere", -3.0f}, {"coupeBas", 120.0f}}));
    ASSERT_TRUE(essai::attendreQue([&] { return tmux->affiche("Bass DI"); }, 10000));
    // The host's track name carries a sequence that would clear the screen.
    p.push_back(
        instance("Lead Vocal\x1b[2J", {{"coupeBas", 1000.0f}, {"ton", 6.0f}, {"autoGain", 0.0f}}));

    const juce::String moins = juce::String::fromUTF8("\xE2\x88\x92"); // U+2212
    const std::vector<Case> cases = {
        {"Kick In", "STYLE", "Warm"},
        {"Kick In", "DRIVE", "5,3 %"},
        {"Kick In", "TONE", "0"},
        {"Kick In", "CHARACTER", "style"},
        {"Kick In", "LOW CUT", "Off"},
        {"Kick In", "MIX", "100 %"},
        {"Kick In", "OUTPUT", moins + "2,3 dB"},
        {"Kick In", "AUTO GAIN", "On"},
        {"Bass DI", "DRIVE", "25 %"},
        {"Bass DI", "CHARACTER", "Odd 3"},
        {"Bass DI", "LOW CUT", "120 Hz"},
        {"Bass DI", "OUTPUT", "0,0 dB"},
        {"Lead Vocal", "TONE", "+6"},
        {"Lead Vocal", "LOW CUT", "1,0 kHz"},
        {"Lead Vocal", "AUTO GAIN", "Off"},
    };
    // Only Lead Vocal shows "1,0 kHz", so its values have arrived as well as its row.
    ASSERT_TRUE(essai::attendreQue(
        [&] { return tmux->affiche("1,0 kHz") && tmux->affiche("3 instances"); }, 10000))
        << tmux->ecran().joinIntoString("\n");
    verifierAlignement(tmux->ecran(), cases);
    // The escape byte shows as U+FFFD and the rest of the sequence as ordinary text.
    EXPECT_TRUE(tmux->affiche(juce::String::fromUTF8("Lead Vocal\xEF\xBF\xBD[2J")));

    // The second instance, ten steps of Drive up, then the next style; that style to all.
    tmux->touches({"Down", "PPage"});
    // Drive starts at its default of 25, so ten steps of 0.1 give 26.
    EXPECT_TRUE(essai::attendreQue([&] { return valeur(*p[1], "drive") == 26.0f; }, 5000));
    EXPECT_TRUE(essai::attendreQue([&] { return tmux->affiche("26 %"); }, 5000))
        << tmux->ecran().joinIntoString("\n");
    tmux->touches({"s"});
    EXPECT_TRUE(essai::attendreQue([&] { return valeur(*p[1], "style") == 1.0f; }, 5000));
    EXPECT_TRUE(essai::attendreQue([&] { return tmux->affiche("Tube"); }, 5000));
    tmux->touches({"a"});
    EXPECT_TRUE(essai::attendreQue(
        [&] { return valeur(*p[0], "style") == 1.0f && valeur(*p[2], "style") == 1.0f; }, 5000));
    // Sending to all copied the style alone: the first instance keeps its own Drive.
    EXPECT_NEAR(valeur(*p[0], "drive"), 5.3f, 1e-4f);
    tmux->touches({"q"});
    EXPECT_TRUE(essai::attendreQue([&] { return !tmux->sessionOuverte(); }, 5000));

    // A terminal that cannot place the cursor gets the same table as plain lines.
    tmux = std::make_unique<Tmux>();
    // The assignment above has already destroyed the first Tmux, killing the shared server.
    // Opening must come after it, or that kill would end this session too.
    tmux->ouvrir("env TERM=dumb LC_ALL=C.UTF-8 '" + cli + "' console --port " + port + " --for 60");
    ASSERT_TRUE(essai::attendreQue([&] { return tmux->affiche("3 instances"); }, 15000))
        << tmux->ecran().joinIntoString("\n");
    // The instances outlived the first console, so the new one must show the style and Drive set
    // by the keys.
    verifierAlignement(tmux->ecran(), {{"Kick In", "STYLE", "Tube"},
                                       {"Kick In", "OUTPUT", moins + "2,3 dB"},
                                       {"Bass DI", "DRIVE", "26 %"},
                                       {"Lead Vocal", "LOW CUT", "1,0 kHz"}});
}

} // namespace
