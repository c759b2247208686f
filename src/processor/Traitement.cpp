#include "processor/VelmoraProcessor.h"

#include "processor/Atomiques.h"
#include "processor/Instantane.h"

#include <cmath>

// Audio thread only: nothing here locks, allocates, throws or logs.

namespace
{
inline float finiOuZero(float v) noexcept
{
    return std::isfinite(v) ? v : 0.0f;
}

float creteBloc(const juce::AudioBuffer<float>& bloc, int n) noexcept
{
    if (bloc.hasBeenCleared())
        return 0.0f;
    float p = 0.0f;
    for (int c = 0; c < n; ++c)
    {
        const float* x = bloc.getReadPointer(c);
        for (int i = 0; i < bloc.getNumSamples(); ++i)
        {
            const float a = std::abs(x[i]);
            if (a > p)
                p = a;
        }
    }
    return finiOuZero(p);
}
} // namespace

saturateur::Reglages VelmoraProcessor::lireReglages() const noexcept
{
    float v[8];
    for (size_t i = 0; i < 8; ++i)
        v[i] = valeurs[i]->load(std::memory_order_relaxed);
    return velmora::instantane(v);
}

bool VelmoraProcessor::preparerBloc(juce::AudioBuffer<float>& bloc, int n) noexcept
{
    if (!bloc.hasBeenCleared())
        for (int c = n; c < bloc.getNumChannels(); ++c)
            bloc.clear(c, 0, bloc.getNumSamples());

    if (bloc.getNumSamples() == 0 || bloc.getNumChannels() < n)
        return false;
    // Auto hears the input as the host delivered it, bypassed or not.
    autoReglage.ecouter(bloc);
    return true;
}

void VelmoraProcessor::processBlock(juce::AudioBuffer<float>& bloc, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;
    const int n = nombreCanaux();
    if (!preparerBloc(bloc, n))
        return;

    const float p = creteBloc(bloc, n);
    if (p > 0.001f)
        dernierSonMs.store(juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    velmora::leverMaximum(creteEntree, p);

    traiterMoteur(bloc, n, lireReglages());

    velmora::leverMaximum(creteSortie, creteBloc(bloc, n));
}

void VelmoraProcessor::processBlockBypassed(juce::AudioBuffer<float>& bloc, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;
    const int n = nombreCanaux();
    if (!preparerBloc(bloc, n))
        return;

    // The engine keeps running towards a transparent setting, so its state and latency stay
    // continuous and the host hears the input delayed by the reported latency.
    auto r = lireReglages();
    r.mix = 0.0f;
    r.sortie = 0.0f;
    traiterMoteur(bloc, n, r);
}

void VelmoraProcessor::traiterMoteur(juce::AudioBuffer<float>& bloc, int n,
                                     const saturateur::Reglages& r) noexcept
{
    const int total = bloc.getNumSamples();
    float* gauche = bloc.getWritePointer(0); // marks the buffer as not clear
    float* droite = n == 2 ? bloc.getWritePointer(1) : nullptr;

    float creteIn = 0.0f, creteOut = 0.0f;
    double carresIn = 0.0, carresOut = 0.0;
    int position = positionAnneau.load(std::memory_order_relaxed);
    const int longueurRetard = static_cast<int>(retardMono.size());

    for (int i = 0; i < total; i += TRANCHE_MAX)
    {
        const int len = std::min(TRANCHE_MAX, total - i);
        float* g = gauche + i;
        float* d = droite != nullptr ? droite + i : nullptr;

        for (int j = 0; j < len; ++j)
        {
            const float sec = d != nullptr ? (g[j] + d[j]) * 0.5f : g[j];
            brouillonSec[static_cast<size_t>(j)] = sec;
            creteIn = std::max(creteIn, std::abs(g[j]));
            if (d != nullptr)
                creteIn = std::max(creteIn, std::abs(d[j]));
            carresIn += static_cast<double>(sec) * sec;
        }

        float* canaux[2] = {g, d};
        moteur.traiter(canaux, n, len, r, brouillonAjout.data());

        for (int j = 0; j < len; ++j)
        {
            float sec = brouillonSec[static_cast<size_t>(j)];
            if (longueurRetard > 0)
            {
                std::swap(sec, retardMono[static_cast<size_t>(positionRetard)]);
                if (++positionRetard >= longueurRetard)
                    positionRetard = 0;
            }
            const float sortie = d != nullptr ? (g[j] + d[j]) * 0.5f : g[j];
            const auto k = static_cast<size_t>(position % TAILLE_ANNEAU);
            anneauEntree[k].store(finiOuZero(sec), std::memory_order_relaxed);
            anneauSortie[k].store(finiOuZero(sortie), std::memory_order_relaxed);
            anneauAjout[k].store(finiOuZero(brouillonAjout[static_cast<size_t>(j)]),
                                 std::memory_order_relaxed);
            creteOut = std::max(creteOut, std::abs(g[j]));
            if (d != nullptr)
                creteOut = std::max(creteOut, std::abs(d[j]));
            carresOut += static_cast<double>(sortie) * sortie;
            position = (position + 1) % (1 << 30);
        }
    }

    positionAnneau.store(position, std::memory_order_release);
    velmora::leverMaximum(creteEntreeEcran, finiOuZero(creteIn));
    velmora::leverMaximum(creteSortieEcran, finiOuZero(creteOut));
    if (std::isfinite(carresIn) && std::isfinite(carresOut))
    {
        velmora::ajouterAtomique(carresEntree, carresIn);
        velmora::ajouterAtomique(carresSortie, carresOut);
        velmora::ajouterAtomique(nombreEchantillons, static_cast<std::int64_t>(total));
    }

    const double e0 = moteur.energieAjout, e1 = moteur.energieSec;
    moteur.energieAjout = 0.0;
    moteur.energieSec = 0.0;
    if (std::isfinite(e0) && std::isfinite(e1))
    {
        velmora::ajouterAtomique(sommeAjout, e0);
        velmora::ajouterAtomique(sommeSec, e1);
        const double nb = total;
        if (e1 > 1e-9 * nb)
        {
            const double a = 1.0 - std::exp(-nb / (0.3 * std::max(getSampleRate(), 1.0)));
            energieLissee[0] += a * (e0 / nb - energieLissee[0]);
            energieLissee[1] += a * (e1 / nb - energieLissee[1]);
        }
        const bool valables = energieLissee[0] > 1e-30 && energieLissee[1] > 1e-30;
        saturationDb.store(
            valables ? static_cast<float>(10.0 * std::log10(energieLissee[0] / energieLissee[1]))
                     : -120.0f,
            std::memory_order_relaxed);
    }
    gainAuto.store(finiOuZero(static_cast<float>(moteur.gainAutoDb)), std::memory_order_relaxed);
}
