/*
 * Opens an audio file or stream and hands out its frames in blocks, stopping where the real data
 * stops and not where the header says. Opening scans the container first, hides the chunks a
 * reader must not see, tries the formats, then checks what the reader found. Two counts run
 * through the code: promesse, the frames announced, and limite, the frames believed present, which
 * reading may lower. Their difference is what manque reports, so it is complete once lire has come
 * up short.
 */
#include "Entree.h"

#include "Chemins.h"
#include "ChunksAiff.h"
#include "ChunksWav.h"
#include "FluxFichier.h"
#include "Options.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli
{
namespace
{

// Whole rates print without decimals, 44100.0 as "44100 Hz". The bound of 1e15 keeps the cast to
// long long in range; other values, infinities and NaN included, go through juce::String.
std::string enHertz(double f)
{
    if (std::isfinite(f) && f == std::floor(f) && std::abs(f) < 1e15)
        return std::to_string(static_cast<long long>(f)) + " Hz";
    return juce::String(f).toStdString() + " Hz";
}

// The format a file's extension names (lower case, without the dot), or nullptr.
std::unique_ptr<juce::AudioFormat> formatDeLExtension(const std::string& extension)
{
    if (extension == "wav" || extension == "bwf")
        return std::make_unique<juce::WavAudioFormat>();
    // The framework's own lists leave out AIFF-C and Ogg audio's names, which its readers read.
    if (extension == "aiff" || extension == "aif" || extension == "aifc")
        return std::make_unique<juce::AiffAudioFormat>();
    if (extension == "flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (extension == "ogg" || extension == "oga")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    return nullptr;
}

// Used when there is no extension to go by: ouvrir tries them in this order and keeps the first
// that opens.
juce::OwnedArray<juce::AudioFormat> formatsLus()
{
    juce::OwnedArray<juce::AudioFormat> f;
    f.add(new juce::WavAudioFormat());
    f.add(new juce::AiffAudioFormat());
    f.add(new juce::FlacAudioFormat());
    f.add(new juce::OggVorbisAudioFormat());
    return f;
}

} // namespace

// Asks the same function as the constructor that takes a path, so the two cannot disagree on what
// is readable.
bool extensionLue(const std::string& nom)
{
    return formatDeLExtension(extensionDe(nom)) != nullptr;
}

Entree::Entree(const std::string& chemin) : nom(afficher(chemin))
{
    auto source = std::make_unique<FluxFichier>(chemin, "");
    // A borrowed pointer, kept so that lire can ask for the file's error state. The stream itself
    // passes to ouvrir and ends up owned by the reader.
    fichier = source.get();
    // As the framework does for a file: only the format its extension names.
    juce::OwnedArray<juce::AudioFormat> formats;
    // An unknown extension leaves the list empty, and ouvrir then reports the file as unsupported.
    if (auto f = formatDeLExtension(extensionDe(nomDe(chemin))))
        formats.add(f.release());
    ouvrir(std::move(source), formats);
}

Entree::Entree(std::unique_ptr<juce::InputStream> source, const std::string& n) : nom(n)
{
    ouvrir(std::move(source), formatsLus());
}

Entree::~Entree() = default;

// Takes ownership of the source. The masks must be in place before a reader is created, because
// readers walk the chunks while opening.
void Entree::ouvrir(std::unique_ptr<juce::InputStream> source,
                    const juce::OwnedArray<juce::AudioFormat>& formats)
{
    pagesOgg = lirePagesOgg(*source);
    // For chained Ogg streams the source is cut at the end of the first one; the wrapper owns the
    // original stream.
    if (pagesOgg.has_value() && pagesOgg->finPremierFlux.has_value())
        source = std::make_unique<juce::SubregionStream>(source.release(), 0,
                                                         *pagesOgg->finPremierFlux, true);
    auto flux = std::make_unique<FluxSurveille>(std::move(source));
    if (const auto chunks = lireChunksWav(*flux))
    {
        if (chunks->donneesAvantFormat)
            throw Erreur{nom + ": its data chunk comes before its fmt chunk (not read)"};
        for (const auto debut : chunks->masques)
            flux->masquer(debut, CHUNK_IGNORE);
    }
    for (const auto debut : chunksAiffAMasquer(*flux))
        flux->masquer(debut, CHUNK_IGNORE);
    for (auto* format : formats)
    {
        // With false, a failed attempt leaves the stream alive for the next format. On success the
        // reader owns it, hence the release below; surveille is then valid as long as lecteur is.
        lecteur.reset(format->createReaderFor(flux.get(), false));
        if (lecteur != nullptr)
        {
            surveille = flux.release();
            break;
        }
        // The failed attempt has consumed some bytes, and the next format expects to start at the
        // beginning.
        flux->setPosition(0);
    }
    if (lecteur == nullptr)
    {
        fichier = nullptr; // went with flux
        throw Erreur{"unsupported or unreadable audio file " + nom};
    }
    verifier();
}

void Entree::verifier()
{
    if (lecteur->numChannels < 1 || lecteur->numChannels > 2)
        throw Erreur{"only mono and stereo files are supported (" +
                     std::to_string(lecteur->numChannels) + " channels)"};
    if (!frequenceAcceptee(lecteur->sampleRate))
        throw Erreur{"unsupported sample rate " + enHertz(lecteur->sampleRate) + " in " + nom +
                     " (the tool takes " + plageDesFrequences() + ")"};
    nbCanaux = static_cast<int>(lecteur->numChannels);
    frequenceLue = lecteur->sampleRate;

    const auto format = lecteur->getFormatName();
    if (format == juce::WavAudioFormat().getFormatName() ||
        format == juce::AiffAudioFormat().getFormatName())
    {
        // The framework reads these sample formats only; any other would come out as silence.
        const auto bits = static_cast<int>(lecteur->bitsPerSample);
        const bool fidele = lecteur->usesFloatingPointData
                                ? bits == 32
                                : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (!fidele)
            throw Erreur{nom + ": " + std::to_string(bits) + "-bit " +
                         (lecteur->usesFloatingPointData ? "float" : "PCM") +
                         " samples are not supported (8, 16, 24 or 32-bit PCM, 32-bit float)"};
        // Bytes per frame, such as 2 * 24 / 8 = 6 for 24-bit stereo. Set for WAV and AIFF, where
        // lire can turn a count of bytes into a count of frames.
        octets = canaux() * bits / 8;
    }

    promesse = std::max<juce::int64>(lecteur->lengthInSamples, 0);
    limite = promesse;
    if (format == juce::FlacAudioFormat().getFormatName() && surveille->longueurFlac().has_value())
    {
        // The decoder counted the frames present; the header's total, when it gives one, still
        // bounds them.
        const auto total = static_cast<juce::int64>(*surveille->longueurFlac());
        // A total of 1000 with 800 frames counted gives promesse 1000 and limite 800, which manque
        // can report. A total of 0 promises no more than was counted.
        promesse = total > 0 ? total : limite;
        limite = std::min(limite, promesse);
    }
    else if (format == juce::OggVorbisAudioFormat().getFormatName() && pagesOgg.has_value() &&
             !pagesOgg->multiplexe)
    {
        // No header states an Ogg stream's length: the complete pages do.
        limite = promesse > 0 ? std::min(promesse, pagesOgg->trames) : pagesOgg->trames;
        promesse = limite;
    }

    // Reads one frame for real, since a header can announce audio that is not there, then rewinds
    // so that the caller starts at frame 0.
    juce::AudioBuffer<float> premiere(canaux(), 1);
    if (lire(premiere, 1) == 0)
        throw Erreur{nom + " holds no audio" +
                     (promesse > 0
                          ? " (the header promises " + std::to_string(promesse) + " frames)"
                          : std::string())};
    recommencer();
}

// Returns fewer than n frames at the end of the data, and clears the rest of the block up to n.
// With 10000 frames and n = 4096, the third call returns 1808 and zeroes 2288 in each channel; a
// fourth returns 0.
int Entree::lire(juce::AudioBuffer<float>& bloc, int n)
{
    const int voulus = static_cast<int>(std::clamp<juce::int64>(limite - position, 0, n));
    int obtenus = 0;
    if (voulus > 0)
    {
        // The byte counts compared below must concern this read alone.
        surveille->remettreCompte();
        const bool lu = lecteur->read(&bloc, 0, voulus, position, true, canaux() == 2);
        const auto etat = fichier != nullptr ? fichier->etat() : juce::Result::ok();
        if (!lu || etat.failed())
        {
            throw Erreur{"read error in " + nom +
                         (etat.failed() ? ": " + etat.getErrorMessage().toStdString() : "")};
        }
        // For 24-bit stereo, 4096 frames need 24576 bytes; if 12003 arrive, 12003 / 6 gives 2000
        // frames and the incomplete last one is dropped.
        obtenus = voulus;
        // Read straight from the bytes: the data ends where the file's bytes do. The reader
        // filled the missing part with zeros, which are not audio.
        if (octets > 0 && surveille->octetsLivres() < surveille->octetsDemandes())
            obtenus =
                static_cast<int>(std::min<juce::int64>(voulus, surveille->octetsLivres() / octets));
    }
    for (int c = 0; c < bloc.getNumChannels(); ++c)
        bloc.clear(c, obtenus, n - obtenus);
    position += obtenus;
    if (obtenus < n)
    {
        finAtteinte = true;
        // Makes the end found here permanent: after recommencer, a second pass stops at the same
        // frame.
        limite = position;
    }
    return obtenus;
}

// Leaves limite and finAtteinte alone, so what an earlier pass learned still holds.
void Entree::recommencer()
{
    position = 0;
}

// The note on chained streams is available from opening on; the other two need finAtteinte. Empty
// when there is nothing to report.
std::string Entree::manque() const
{
    std::string texte;
    if (pagesOgg.has_value() && pagesOgg->finPremierFlux.has_value())
        texte = nom + ": the file chains several Ogg streams; only the first is read";
    const auto ajouter = [&](const std::string& t) { texte += (texte.empty() ? "" : "; ") + t; };
    if (finAtteinte && limite < promesse)
        ajouter(nom + ": the header promises " + std::to_string(promesse) +
                " frames but the file holds " + std::to_string(limite));
    else if (finAtteinte && pagesOgg.has_value() && !pagesOgg->multiplexe && pagesOgg->coupe)
        ajouter(nom + ": the file is cut short or damaged; it holds " + std::to_string(limite) +
                " frames");
    return texte;
}

} // namespace velmora::cli
