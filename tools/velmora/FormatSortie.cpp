/*
 * Chooses one of three audio formats from an output name, then opens a JUCE writer of that format
 * on a stream the caller supplies. The name alone decides, except that one without an extension is
 * also looked up on disk. Both functions refuse by throwing, so a caller that gets a result holds
 * a usable format or a writer that is not null.
 */
#include "FormatSortie.h"

#include "Chemins.h"
#include "Options.h"

#include <sys/stat.h>

namespace velmora::cli
{
namespace
{
constexpr int BITS_ENTIERS = 24;
constexpr int BITS_FLOTTANTS = 32;
} // namespace

FormatSortie formatDeSortie(const std::string& chemin)
{
    const auto extension = extensionDe(nomDe(chemin));
    if (extension == "wav")
        return FormatSortie::Wav;
    if (extension == "aif" || extension == "aiff")
        return FormatSortie::Aiff;
    if (extension == "flac")
        return FormatSortie::Flac;
    // A device, a pipe, or a folder that writing will refuse in its own words.
    struct stat st = {};
    // The name "-" is settled before the disk is asked. stat follows symbolic links, so a link to
    // a device counts as the device. When stat fails, as for a new name "mix", the result is false
    // and the name is refused below for having no extension.
    const bool pasUnFichier =
        chemin == "-" || (::stat(chemin.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
    // Both conditions count: a pipe named "out.ogg" is still refused, because its extension is not
    // empty.
    if (extension.empty() && pasUnFichier)
        return FormatSortie::Wav;
    throw erreurUsage("OUT " + afficher(chemin) + ": " +
                      (extension.empty() ? std::string("no extension")
                                         : "." + afficher(extension) + " is not a format written") +
                      "; name it .wav, .aiff or .flac");
}

std::unique_ptr<juce::AudioFormatWriter> creerEcrivain(FormatSortie format,
                                                       std::unique_ptr<juce::OutputStream>& flux,
                                                       double frequence, int canaux, bool flottant)
{
    // Tested before `flux` is touched, so the caller still owns its stream after this refusal.
    if (flottant && format != FormatSortie::Wav)
        throw erreurUsage("--float needs a WAV OUT: AIFF and FLAC are written as 24-bit integers");
    const int bits = flottant ? BITS_FLOTTANTS : BITS_ENTIERS;
    std::unique_ptr<juce::AudioFormatWriter> ecrivain;
    const char* nom = "WAV";
    switch (format)
    {
    case FormatSortie::Wav:
    {
        juce::WavAudioFormat wav;
        // With a channel layout the header is WAVE_FORMAT_EXTENSIBLE; sox warns about a float
        // file without it.
        if (flottant)
            ecrivain.reset(wav.createWriterFor(flux.get(), frequence,
                                               canaux == 1 ? juce::AudioChannelSet::mono()
                                                           : juce::AudioChannelSet::stereo(),
                                               bits, {}, 0));
        else
            ecrivain.reset(wav.createWriterFor(flux.get(), frequence, static_cast<unsigned>(canaux),
                                               bits, {}, 0));
        break;
    }
    case FormatSortie::Aiff:
        nom = "AIFF";
        ecrivain.reset(juce::AiffAudioFormat().createWriterFor(
            flux.get(), frequence, static_cast<unsigned>(canaux), bits, {}, 0));
        break;
    case FormatSortie::Flac:
        nom = "FLAC";
        ecrivain.reset(juce::FlacAudioFormat().createWriterFor(
            flux.get(), frequence, static_cast<unsigned>(canaux), bits, {}, 0));
        break;
    }
    // JUCE returns null when the format does not take this rate, channel count or depth, and then
    // leaves the stream alone. `flux` was only lent through get(), so it still owns the stream
    // when this throws.
    if (ecrivain == nullptr)
        throw Erreur{std::string("cannot write a ") + nom + " file of " + std::to_string(canaux) +
                     " channels at " + juce::String(frequence).toStdString() + " Hz"};
    // Releasing before the null check would leak the stream on failure; not releasing at all would
    // delete it twice, since a JUCE writer deletes its stream.
    flux.release(); // the writer owns it now
    return ecrivain;
}

} // namespace velmora::cli
