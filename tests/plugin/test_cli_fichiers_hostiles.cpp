#include "Fichiers.h"
#include "Processus.h"
#include "Tampons.h"

#include "processor/VelmoraProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The command-line tool against hostile files and paths, each case in a folder of its own: the
// exit status, a one-line error naming the problem (one per problem when a batch is refused),
// nothing changed but the files the command writes (IN, state files, links and folders byte for
// byte the same, at any depth, no temporary file left), and OUT either absent, complete, or the
// previous OUT untouched. Arguments and names are bytes: some are not UTF-8.

namespace
{

namespace fs = std::filesystem;
using Octets = std::string;
using Arguments = std::vector<std::string>;

constexpr int FREQUENCE = 48000;
constexpr double PI2 = 2.0 * juce::MathConstants<double>::pi;
constexpr int TRAMES = 12000; // of in.wav: a quarter of a second keeps the sanitised runs short
const Octets OUT_PRECEDENT = "previous OUT";
// Far above what the tool needs for a quarter-second file, far below what a chunk length can
// make a careless reader allocate (4 GB).
constexpr double MEMOIRE_MAX_MO = 1024.0;

// ---- Files made byte by byte, so that their headers can say anything ----

void ajouter(Octets& o, std::uint64_t v, int octets, bool grosBout = false)
{
    for (int i = 0; i < octets; ++i)
        o.push_back(static_cast<char>(v >> (8 * (grosBout ? octets - 1 - i : i))));
}

// Frames of a 441 Hz sine at `amplitude` (of full scale), integer samples of `bits` bits.
Octets pcm(int trames, int canaux, int bits, double amplitude = 0.5)
{
    Octets o;
    const double plein = std::ldexp(1.0, bits - 1) - 1.0;
    for (int i = 0; i < trames; ++i)
    {
        const double x = amplitude * std::sin(PI2 * 441.0 * i / FREQUENCE);
        const auto v = static_cast<std::int64_t>(std::lround(x * plein));
        for (int c = 0; c < canaux; ++c)
            ajouter(o, static_cast<std::uint64_t>(bits == 8 ? v + 128 : v), bits / 8);
    }
    return o;
}

Octets flottants(const std::vector<float>& echantillons)
{
    Octets o(echantillons.size() * sizeof(float), '\0');
    std::memcpy(o.data(), echantillons.data(), o.size());
    return o;
}

struct Format
{
    int code = 1; // 1 PCM, 3 float
    int canaux = 2;
    std::uint32_t frequence = FREQUENCE;
    int bits = 24;
    int octetsParTrame() const { return canaux * ((bits + 7) / 8); }
};

Octets chunkFormat(const Format& f, bool extensible)
{
    Octets o = "fmt ";
    ajouter(o, extensible ? 40 : 16, 4);
    ajouter(o, extensible ? 0xfffe : static_cast<std::uint64_t>(f.code), 2);
    ajouter(o, static_cast<std::uint64_t>(f.canaux), 2);
    ajouter(o, f.frequence, 4);
    ajouter(o, std::uint64_t{f.frequence} * static_cast<std::uint64_t>(f.octetsParTrame()), 4);
    ajouter(o, static_cast<std::uint64_t>(f.octetsParTrame()), 2);
    ajouter(o, static_cast<std::uint64_t>(f.bits), 2);
    if (extensible)
    {
        ajouter(o, 22, 2);
        ajouter(o, static_cast<std::uint64_t>(f.bits), 2); // valid bits
        ajouter(o, f.canaux == 2 ? 3 : 4, 4);              // channel mask
        ajouter(o, static_cast<std::uint64_t>(f.code), 4); // sub-format GUID
        o += Octets("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    }
    return o;
}

// A WAV file whose data chunk states `dit` bytes (by default, what follows).
Octets wav(const Format& f, const Octets& donnees, std::optional<std::uint32_t> dit = {},
           bool extensible = false)
{
    const Octets fmt = chunkFormat(f, extensible);
    const std::uint32_t taille = dit.value_or(static_cast<std::uint32_t>(donnees.size()));
    Octets o = "RIFF";
    ajouter(o, std::min<std::uint64_t>(0xffffffffu, 4 + fmt.size() + 8 + taille), 4);
    o += "WAVE" + fmt + "data";
    ajouter(o, taille, 4);
    return o + donnees;
}

// A chunk: its identifier, size, bytes and pad byte.
Octets chunk(const char* id, const Octets& donnees)
{
    Octets o = id;
    ajouter(o, donnees.size(), 4);
    o += donnees;
    if (donnees.size() % 2 != 0)
        o.push_back('\0');
    return o;
}

// A WAV file holding these chunks in this order.
Octets riff(const std::vector<Octets>& chunks)
{
    Octets corps = "WAVE";
    for (const auto& c : chunks)
        corps += c;
    Octets o = "RIFF";
    ajouter(o, corps.size(), 4);
    return o + corps;
}

// Each byte as two lowercase hexadecimal digits.
std::string hexadecimal(const Octets& o)
{
    std::string h;
    for (const char c : o)
    {
        const auto u = static_cast<unsigned char>(c);
        h += "0123456789abcdef"[u >> 4];
        h += "0123456789abcdef"[u & 0x0F];
    }
    return h;
}

// An RF64 file whose data stated in its ds64 chunk is `dit` bytes.
Octets rf64(const Format& f, const Octets& donnees, std::uint64_t dit)
{
    Octets o = "RF64";
    ajouter(o, 0xffffffffu, 4);
    o += "WAVEds64";
    ajouter(o, 28, 4);
    ajouter(o, dit + 36 + 36, 8); // RIFF size
    ajouter(o, dit, 8);           // data size
    ajouter(o, dit / static_cast<std::uint64_t>(f.octetsParTrame()), 8);
    ajouter(o, 0, 4);
    o += chunkFormat(f, false) + "data";
    ajouter(o, 0xffffffffu, 4);
    return o + donnees;
}

Octets lire(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void ecrire(const fs::path& p, const Octets& o)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(o.data(), static_cast<std::streamsize>(o.size()));
}

// A 16-bit file (stereo unless said) written by the framework's own writer for that format
// (FLAC, AIFF, Ogg), read back as bytes.
Octets parLeFramework(juce::AudioFormat& format, const fs::path& chemin, int trames, int canaux = 2)
{
    juce::AudioBuffer<float> b(canaux, trames);
    for (int i = 0; i < trames; ++i)
        for (int c = 0; c < canaux; ++c)
            b.setSample(c, i, static_cast<float>(0.5 * std::sin(PI2 * 441.0 * i / FREQUENCE)));
    {
        const juce::File f(chemin.string());
        f.deleteFile();
        auto flux = f.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> ecrivain(format.createWriterFor(
            flux.get(), FREQUENCE, static_cast<unsigned>(canaux), 16, {}, 0));
        if (ecrivain == nullptr)
            return {};
        flux.release();
        ecrivain->writeFromAudioSampleBuffer(b, 0, trames);
    }
    const Octets o = lire(chemin);
    fs::remove(chemin);
    return o;
}

// The metadata blocks of a FLAC file, without any audio frame.
Octets enTeteFlac(const Octets& flac)
{
    size_t i = 4;
    for (bool dernier = false; !dernier && i + 4 <= flac.size();)
    {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(flac[k]); };
        dernier = (b(i) & 0x80) != 0;
        i += 4 + ((size_t{b(i + 1)} << 16) | (size_t{b(i + 2)} << 8) | b(i + 3));
    }
    return flac.substr(0, i);
}

// ---- What a case expects ----

enum class Sortie
{
    Absente,    // no OUT appears
    Precedente, // the previous OUT is still there, byte for byte
    Complete,   // OUT is a WAV file of `trames` frames, header and data agreeing
};

using Preparation = std::function<void(const fs::path&)>;
using Verification = std::function<void(const fs::path&, const essai::Resultat&)>;

// One command on one folder. By default OUT must not appear and nothing in the folder changes.
struct Cas
{
    Cas(const char* n, Preparation p, Arguments a, int c, const char* m)
        : nom(n), preparer(std::move(p)), args(std::move(a)), code(c), message(m)
    {
    }
    // A previous OUT ("out.wav", or the file named) is there before and still there after.
    Cas precedente(const char* fichier = "out.wav") const
    {
        return ecrivant(Sortie::Precedente, fichier, 0);
    }
    // OUT (named like that, or the file named) is a WAV file of n frames (-1: as many as the
    // warning says the input holds), replacing a previous one.
    Cas complete(juce::int64 n = TRAMES, const std::string& fichier = "out.wav") const
    {
        return ecrivant(Sortie::Complete, fichier, n);
    }
    // Another name the command may create or change (a folder it makes, a second output).
    Cas aussi(const std::string& fichier) const
    {
        Cas c = *this;
        c.ecrits.push_back(fichier);
        return c;
    }
    Cas lance(essai::Lancement l) const
    {
        Cas c = *this;
        c.lancement = std::move(l);
        return c;
    }
    // Run as a user whom permissions stop (see Lancement::sansPrivileges).
    Cas sansPrivileges() const
    {
        Cas c = *this;
        c.lancement.sansPrivileges = true;
        return c;
    }
    Cas puis(Verification v) const
    {
        Cas c = *this;
        c.verifier = std::move(v);
        return c;
    }
    // The error has a second line, holding this.
    Cas ligneSuivante(const char* texte) const
    {
        Cas c = *this;
        c.suite = texte;
        return c;
    }

    const char* nom;
    Preparation preparer; // in.wav and any previous OUT are already there
    Arguments args;       // run in the case's folder
    int code;
    const char* message; // an error: its line on stderr; a success: a warning
    const char* suite = nullptr;
    Sortie sortie = Sortie::Absente;
    juce::int64 trames = 0;
    std::vector<std::string> ecrits; // may change; the first is checked as OUT
    essai::Lancement lancement;      // a signal is sent once OUT's file holds data, or `quand`
    Verification verifier;

private:
    Cas ecrivant(Sortie s, const std::string& fichier, juce::int64 n) const
    {
        Cas c = *this;
        c.sortie = s;
        c.ecrits.insert(c.ecrits.begin(), fichier);
        c.trames = n;
        return c;
    }
};

// Every entry under a folder, by its path from there: its kind and its bytes (a link: where it
// points; a file too large to read whole, like the sparse 3 GB state file: its size).
std::map<std::string, std::pair<fs::file_type, Octets>> etatDu(const fs::path& dossier)
{
    constexpr std::uintmax_t LU_ENTIER = 64 << 20;
    std::map<std::string, std::pair<fs::file_type, Octets>> e;
    for (const auto& entree : fs::recursive_directory_iterator(dossier))
    {
        const auto type = entree.symlink_status().type();
        Octets contenu;
        if (type == fs::file_type::symlink)
            contenu = fs::read_symlink(entree.path()).string();
        else if (type == fs::file_type::regular)
            contenu = entree.file_size() <= LU_ENTIER ? lire(entree.path())
                                                      : std::to_string(entree.file_size());
        e[fs::relative(entree.path(), dossier).string()] = {type, std::move(contenu)};
    }
    return e;
}

juce::int64 tramesAnnonceesPresentes(const juce::String& avertissement)
{
    return avertissement.fromFirstOccurrenceOf("holds ", false, false).getLargeIntValue();
}

// A reader on a file's bytes: its name, which may not be UTF-8, never goes through the
// framework's file class.
std::unique_ptr<juce::AudioFormatReader> lecteurDe(const fs::path& chemin)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const Octets o = lire(chemin);
    return std::unique_ptr<juce::AudioFormatReader>(formats.createReaderFor(
        std::make_unique<juce::MemoryInputStream>(o.data(), o.size(), true)));
}

void verifierSortie(const Cas& c, const fs::path& out, const essai::Resultat& r)
{
    switch (c.sortie)
    {
    case Sortie::Absente:
        EXPECT_FALSE(fs::exists(fs::symlink_status(out)));
        break;
    case Sortie::Precedente:
        EXPECT_EQ(lire(out), OUT_PRECEDENT);
        break;
    case Sortie::Complete:
    {
        const auto lecteur = lecteurDe(out);
        ASSERT_NE(lecteur, nullptr);
        const auto attendu = c.trames >= 0 ? c.trames : tramesAnnonceesPresentes(r.erreurs);
        EXPECT_GT(attendu, 0);
        EXPECT_EQ(lecteur->lengthInSamples, attendu);
        const auto octets = lecteur->lengthInSamples * lecteur->numChannels *
                            static_cast<juce::int64>(lecteur->bitsPerSample / 8);
        EXPECT_GE(static_cast<juce::int64>(fs::file_size(out)), octets);
        break;
    }
    }
}

// Besides warnings, the lines of the failure, each with the tool's name.
juce::StringArray lignesDErreur(const essai::Resultat& r)
{
    juce::StringArray lignes;
    lignes.addLines(r.erreurs.trimEnd());
    lignes.removeEmptyStrings();
    juce::StringArray erreurs;
    for (const auto& l : lignes)
        if (!l.startsWith("velmora: warning: "))
            erreurs.add(l);
    return erreurs;
}

void verifierMessage(const Cas& c, const essai::Resultat& r)
{
    if (c.message == nullptr)
        return;
    const auto attendu = juce::String::fromUTF8(c.message);
    if (c.code == 0)
    {
        EXPECT_TRUE(r.erreurs.contains(attendu)) << r.erreurs;
        return;
    }
    // One line (or two, when said): the tool's name and the problem.
    const auto erreurs = lignesDErreur(r);
    ASSERT_EQ(erreurs.size(), c.suite != nullptr ? 2 : 1) << r.erreurs;
    for (const auto& e : erreurs)
        EXPECT_TRUE(e.startsWith("velmora: ")) << e;
    EXPECT_TRUE(erreurs[0].contains(attendu)) << erreurs[0];
    if (c.suite != nullptr)
    {
        EXPECT_TRUE(erreurs[1].contains(juce::String::fromUTF8(c.suite))) << erreurs[1];
    }
}

// True once the tool holds a file of the folder (named or not) with data in it, open to write.
std::function<bool(pid_t)> ecritureEnCours(const fs::path& dossier)
{
    return [dossier](pid_t pid) { return essai::ecritDans(pid, dossier.string()); };
}

essai::Lancement dans(const fs::path& dossier)
{
    essai::Lancement l;
    l.dossier = dossier.string();
    return l;
}

essai::Lancement limiteATaille(rlim_t octets)
{
    essai::Lancement l;
    l.limiteTaille = octets;
    return l;
}

essai::Lancement interrompu(int signal)
{
    essai::Lancement l;
    l.signal = signal;
    return l;
}

essai::Lancement sortieVers(const char* fichier)
{
    essai::Lancement l;
    l.sortieVers = fichier;
    return l;
}

// The tool is killed (exit status 137) should its resident memory pass MEMOIRE_MAX_MO.
essai::Lancement memoireBornee()
{
    essai::Lancement l;
    l.signal = SIGKILL;
    l.quand = [](pid_t pid) { return essai::memoireMo(pid) > MEMOIRE_MAX_MO; };
    return l;
}

Arguments avec(Arguments a, const Arguments& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void executerCas(const Cas& c, const Octets& entree)
{
    SCOPED_TRACE(c.nom);
    essai::Dossier d;
    const fs::path dossier = d.racine.getFullPathName().toStdString();
    ecrire(dossier / "in.wav", entree);
    if (c.sortie != Sortie::Absente)
    {
        fs::create_directories((dossier / c.ecrits.front()).parent_path());
        ecrire(dossier / c.ecrits.front(), OUT_PRECEDENT);
    }
    if (c.preparer)
        c.preparer(dossier);
    // The unprivileged user must reach the folder and write in it: only a file's own
    // permissions may stop it.
    if (c.lancement.sansPrivileges)
        for (const auto& p : {fs::path(dossier), dossier / "out"})
            if (fs::is_directory(p))
                fs::permissions(p, fs::perms::all);

    const auto avant = etatDu(dossier);
    auto options = c.lancement;
    options.dossier = dossier.string();
    if (options.signal != 0 && !options.quand)
        options.quand = ecritureEnCours(dossier);
    const auto r = essai::lancerOctets(c.args, options);
    ASSERT_NE(r.code, -1) << "still running when the watchdog stopped it\n" << r.sortie;
    EXPECT_EQ(r.code, c.code) << r.sortie;
    verifierMessage(c, r);

    // Nothing else changed, and nothing was left behind.
    auto apres = etatDu(dossier);
    auto attendu = avant;
    for (const auto& e : c.ecrits)
    {
        apres.erase(e);
        attendu.erase(e);
    }
    EXPECT_EQ(apres.size(), attendu.size());
    for (const auto& [nom, contenu] : attendu)
    {
        ASSERT_TRUE(apres.count(nom)) << nom << " is gone";
        EXPECT_TRUE(apres[nom] == contenu) << nom << " changed";
    }
    for (const auto& [nom, contenu] : apres)
        EXPECT_TRUE(attendu.count(nom)) << nom << " was left behind";

    verifierSortie(c, dossier / (c.ecrits.empty() ? "out.wav" : c.ecrits.front()), r);
    if (c.verifier)
        c.verifier(dossier, r);
}

} // namespace

TEST(CliFichiersHostiles, RienNEstPerduTronqueNiEcrase)
{
    const Format stereo24;
    const Octets entree = wav(stereo24, pcm(TRAMES, 2, 24));
    const auto fichier = [](const char* nom, Octets contenu)
    { return [nom, contenu](const fs::path& d) { ecrire(d / nom, contenu); }; };
    const auto aLaFois = [](std::vector<std::function<void(const fs::path&)>> etapes)
    {
        return [etapes](const fs::path& d)
        {
            for (const auto& e : etapes)
                e(d);
        };
    };
    const auto lienDossier = [](const fs::path& d) { fs::create_directory_symlink(".", d / "dl"); };
    const auto dossierVide = [](const fs::path& d) { fs::create_directory(d / "vide"); };

    // Headers that promise more than the file holds: 6000 frames present.
    const Octets presentes = pcm(6000, 2, 24);
    const Octets menteur = wav(stereo24, presentes, 0xfffffff0u);
    const Octets menteur64 = rf64(stereo24, presentes, std::uint64_t{1} << 50);
    const Octets coupe = entree.substr(0, entree.size() / 2 + 1); // mid-frame
    const auto tramesCoupe = static_cast<juce::int64>(coupe.size() - 44) / 6;
    const Octets enTeteSeul = wav(stereo24, {}, TRAMES * 6);

    juce::TemporaryFile brouillon;
    const fs::path b = brouillon.getFile().getFullPathName().toStdString();
    juce::FlacAudioFormat formatFlac;
    const Octets flac = parLeFramework(formatFlac, b, TRAMES);
    ASSERT_GT(flac.size(), 42u);
    Octets flacMenteur = flac; // the 36-bit total, all ones
    flacMenteur[21] = static_cast<char>(flacMenteur[21] | 0x0f);
    flacMenteur.replace(22, 4, "\xff\xff\xff\xff");
    juce::AiffAudioFormat formatAiff;
    const Octets aiff = parLeFramework(formatAiff, b, TRAMES);
    Octets aiffInfini = aiff; // an extended-precision rate of +infinity
    aiffInfini.replace(aiff.find("COMM") + 16, 10, Octets("\x7f\xff\x80\0\0\0\0\0\0\0", 10));
    juce::OggVorbisAudioFormat formatOgg;
    const Octets ogg = parLeFramework(formatOgg, b, 8 * TRAMES);

    const auto aLaFrequence = [&](std::uint32_t f)
    {
        Format g = stereo24;
        g.frequence = f;
        return wav(g, pcm(TRAMES, 2, 24));
    };
    const auto canaux = [&](int n)
    {
        Format g = stereo24;
        g.canaux = n;
        return wav(g, pcm(TRAMES, n, 24));
    };
    Format mono12{1, 1, FREQUENCE, 12};
    Format stereo8{1, 2, FREQUENCE, 8};

    // A float passage, once with a NaN sample and once with 0 in its place.
    std::vector<float> sinus(2 * FREQUENCE);
    for (size_t i = 0; i < sinus.size(); ++i)
        sinus[i] = static_cast<float>(
            0.3 * std::sin(PI2 * 220.0 * static_cast<double>(i / 2) / FREQUENCE));
    Format stereoFlottant{3, 2, FREQUENCE, 32};
    auto avecNaN = sinus, avecZero = sinus;
    avecNaN[20001] = std::numeric_limits<float>::quiet_NaN();
    avecZero[20001] = 0.0f;

    const Octets long60 = wav(stereo24, pcm(60 * FREQUENCE, 2, 24)); // rendered in about a second
    const Octets fort = wav(stereo24, pcm(TRAMES, 2, 24, 0.89));     // peaks at -1 dBFS
    const Arguments gain6{"--mix", "0", "--auto-gain", "off", "--output", "6"};

    const auto memeAudio = [](const char* x, const char* y)
    {
        return [x, y](const fs::path& d, const essai::Resultat&)
        {
            EXPECT_TRUE(essai::identiques(essai::lireAudio(juce::File((d / x).string())),
                                          essai::lireAudio(juce::File((d / y).string()))));
        };
    };
    const auto integree = [](const fs::path& d, const char* nom)
    {
        const auto r = essai::lancer({"analyse", nom, "--json"}, dans(d));
        return static_cast<double>(juce::JSON::parse(r.sortie)["integrated"]);
    };

    // Chunks in an order or number the framework's reader would misread.
    const Format stereo16{1, 2, FREQUENCE, 16};
    const Octets deuxDonnees = riff({chunkFormat(stereo24, false), chunk("data", entree.substr(44)),
                                     chunk("data", pcm(TRAMES / 2, 2, 24, 0.1))});
    const Octets deuxFormats = riff({chunkFormat(stereo24, false), chunkFormat(stereo16, false),
                                     chunk("data", entree.substr(44))});
    const Octets donneesDAbord =
        riff({chunk("data", entree.substr(44)), chunkFormat(stereo24, false)});
    // Metadata chunks after the audio whose lengths run far past the end of the file.
    Octets bextMenteur = "bext", listeMenteuse = "LIST";
    ajouter(bextMenteur, 0x7ffffff0, 4);
    bextMenteur += Octets(700, 'x');
    ajouter(listeMenteuse, 0x1000, 4);
    listeMenteuse += "adtllabl";
    ajouter(listeMenteuse, 8, 4);
    listeMenteuse += "abcdefgh";
    const auto apresLAudio = [&](const Octets& c) {
        return riff({chunkFormat(stereo24, false), chunk("data", entree.substr(44)), c});
    };
    // An AIFF file ending in an INST chunk that claims 4 GB, FORM's length covering what is there.
    Octets aiffInst = aiff + "INST";
    ajouter(aiffInst, 0xfffffff0u, 4, true);
    aiffInst += Octets(20, '\x01');
    {
        Octets taille;
        ajouter(taille, aiffInst.size() - 8, 4, true);
        aiffInst.replace(4, 4, taille);
    }
    // `cat mono.ogg stereo.ogg`.
    const Octets oggEnchaine = parLeFramework(formatOgg, b, TRAMES, 1) + ogg;

    // Files that are not states, and one that is.
    std::mt19937 alea(24);
    Octets auHasard(4096, '\0');
    for (auto& o : auHasard)
        o = static_cast<char>(alea());
    Octets etatValide;
    {
        VelmoraProcessor p(VelmoraProcessor::Lien::Aucun);
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        etatValide.assign(static_cast<const char*>(blob.getData()), blob.getSize());
    }

    // A batch's folders: "in" holding these files ("" for the first one: in.wav's bytes), and
    // "out" when asked.
    const auto lot = [&](std::vector<std::pair<std::string, Octets>> fichiers, bool avecSortie)
    {
        return [fichiers, avecSortie, entree](const fs::path& d)
        {
            fs::create_directories(d / "in");
            if (avecSortie)
                fs::create_directories(d / "out");
            for (const auto& [nom, contenu] : fichiers)
                ecrire(d / "in" / nom, contenu.empty() ? entree : contenu);
        };
    };
    const auto puis = [](Preparation premiere, Preparation seconde)
    {
        return [premiere, seconde](const fs::path& d)
        {
            premiere(d);
            seconde(d);
        };
    };
    const auto protege = [](const char* nom)
    { return [nom](const fs::path& d) { fs::permissions(d / nom, fs::perms(0444)); }; };
    const Octets nomLatin1 = "caf\xe9.wav", nomWindows = "Lead Synth (take 3) \x80 final mix.wav";
    const Octets nomLong = std::string(246, 'n') + ".wav"; // 250 bytes
    const Arguments lotSimple{"batch", "in", "out"};

    const Preparation rien;
    const Arguments rendu{"render", "in.wav", "out.wav"};
    const std::vector<Cas> cas = {
        // A write that fails leaves the previous OUT and no temporary file.
        Cas("file-size limit reached while writing", rien, rendu, 1, "File too large")
            .precedente()
            .lance(limiteATaille(20000)),
        Cas("a full device", rien, {"render", "in.wav", "/dev/full"}, 1, "No space left on device"),

        // Files compared as files.
        Cas("OUT is IN through a linked folder", lienDossier, {"render", "in.wav", "dl/in.wav"}, 1,
            "OUT must not be IN"),
        Cas(
            "IN a link to a link to OUT",
            [](const fs::path& d)
            {
                fs::create_symlink("in.wav", d / "l2");
                fs::create_symlink("l2", d / "l1");
            },
            {"render", "l1", "in.wav"}, 1, "OUT must not be IN"),
        Cas(
            "OUT a hard link to IN",
            [](const fs::path& d) { fs::create_hard_link(d / "in.wav", d / "dur.wav"); },
            {"render", "in.wav", "dur.wav"}, 1, "OUT must not be IN"),
        Cas("--save-state names IN", rien, avec(rendu, {"--save-state", "in.wav"}), 1,
            "--save-state must not name IN")
            .precedente(),
        Cas("--save-state names OUT", rien, avec(rendu, {"--save-state", "out.wav"}), 1,
            "--save-state must not name OUT")
            .precedente(),
        Cas("--save-state names OUT, neither there yet", lienDossier,
            avec(rendu, {"--save-state", "dl/out.wav"}), 1, "--save-state must not name OUT"),
        Cas("--save-state names the --state file", fichier("etat.bin", "state"),
            avec(rendu, {"--state", "etat.bin", "--save-state", "./etat.bin"}), 1,
            "--save-state must not name the --state file")
            .precedente(),
        Cas("--state names OUT", rien, avec(rendu, {"--state", "out.wav"}), 1,
            "OUT must not be the --state file")
            .precedente(),

        // What is not a regular file is never replaced.
        Cas("OUT an empty folder", dossierVide, {"render", "in.wav", "vide"}, 1, "it is a folder"),
        Cas("--save-state a folder", dossierVide, avec(rendu, {"--save-state", "vide"}), 1,
            "it is a folder")
            .precedente(),
        Cas("OUT /dev/null", rien, {"render", "in.wav", "/dev/null"}, 0, nullptr)
            .puis([](const fs::path&, const essai::Resultat&)
                  { EXPECT_TRUE(fs::is_character_file("/dev/null")); }),
        Cas(
            "OUT a link to a file",
            [](const fs::path& d) { fs::create_symlink("cible.wav", d / "lien.wav"); },
            {"render", "in.wav", "lien.wav"}, 0, nullptr)
            .complete(TRAMES, "cible.wav"),

        // Reading stops where the data does.
        Cas("WAV data chunk claiming 4 GB", fichier("m.wav", menteur),
            {"render", "m.wav", "out.wav"}, 0,
            "the header promises 715827880 frames but the file holds 6000")
            .complete(6000),
        Cas("WAV data chunk claiming 4 GB, analysed", fichier("m.wav", menteur),
            {"analyse", "m.wav"}, 0, "but the file holds 6000"),
        Cas("RF64 claiming 2^50 bytes", fichier("m.wav", menteur64), {"render", "m.wav", "out.wav"},
            0, "but the file holds 6000")
            .complete(6000),
        Cas("RF64 claiming 2^50 bytes, Auto", fichier("m.wav", menteur64), {"auto", "m.wav"}, 1,
            "je n'ai rien entendu")
            .ligneSuivante("Auto hears the 512-sample blocks"),
        Cas("FLAC claiming 2^36 frames", fichier("m.flac", flacMenteur),
            {"render", "m.flac", "out.wav"}, 0,
            "the header promises 68719476735 frames but the file holds 12000")
            .complete(),
        Cas("FLAC cut in half", fichier("m.flac", flac.substr(0, flac.size() / 2)),
            {"render", "m.flac", "out.wav"}, 0,
            "the header promises 12000 frames but the file holds")
            .complete(-1),
        Cas("FLAC with only its header", fichier("m.flac", enTeteFlac(flac)),
            {"render", "m.flac", "out.wav"}, 1, "holds no audio (the header promises 12000 frames)")
            .precedente(),
        Cas("WAV with only its header", fichier("m.wav", enTeteSeul),
            {"render", "m.wav", "out.wav"}, 1, "holds no audio")
            .precedente(),
        Cas("WAV cut mid-frame", fichier("m.wav", coupe), {"render", "m.wav", "out.wav"}, 0,
            "but the file holds")
            .complete(tramesCoupe),
        Cas("AIFF cut in half", fichier("m.aiff", aiff.substr(0, aiff.size() / 2)),
            {"render", "m.aiff", "out.wav"}, 0,
            "the header promises 12000 frames but the file holds")
            .complete(-1),
        Cas("Ogg Vorbis cut", fichier("m.ogg", ogg.substr(0, ogg.size() * 9 / 10)),
            {"render", "m.ogg", "out.wav"}, 0, "the file is cut short or damaged; it holds")
            .complete(-1),

        // Rates outside the supported range, and headers the framework refuses.
        Cas("rate 3 Hz, render", fichier("m.wav", aLaFrequence(3)), {"render", "m.wav", "out.wav"},
            1, "unsupported sample rate 3 Hz")
            .precedente(),
        Cas("rate 3 Hz, analyse", fichier("m.wav", aLaFrequence(3)), {"analyse", "m.wav"}, 1,
            "unsupported sample rate 3 Hz"),
        Cas("rate 1 Hz, auto", fichier("m.wav", aLaFrequence(1)), {"auto", "m.wav"}, 1,
            "unsupported sample rate 1 Hz"),
        Cas("rate 2^31 - 1 Hz", fichier("m.wav", aLaFrequence(2147483647u)),
            {"render", "m.wav", "out.wav"}, 1, "unsupported sample rate 2147483647 Hz")
            .precedente(),
        Cas("rate 80 MHz", fichier("m.wav", aLaFrequence(80000000u)), {"auto", "m.wav"}, 1,
            "unsupported sample rate 80000000 Hz"),
        Cas("rate 200 MHz", fichier("m.wav", aLaFrequence(200000000u)), {"analyse", "m.wav"}, 1,
            "unsupported sample rate"),
        Cas("rate 7999 Hz", fichier("m.wav", aLaFrequence(7999u)), {"render", "m.wav", "out.wav"},
            1, "(the tool takes 8000 to 768000 Hz)")
            .precedente(),
        Cas("rate 0", fichier("m.wav", aLaFrequence(0)), {"render", "m.wav", "out.wav"}, 1,
            "unsupported or unreadable")
            .precedente(),
        Cas("rate 4 GHz", fichier("m.wav", aLaFrequence(4000000000u)),
            {"render", "m.wav", "out.wav"}, 1, "unsupported or unreadable")
            .precedente(),
        Cas("AIFF rate +infinity", fichier("m.aiff", aiffInfini), {"render", "m.aiff", "out.wav"},
            1, "unsupported or unreadable")
            .precedente(),
        Cas("a truncated header", fichier("m.wav", entree.substr(0, 30)),
            {"render", "m.wav", "out.wav"}, 1, "unsupported or unreadable")
            .precedente(),
        Cas("0 channels", fichier("m.wav", canaux(0)), {"render", "m.wav", "out.wav"}, 1,
            "unsupported or unreadable")
            .precedente(),
        Cas("3 channels", fichier("m.wav", canaux(3)), {"render", "m.wav", "out.wav"}, 1,
            "only mono and stereo")
            .precedente(),
        Cas("64 channels", fichier("m.wav", canaux(64)), {"render", "m.wav", "out.wav"}, 1,
            "only mono and stereo")
            .precedente(),

        // Samples read faithfully, or refused.
        Cas("12-bit PCM", fichier("m.wav", wav(mono12, pcm(TRAMES, 1, 16))),
            {"render", "m.wav", "out.wav"}, 1, "12-bit PCM samples are not supported")
            .precedente(),
        Cas("8-bit PCM", fichier("m.wav", wav(stereo8, pcm(TRAMES, 2, 8))),
            {"render", "m.wav", "out.wav", "--mix", "0"}, 0, nullptr)
            .complete()
            .puis(memeAudio("m.wav", "out.wav")),
        Cas("WAV extensible", fichier("m.wav", wav(stereo24, pcm(TRAMES, 2, 24), {}, true)),
            {"render", "m.wav", "out.wav", "--mix", "0"}, 0, nullptr)
            .complete()
            .puis(memeAudio("m.wav", "out.wav")),
        Cas("a NaN sample is measured as silence",
            aLaFois({fichier("nan.wav", wav(stereoFlottant, flottants(avecNaN))),
                     fichier("zero.wav", wav(stereoFlottant, flottants(avecZero)))}),
            {"analyse", "nan.wav"}, 0, nullptr)
            .puis(
                [&](const fs::path& d, const essai::Resultat&)
                {
                    const double n = integree(d, "nan.wav");
                    EXPECT_TRUE(std::isfinite(n));
                    EXPECT_EQ(n, integree(d, "zero.wav"));
                }),

        // Paths a shell passes as they are.
        Cas("Unicode and leading dashes", fichier("-é.wav", entree),
            {"render", "-é.wav", "-ö.wav"}, 0,
            nullptr)
            .complete(TRAMES, "-ö.wav"),

        // Names are bytes: not UTF-8, a leading '~', longer than a temporary suffix allows.
        Cas("render: names that are not UTF-8", fichier(nomLatin1.c_str(), entree),
            {"render", nomLatin1, "Mix \x80 v2.wav"}, 0, nullptr)
            .complete(TRAMES, "Mix \x80 v2.wav"),
        Cas("render: a name starting with ~", rien, {"render", "in.wav", "~take.wav"}, 0, nullptr)
            .complete(TRAMES, "~take.wav"),
        Cas("render: a 250-byte name", rien, {"render", "in.wav", nomLong}, 0, nullptr)
            .complete(TRAMES, nomLong),
        Cas("batch: a folder holding names that are not UTF-8",
            lot({{nomLatin1, ""}, {nomWindows, ""}}, false),
            avec(lotSimple, {"--json", "r.json"}), 0, nullptr)
            .complete(TRAMES, "out/" + nomLatin1)
            .aussi("out/" + nomWindows)
            .aussi("out")
            .aussi("r.json")
            .puis(
                [&](const fs::path& d, const essai::Resultat& r)
                {
                    const auto texte = lire(d / "r.json");
                    const auto j = juce::JSON::parse(juce::String::fromUTF8(texte.c_str()));
                    ASSERT_EQ(j["files"].size(), 2) << texte;
                    // In byte order, the 0x80 name comes first; each name's bytes come back.
                    EXPECT_EQ(j["files"][0]["fileBytes"].toString(),
                              juce::String(hexadecimal(nomWindows)));
                    EXPECT_EQ(j["files"][1]["file"].toString(),
                              juce::String::fromUTF8("caf\xEF\xBF\xBD.wav"));
                    EXPECT_EQ(j["files"][1]["fileBytes"].toString(), "636166e92e776176");
                    EXPECT_TRUE(j["files"][1]["outputBytes"].toString().endsWith(
                        juce::String(hexadecimal("/" + nomLatin1))));
                    EXPECT_TRUE(r.sortie.contains(juce::String::fromUTF8("caf\xEF\xBF\xBD.wav")))
                        << r.sortie;
                }),
        Cas("batch: a name starting with ~", lot({{"~take.wav", ""}}, false), lotSimple, 0,
            nullptr)
            .complete(TRAMES, "out/~take.wav")
            .aussi("out"),
        Cas("batch: a control character in a name", lot({{"take\a1.wav", ""}}, false),
            avec(lotSimple, {"--json", "r.json"}), 0, nullptr)
            .complete(TRAMES, "out/take\a1.wav")
            .aussi("out")
            .aussi("r.json")
            .puis(
                [](const fs::path& d, const essai::Resultat& r)
                {
                    const auto texte = lire(d / "r.json");
                    EXPECT_EQ(texte.find('\a'), std::string::npos);
                    EXPECT_EQ(texte.find("\\a"), std::string::npos);
                    EXPECT_NE(texte.find("take\\u00071.wav"), std::string::npos) << texte;
                    EXPECT_FALSE(r.sortie.contains("\a"));
                }),

        // A batch plans every write first and refuses, one line each, before writing anything.
        Cas("batch: a link in OUT_DIR to another input",
            puis(lot({{"a.wav", ""}, {"b.wav", ""}}, true),
                 [](const fs::path& d) { fs::create_symlink("../in/b.wav", d / "out/a.wav"); }),
            lotSimple, 1, "out/a.wav is a link"),
        Cas("batch: a link in IN_DIR into OUT_DIR",
            puis(lot({{"y.wav", ""}}, true),
                 [&](const fs::path& d)
                 {
                     ecrire(d / "out/y.wav", entree);
                     fs::create_symlink("../out/y.wav", d / "in/x.wav");
                 }),
            lotSimple, 1, "out/y.wav is the input in/x.wav"),
        Cas("batch: two names that differ by case", lot({{"Kick.wav", ""}, {"kick.flac", ""}}, false),
            lotSimple, 1, "in/Kick.wav and in/kick.flac would both write out/Kick.wav"),
        Cas("batch: two inputs for one output name", lot({{"a.wav", ""}, {"a.aiff", aiff}}, false),
            lotSimple, 1, "in/a.aiff and in/a.wav would both write out/a.wav"),
        Cas("batch: REPORT is the --state file",
            puis(lot({{"a.wav", ""}}, false), fichier("etat.bin", etatValide)),
            avec(lotSimple, {"--state", "etat.bin", "--json", "etat.bin"}), 1,
            "REPORT etat.bin is the --state file"),
        Cas("batch: a picture is the --state file",
            puis(lot({{"a.wav", ""}}, true), fichier("out/a.png", etatValide)),
            avec(lotSimple, {"--state", "out/a.png", "--pictures"}), 1,
            "out/a.png is the --state file"),
        Cas("batch: REPORT in a missing folder", lot({{"a.wav", ""}}, false),
            avec(lotSimple, {"--json", "nowhere/r.json"}), 1,
            "cannot write REPORT nowhere/r.json: no such folder"),
        Cas("batch: REPORT is OUT_DIR", lot({{"a.wav", ""}}, true),
            avec(lotSimple, {"--json", "out"}), 1, "cannot write REPORT out: it is a folder"),
        Cas("batch: a FIFO in IN_DIR",
            puis(lot({{"a.wav", ""}}, false),
                 [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "in/p.wav").c_str(), 0644), 0); }),
            lotSimple, 0, "skipped (not a regular file): p.wav")
            .complete(TRAMES, "out/a.wav")
            .aussi("out"),

        // Permissions are honoured, as cp and sox honour them.
        Cas("render: a write-protected OUT", protege("out.wav"), rendu, 1,
            "cannot write OUT out.wav: it is write-protected")
            .precedente()
            .sansPrivileges(),
        Cas("batch: a write-protected output",
            puis(lot({{"a.wav", ""}}, false), protege("out/a.wav")), lotSimple, 1,
            "cannot write out/a.wav: it is write-protected")
            .precedente("out/a.wav")
            .sansPrivileges(),

        // WAV chunks are read as sox reads them: the first fmt and the first data.
        Cas("two data chunks", fichier("m.wav", deuxDonnees), {"render", "m.wav", "out.wav"}, 0,
            nullptr)
            .complete(),
        Cas("two fmt chunks", fichier("m.wav", deuxFormats), {"render", "m.wav", "out.wav"}, 0,
            nullptr)
            .complete(),
        Cas("data before fmt", fichier("m.wav", donneesDAbord), {"render", "m.wav", "out.wav"}, 1,
            "m.wav: its data chunk comes before its fmt chunk")
            .precedente(),
        // The framework's reader believes a metadata chunk's length: it allocated 4 GB for this
        // bext chunk and looped forever in this LIST chunk. The audio is all there.
        Cas("bext chunk claiming 2 GB past the end", fichier("m.wav", apresLAudio(bextMenteur)),
            {"render", "m.wav", "out.wav"}, 0, nullptr)
            .complete()
            .lance(memoireBornee()),
        Cas("LIST chunk running past the end", fichier("m.wav", apresLAudio(listeMenteuse)),
            {"render", "m.wav", "out.wav"}, 0, nullptr)
            .complete(),
        Cas("AIFF INST chunk claiming 4 GB", fichier("m.aiff", aiffInst),
            {"render", "m.aiff", "out.wav"}, 0, nullptr)
            .complete()
            .lance(memoireBornee()),
        // Only the first stream of a chained Ogg file, with its own channels.
        Cas("chained Ogg, mono then stereo", fichier("m.ogg", oggEnchaine),
            {"render", "m.ogg", "out.wav"}, 0, "the file chains several Ogg streams")
            .complete()
            .puis([](const fs::path& d, const essai::Resultat&)
                  { EXPECT_EQ(lecteurDe(d / "out.wav")->numChannels, 1u); }),
        Cas("chained Ogg, analysed", fichier("m.ogg", oggEnchaine), {"analyse", "m.ogg"}, 0,
            "the file chains several Ogg streams"),

        // Every write to stdout is checked.
        Cas("analyse to a full stdout", rien, {"analyse", "in.wav"}, 1,
            "cannot write to stdout: No space left on device")
            .lance(sortieVers("/dev/full")),
        Cas("auto --json to a full stdout", rien, {"auto", "in.wav", "--json"}, 1,
            "cannot write to stdout: No space left on device")
            .lance(sortieVers("/dev/full")),
        Cas("info to a full stdout", rien, {"info"}, 1,
            "cannot write to stdout: No space left on device")
            .lance(sortieVers("/dev/full")),
        Cas("the batch table to a full stdout", lot({{"a.wav", ""}}, false), lotSimple, 1,
            "cannot write to stdout: No space left on device")
            .complete(TRAMES, "out/a.wav")
            .aussi("out")
            .lance(sortieVers("/dev/full")),

        // Clipping in a fixed-point OUT is counted; a float OUT keeps it.
        Cas("24-bit OUT clipped", fichier("fort.wav", fort),
            avec({"render", "fort.wav", "out.wav"}, gain6), 0,
            "samples clipped in the 24-bit OUT (peak +4.")
            .complete(),
        Cas("float OUT keeps the peaks", fichier("fort.wav", fort),
            avec({"render", "fort.wav", "out.wav", "--float"}, gain6), 0, nullptr)
            .complete()
            .puis(
                [](const fs::path& d, const essai::Resultat& r)
                {
                    EXPECT_FALSE(r.erreurs.contains("clipped")) << r.erreurs;
                    const auto sortie = essai::lireAudio(juce::File((d / "out.wav").string()));
                    EXPECT_GT(sortie.getMagnitude(0, 0, TRAMES), 1.5f);
                }),

        // State files.
        Cas("--state of random bytes", fichier("etat.bin", auHasard),
            avec(rendu, {"--state", "etat.bin"}), 1, "etat.bin: not a Velmora state")
            .precedente(),
        Cas("--state a text file", fichier("etat.bin", "<VELMORA/> is not a state\n"),
            avec(rendu, {"--state", "etat.bin"}), 1, "not a Velmora state")
            .precedente(),
        Cas("--state an empty file", fichier("etat.bin", ""), avec(rendu, {"--state", "etat.bin"}),
            1, "not a Velmora state")
            .precedente(),
        Cas("--save-state after a failed render", rien, avec(rendu, {"--save-state", "etat.bin"}),
            1, "File too large")
            .precedente()
            .lance(limiteATaille(20000)),
        Cas("--state /dev/zero", rien, avec(rendu, {"--state", "/dev/zero"}), 1,
            "not a regular file")
            .precedente(),
        Cas(
            "--state of 3 GB",
            [](const fs::path& d)
            {
                ecrire(d / "gros.bin", "");
                fs::resize_file(d / "gros.bin", std::uintmax_t{3} << 30); // sparse
            },
            avec(rendu, {"--state", "gros.bin"}), 1, "larger than 1 MiB")
            .precedente(),

        // Interrupted: the temporary file goes, the previous OUT stays, the shell sees the signal.
        Cas("Ctrl-C while rendering", fichier("long.wav", long60),
            {"render", "long.wav", "out.wav"}, 128 + SIGINT, nullptr)
            .precedente()
            .lance(interrompu(SIGINT)),
        Cas("SIGTERM while rendering", fichier("long.wav", long60),
            {"render", "long.wav", "out.wav"}, 128 + SIGTERM, nullptr)
            .lance(interrompu(SIGTERM)),
        Cas("SIGQUIT while rendering", fichier("long.wav", long60),
            {"render", "long.wav", "out.wav"}, 128 + SIGQUIT, nullptr)
            .precedente()
            .lance(interrompu(SIGQUIT)),
        // No handler runs: what is being written has no name yet.
        Cas("SIGKILL while rendering", fichier("long.wav", long60),
            {"render", "long.wav", "out.wav"}, 128 + SIGKILL, nullptr)
            .precedente()
            .lance(interrompu(SIGKILL)),
    };
    for (const auto& c : cas)
        executerCas(c, entree);
}

// Two renders to one OUT at once: each writes its own temporary file, the last rename wins,
// and OUT is always one complete render.
TEST(CliFichiersHostiles, DeuxRendusVersUnMemeOut)
{
    essai::Dossier d;
    const fs::path dossier = d.racine.getFullPathName().toStdString();
    ecrire(dossier / "in.wav", wav(Format{}, pcm(TRAMES, 2, 24)));
    auto autre =
        std::async(std::launch::async,
                   [&] {
                       return essai::lancer({"render", "in.wav", "out.wav"}, dans(dossier));
                   });
    const auto r = essai::lancer({"render", "in.wav", "out.wav", "--float"}, dans(dossier));
    EXPECT_EQ(r.code, 0) << r.sortie;
    EXPECT_EQ(autre.get().code, 0);
    EXPECT_EQ(essai::lireAudio(juce::File((dossier / "out.wav").string())).getNumSamples(), TRAMES);
    EXPECT_EQ(std::distance(fs::directory_iterator(dossier), fs::directory_iterator()), 2);
}
