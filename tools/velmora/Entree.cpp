#include "Entree.h"

#include "Options.h"

#include <algorithm>
#include <cmath>

namespace velmora::cli
{
namespace
{

std::string enHertz(double f)
{
    if (std::isfinite(f) && f == std::floor(f) && std::abs(f) < 1e15)
        return std::to_string(static_cast<long long>(f)) + " Hz";
    return juce::String(f).toStdString() + " Hz";
}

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

bool extensionLue(const juce::File& fichier)
{
    const auto formats = formatsLus();
    for (auto* f : formats)
        if (f->canHandleFile(fichier))
            return true;
    return false;
}

Entree::Entree(const juce::File& fichier) : nom(fichier.getFullPathName())
{
    if (fichier.isDirectory())
        throw Erreur{"cannot read " + nom.toStdString() + ": it is a folder"};
    if (!fichier.exists())
        throw Erreur{"cannot read " + nom.toStdString() + ": no such file"};
    auto source = std::make_unique<juce::FileInputStream>(fichier);
    if (source->failedToOpen())
        throw Erreur{"cannot read " + nom.toStdString() + ": " +
                     source->getStatus().getErrorMessage().toStdString()};
    // As the framework does for a file: only the formats its extension names.
    auto formats = formatsLus();
    for (int i = formats.size(); --i >= 0;)
        if (!formats[i]->canHandleFile(fichier))
            formats.remove(i);
    ouvrir(std::move(source), formats);
}

Entree::Entree(std::unique_ptr<juce::InputStream> source, const juce::String& n) : nom(n)
{
    ouvrir(std::move(source), formatsLus());
}

void Entree::ouvrir(std::unique_ptr<juce::InputStream> source,
                    const juce::OwnedArray<juce::AudioFormat>& formats)
{
    auto flux = std::make_unique<FluxSurveille>(std::move(source));
    pagesOgg = lirePagesOgg(*flux);
    for (auto* format : formats)
    {
        lecteur.reset(format->createReaderFor(flux.get(), false));
        if (lecteur != nullptr)
        {
            surveille = flux.release();
            break;
        }
        flux->setPosition(0);
    }
    if (lecteur == nullptr)
        throw Erreur{"unsupported or unreadable audio file " + nom.toStdString()};
    verifier();
}

void Entree::verifier()
{
    const std::string n = nom.toStdString();
    if (lecteur->numChannels < 1 || lecteur->numChannels > 2)
        throw Erreur{"only mono and stereo files are supported (" +
                     std::to_string(lecteur->numChannels) + " channels)"};
    if (!frequenceAcceptee(lecteur->sampleRate))
        throw Erreur{"unsupported sample rate " + enHertz(lecteur->sampleRate) + " in " + n +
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
            throw Erreur{n + ": " + std::to_string(bits) + "-bit " +
                         (lecteur->usesFloatingPointData ? "float" : "PCM") +
                         " samples are not supported (8, 16, 24 or 32-bit PCM, 32-bit float)"};
        octets = canaux() * bits / 8;
    }

    promesse = std::max<juce::int64>(lecteur->lengthInSamples, 0);
    limite = promesse;
    if (format == juce::FlacAudioFormat().getFormatName() && surveille->longueurFlac().has_value())
    {
        // The decoder counted the frames present; the header's total, when it gives one, still
        // bounds them.
        const auto total = static_cast<juce::int64>(*surveille->longueurFlac());
        promesse = total > 0 ? total : limite;
        limite = std::min(limite, promesse);
    }
    else if (format == juce::OggVorbisAudioFormat().getFormatName() && pagesOgg.has_value())
    {
        // No header states an Ogg stream's length: the complete pages do.
        limite = promesse > 0 ? std::min(promesse, pagesOgg->trames) : pagesOgg->trames;
        promesse = limite;
    }

    juce::AudioBuffer<float> premiere(canaux(), 1);
    if (lire(premiere, 1) == 0)
        throw Erreur{n + " holds no audio" +
                     (promesse > 0
                          ? " (the header promises " + std::to_string(promesse) + " frames)"
                          : std::string())};
    recommencer();
}

int Entree::lire(juce::AudioBuffer<float>& bloc, int n)
{
    const int voulus = static_cast<int>(std::clamp<juce::int64>(limite - position, 0, n));
    int obtenus = 0;
    if (voulus > 0)
    {
        surveille->remettreCompte();
        const bool lu = lecteur->read(&bloc, 0, voulus, position, true, canaux() == 2);
        if (!lu || surveille->etat().failed())
        {
            const auto etat = surveille->etat();
            throw Erreur{"read error in " + nom.toStdString() +
                         (etat.failed() ? ": " + etat.getErrorMessage().toStdString() : "")};
        }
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
        limite = position;
    }
    return obtenus;
}

void Entree::recommencer()
{
    position = 0;
}

std::string Entree::manque() const
{
    if (!finAtteinte)
        return {};
    if (limite < promesse)
        return nom.toStdString() + ": the header promises " + std::to_string(promesse) +
               " frames but the file holds " + std::to_string(limite);
    if (pagesOgg.has_value() && pagesOgg->coupe)
        return nom.toStdString() + ": the file is cut short or damaged; it holds " +
               std::to_string(limite) + " frames";
    return {};
}

} // namespace velmora::cli
