#include "Fichiers.h"
#include "Processus.h"

#include "editor/Ecran.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <map>
#include <numbers>
#include <random>
#include <set>

namespace
{

using essai::executer;
constexpr double FS = 48000.0;

// A stem of `secondes` at 48 kHz whose sound fits its name, from a fixed seed.
juce::AudioBuffer<float> stem(const std::function<float(double, std::mt19937&)>& son,
                              double secondes, int canaux = 2)
{
    std::mt19937 alea(7);
    const int n = static_cast<int>(secondes * FS);
    juce::AudioBuffer<float> b(canaux, n);
    for (int i = 0; i < n; ++i)
    {
        const float v = son(i / FS, alea);
        for (int c = 0; c < canaux; ++c)
            b.setSample(c, i, v);
    }
    return b;
}

float sinus(double hz, double t)
{
    return static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * t));
}

float bruit(std::mt19937& alea)
{
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(alea);
}

struct Piste
{
    const char* fichier;
    const char* profil; // Auto's profile, from the name
    std::function<float(double, std::mt19937&)> son;
};

// A session as it leaves a DAW: named stems, a text file, and a WAV that is not one.
const std::vector<Piste> SESSION = {
    {"Kick In.wav", "Kick",
     [](double t, std::mt19937&)
     {
         const double u = std::fmod(t, 0.5);
         return 0.8f * static_cast<float>(std::exp(-12.0 * u)) * sinus(55.0, u);
     }},
    {"Snare Top.wav", "Caisse claire",
     [](double t, std::mt19937& a)
     {
         const double u = std::fmod(t + 0.25, 0.5);
         return static_cast<float>(std::exp(-8.0 * u)) * (0.4f * sinus(190.0, u) + 0.3f * bruit(a));
     }},
    {"Bass DI.wav", "Basse",
     [](double t, std::mt19937&) { return 0.5f * sinus(55.0, t) + 0.1f * sinus(110.0, t); }},
    {"Lead Vocal.wav", "Voix",
     [](double t, std::mt19937&)
     { return 0.3f * sinus(220.0, t) * (1.0f + 0.3f * sinus(3.0, t)) + 0.05f * sinus(1800.0, t); }},
    {"Pad.wav", "Accords / nappes",
     [](double t, std::mt19937&)
     { return 0.15f * (sinus(261.6, t) + sinus(329.6, t) + sinus(392.0, t)); }},
    {"808 Sub.wav", "Sub / 808", [](double t, std::mt19937&) { return 0.6f * sinus(45.0, t); }},
};

struct Session
{
    essai::Dossier d;
    juce::File entree = d / "stems";

    Session()
    {
        entree.createDirectory();
        for (const auto& p : SESSION)
            essai::ecrireWav(entree.getChildFile(p.fichier), stem(p.son, 2.5), FS, 24);
        // Under Auto's two seconds of sound.
        essai::ecrireWav(entree.getChildFile("Perc Loop.wav"),
                         stem([](double t, std::mt19937&) { return 0.3f * sinus(3000.0, t); }, 1.0),
                         FS, 24);
        entree.getChildFile("notes.txt").replaceWithText("take 3 is the good one");
        entree.getChildFile("Broken.wav").replaceWithText("RIFF....WAVEjunk");
    }

    essai::Resultat lot(const juce::String& sortie, const juce::StringArray& plus = {})
    {
        juce::StringArray a{"batch", entree.getFullPathName(),
                            (d / sortie.toRawUTF8()).getFullPathName(), "--auto"};
        a.addArray(plus);
        return executer(a);
    }
};

// The summary table's lines, by file name (the tool's messages start with "velmora:").
std::map<juce::String, juce::String> lignesDuTableau(const juce::String& sortie)
{
    std::map<juce::String, juce::String> lignes;
    for (const auto& l : juce::StringArray::fromLines(sortie))
        for (const auto* nom : {"Kick In.wav", "Snare Top.wav", "Bass DI.wav", "Lead Vocal.wav",
                                "Pad.wav", "808 Sub.wav", "Perc Loop.wav", "Broken.wav"})
            if (l.startsWith(nom))
                lignes[nom] = l;
    return lignes;
}

// A folder "in" in d holding one short stem, a.wav.
juce::File dossierUnStem(const essai::Dossier& d)
{
    const auto in = d / "in";
    in.createDirectory();
    essai::ecrireWav(in.getChildFile("a.wav"),
                     stem([](double t, std::mt19937&) { return 0.2f * sinus(440.0, t); }, 0.5), FS,
                     24);
    return in;
}

TEST(CliLot, SessionRendueFichierParFichier)
{
    Session s;
    const auto r = s.lot(
        "out1", {"--jobs", "1", "--json", (s.d / "rapport.json").getFullPathName(), "--pictures"});
    // Two files failed (the broken WAV, the one too short for Auto): the rest is done.
    EXPECT_EQ(r.code, 1) << r.sortie;
    const auto tableau = lignesDuTableau(essai::texteDe(r.octetsSortie));
    ASSERT_EQ(tableau.size(), SESSION.size() + 2) << r.sortie;
    EXPECT_TRUE(tableau.at("Broken.wav").contains("failed")) << r.sortie;
    EXPECT_TRUE(tableau.at("Perc Loop.wav").contains("failed")) << r.sortie;
    EXPECT_TRUE(
        r.erreurs.contains(juce::String::fromUTF8("Perc Loop.wav: Auto : je n'ai rien entendu")))
        << r.erreurs;
    int lignesBroken = 0;
    for (const auto& l : juce::StringArray::fromLines(r.erreurs))
        lignesBroken += l.startsWith("velmora: Broken.wav: ") ? 1 : 0;
    EXPECT_EQ(lignesBroken, 1) << r.erreurs;
    EXPECT_TRUE(r.sortie.contains("skipped (not audio): notes.txt")) << r.sortie;

    const auto out = s.d / "out1";
    for (const auto& p : SESSION)
    {
        const auto ligne = tableau.at(p.fichier);
        EXPECT_TRUE(ligne.contains(juce::String::fromUTF8(p.profil))) << ligne;
        EXPECT_FALSE(ligne.contains("failed")) << ligne;
        const auto rendu = essai::lireAudio(out.getChildFile(p.fichier));
        EXPECT_EQ(rendu.getNumSamples(), static_cast<int>(2.5 * FS)) << p.fichier;
        EXPECT_EQ(rendu.getNumChannels(), 2) << p.fichier;
    }
    EXPECT_FALSE(out.getChildFile("Broken.wav").exists());
    EXPECT_FALSE(out.getChildFile("notes.wav").exists());

    // The report says what the table says.
    const auto j = juce::JSON::parse((s.d / "rapport.json").loadFileAsString());
    ASSERT_TRUE(j["files"].isArray()) << (s.d / "rapport.json").loadFileAsString();
    EXPECT_EQ(j["files"].size(), static_cast<int>(SESSION.size()) + 2);
    EXPECT_EQ(static_cast<int>(j["failed"]), 2);
    EXPECT_EQ(j["skipped"][0].toString(), "notes.txt");
    for (int i = 0; i < j["files"].size(); ++i)
    {
        const auto f = j["files"][i];
        const auto ligne = tableau.at(f["file"].toString());
        if (!static_cast<bool>(f["ok"]))
        {
            EXPECT_TRUE(ligne.contains(f["error"].toString())) << ligne;
            continue;
        }
        EXPECT_TRUE(ligne.contains(f["profile"].toString())) << ligne;
        EXPECT_TRUE(ligne.contains(juce::String(static_cast<double>(f["duration"]), 1) + " s"));
        EXPECT_TRUE(ligne.contains(juce::String(static_cast<double>(f["loudnessIn"]), 1) +
                                   juce::String::fromUTF8(" → ") +
                                   juce::String(static_cast<double>(f["loudnessOut"]), 1)))
            << ligne;
        EXPECT_TRUE(ligne.endsWith(" " + f["clipped"].toString())) << ligne;
        EXPECT_TRUE(
            ligne.contains(juce::String(static_cast<double>(f["settings"]["drive"]), 1) + " %"))
            << ligne;
    }

    // Each picture is the window's display screen, with something drawn on it.
    VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
    VelmoraEditor fenetre(p);
    const auto taille = fenetre.ecran->getLocalBounds();
    for (const auto& piste : SESSION)
    {
        const auto png =
            out.getChildFile(juce::File(piste.fichier).getFileNameWithoutExtension() + ".png");
        const auto image = juce::PNGImageFormat::loadFrom(png);
        ASSERT_TRUE(image.isValid()) << png.getFullPathName();
        EXPECT_EQ(image.getBounds(), taille);
        std::set<juce::uint32> couleurs;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
                couleurs.insert(image.getPixelAt(x, y).getARGB());
        EXPECT_GT(couleurs.size(), 200u) << png.getFullPathName();
    }

    // Two workers write the very same bytes as one.
    const auto r2 = s.lot("out2", {"--jobs", "2"});
    EXPECT_EQ(r2.code, 1) << r2.sortie;
    for (const auto& piste : SESSION)
    {
        juce::MemoryBlock un, deux;
        ASSERT_TRUE(out.getChildFile(piste.fichier).loadFileAsData(un));
        ASSERT_TRUE((s.d / "out2").getChildFile(piste.fichier).loadFileAsData(deux));
        EXPECT_TRUE(un == deux) << piste.fichier;
    }
}

TEST(CliLot, DossiersRefuses)
{
    essai::Dossier d;
    const auto in = dossierUnStem(d);
    in.createSymbolicLink(d / "lien", true);
    const struct
    {
        juce::String sortie, message;
    } cas[] = {
        {in.getFullPathName(), "OUT_DIR must not be IN_DIR"},
        {in.getFullPathName() + "/../in", "OUT_DIR must not be IN_DIR"},
        {(d / "lien").getFullPathName(), "OUT_DIR must not be IN_DIR"},
        {in.getChildFile("a.wav").getFullPathName(), "is not a folder"},
    };
    for (const auto& c : cas)
    {
        const auto r = executer({"batch", in.getFullPathName(), c.sortie});
        EXPECT_NE(r.code, 0) << c.sortie;
        EXPECT_TRUE(r.erreurs.contains(c.message)) << r.erreurs;
    }
    // A missing OUT_DIR is created.
    const auto r = executer({"batch", in.getFullPathName(), (d / "neuf").getFullPathName()});
    EXPECT_EQ(r.code, 0) << r.sortie;
    EXPECT_TRUE((d / "neuf").getChildFile("a.wav").existsAsFile());
}

// A failed file's name may be the longest: the table keeps its columns.
TEST(CliLot, TableauAligneQuandUnEchecALePlusLongNom)
{
    essai::Dossier d;
    const auto in = dossierUnStem(d);
    const juce::String longNom = "Lead Vocal take 12 (comp).wav";
    in.getChildFile(longNom).replaceWithText("RIFF....WAVEjunk");
    const auto r = executer({"batch", in.getFullPathName(), (d / "out").getFullPathName()});
    EXPECT_EQ(r.code, 1) << r.erreurs;
    const auto lignes = juce::StringArray::fromLines(essai::texteDe(r.octetsSortie));
    const auto ligne = [&](const juce::String& debut)
    {
        for (const auto& l : lignes)
            if (l.startsWith(debut))
                return l;
        return juce::String();
    };
    const auto titres = ligne("file"), echec = ligne(longNom), reussi = ligne("a.wav");
    ASSERT_TRUE(titres.isNotEmpty() && echec.isNotEmpty() && reussi.isNotEmpty()) << r.sortie;
    // The second column starts at the same place on every line, two spaces after the longest
    // name.
    const int colonne = titres.indexOf("duration");
    EXPECT_EQ(colonne, longNom.length() + 2) << r.sortie;
    EXPECT_EQ(echec.indexOf("failed:"), colonne) << r.sortie;
    EXPECT_EQ(reussi.indexOf("0.5 s"), colonne) << r.sortie;
}

// Files the batch is writing or has left in the folder: the tool's temporary names end in
// ".velmora-PID-N"; a file being written may also have no name yet.
int temporaires(const std::filesystem::path& dossier)
{
    // The tool renames or removes them meanwhile: no call here may throw.
    std::error_code ec;
    int n = 0;
    for (std::filesystem::directory_iterator i(dossier, ec), fin; !ec && i != fin; i.increment(ec))
        n += i->path().filename().string().find(".velmora-") != std::string::npos ? 1 : 0;
    return n;
}

// A signal while workers write: the tool ends as the shell expects and leaves no partial file.
// Sent once a worker's output holds data, which every render reaches.
TEST(CliLot, InterrompuPendantQueLesOuvriersEcrivent)
{
    essai::Dossier d;
    const auto in = d / "in", out = d / "out";
    in.createDirectory();
    for (const auto* nom : {"Gtr L.wav", "Gtr R.wav"})
        essai::ecrireWav(in.getChildFile(nom),
                         stem([](double t, std::mt19937&) { return 0.3f * sinus(330.0, t); }, 30.0),
                         FS, 24);
    const std::string dossier = out.getFullPathName().toStdString();
    essai::Lancement l;
    l.signal = SIGTERM;
    l.quand = [dossier](pid_t pid) { return essai::ecritDans(pid, dossier); };
    const auto r =
        essai::lancer({"batch", in.getFullPathName(), out.getFullPathName(), "--jobs", "2"}, l);
    EXPECT_EQ(r.code, 128 + SIGTERM) << r.sortie;
    EXPECT_EQ(temporaires(dossier), 0);
    // Nothing is half there: an output that exists is a whole render.
    for (const auto* nom : {"Gtr L.wav", "Gtr R.wav"})
    {
        if (out.getChildFile(nom).exists())
        {
            EXPECT_EQ(essai::lireAudio(out.getChildFile(nom)).getNumSamples(),
                      static_cast<int>(30.0 * FS));
        }
    }
}

} // namespace
