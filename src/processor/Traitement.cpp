#include "processor/VelmoraProcessor.h"

#include "processor/Atomiques.h"
#include "processor/BorneEntree.h"
#include "processor/Instantane.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Audio thread only: nothing here locks, allocates, throws or logs.

namespace
{
inline float finiOuZero(float v) noexcept
{
    return std::isfinite(v) ? v : 0.0f;
}

// Sums of squares run in this many partial lanes, so that the loop uses vector registers; a
// single running sum would chain every sample on the one before.
constexpr int VOIES = 8;

// Largest |x| as its bit pattern: for non-negative floats the integer order is the numeric
// order, and integer maxima vectorise where IEEE float ones do not. A NaN is skipped, as a
// scalar float maximum would skip it.
std::int32_t leverCrete(std::int32_t m, const float* x, int n) noexcept
{
    constexpr std::int32_t SANS_SIGNE = 0x7fffffff, INFINI = 0x7f800000;
    for (int i = 0; i < n; ++i)
    {
        std::int32_t b = std::bit_cast<std::int32_t>(x[i]) & SANS_SIGNE;
        b = b > INFINI ? 0 : b;
        m = b > m ? b : m;
    }
    return m;
}

float crete(std::int32_t bits) noexcept
{
    return finiOuZero(std::bit_cast<float>(bits));
}

void ajouterCarres(double (&s)[VOIES], const float* x, int n) noexcept
{
    int i = 0;
    for (; i + VOIES <= n; i += VOIES)
        for (int l = 0; l < VOIES; ++l)
            s[l] += static_cast<double>(x[i + l]) * x[i + l];
    for (; i < n; ++i)
        s[0] += static_cast<double>(x[i]) * x[i];
}

double somme(const double (&s)[VOIES]) noexcept
{
    double t = 0.0;
    for (double v : s)
        t += v;
    return t;
}

// The mono mix the meters and spectra show.
void mono(float* y, const float* g, const float* d, int n) noexcept
{
    if (d == nullptr)
        std::copy_n(g, n, y);
    else
        for (int j = 0; j < n; ++j)
            y[j] = (g[j] + d[j]) * 0.5f;
}

// One side of the slice, before or after the engine: its mono mix into y, its peak over both
// channels and the mix's sums of squares.
void mesurer(float* y, const float* g, const float* d, int n, std::int32_t& crete,
             double (&carres)[VOIES]) noexcept
{
    mono(y, g, d, n);
    crete = leverCrete(crete, g, n);
    if (d != nullptr)
        crete = leverCrete(crete, d, n);
    ajouterCarres(carres, y, n);
}

// Non-finite values become 0 in place: the spectra must not be poisoned by one bad sample.
// Separate from the ring's stores so that it runs in vector registers.
void assainir(float* x, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        x[j] = finiOuZero(x[j]);
}

template <size_t N>
void ecrireAnneau(std::array<std::atomic<float>, N>& anneau, int k, const float* x, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        anneau[static_cast<size_t>(k + j)].store(x[j], std::memory_order_relaxed);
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
    // Clamped where it enters: Auto, the meters and the engine never see a sample beyond the
    // bound.
    if (!bloc.hasBeenCleared())
        for (int c = 0; c < n; ++c)
            velmora::bornerEntree(bloc.getWritePointer(c),
                                  static_cast<std::size_t>(bloc.getNumSamples()));
    // Auto hears the input before the engine, bypassed or not.
    autoReglage.ecouter(bloc);
    return true;
}

void VelmoraProcessor::processBlock(juce::AudioBuffer<float>& bloc, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals sansDenormaux;
    const int n = nombreCanaux();
    if (!preparerBloc(bloc, n))
        return;

    const Cretes c = traiterMoteur(bloc, n, lireReglages());
    if (c.entree > 0.001f)
        dernierSonMs.store(juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);
    velmora::leverMaximum(creteEntree, c.entree);
    velmora::leverMaximum(creteSortie, c.sortie);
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

VelmoraProcessor::Cretes VelmoraProcessor::traiterMoteur(juce::AudioBuffer<float>& bloc, int n,
                                                         const saturateur::Reglages& r) noexcept
{
    const int total = bloc.getNumSamples();
    float* gauche = bloc.getWritePointer(0); // marks the buffer as not clear
    float* droite = n == 2 ? bloc.getWritePointer(1) : nullptr;

    std::int32_t creteIn = 0, creteOut = 0;
    double carresIn[VOIES] = {}, carresOut[VOIES] = {};
    int position = positionAnneau.load(std::memory_order_relaxed);

    for (int i = 0; i < total; i += TRANCHE_MAX)
    {
        const int len = std::min(TRANCHE_MAX, total - i);
        float* g = gauche + i;
        float* d = droite != nullptr ? droite + i : nullptr;

        mesurer(brouillonSec.data(), g, d, len, creteIn, carresIn);

        float* canaux[2] = {g, d};
        moteur.traiter(canaux, n, len, r, brouillonAjout.data());

        retarderSec(len);
        mesurer(brouillonSortie.data(), g, d, len, creteOut, carresOut);

        for (float* x : {brouillonSec.data(), brouillonSortie.data(), brouillonAjout.data()})
            assainir(x, len);
        for (int j = 0; j < len;)
        {
            const int k = position % TAILLE_ANNEAU;
            const int m = std::min(len - j, TAILLE_ANNEAU - k);
            ecrireAnneau(anneauEntree, k, brouillonSec.data() + j, m);
            ecrireAnneau(anneauSortie, k, brouillonSortie.data() + j, m);
            ecrireAnneau(anneauAjout, k, brouillonAjout.data() + j, m);
            position = (position + m) % (1 << 30);
            j += m;
        }
    }

    const Cretes cretes{crete(creteIn), crete(creteOut)};
    positionAnneau.store(position, std::memory_order_release);
    velmora::leverMaximum(creteEntreeEcran, cretes.entree);
    velmora::leverMaximum(creteSortieEcran, cretes.sortie);
    const double sommeIn = somme(carresIn), sommeOut = somme(carresOut);
    if (std::isfinite(sommeIn) && std::isfinite(sommeOut))
    {
        velmora::ajouterAtomique(carresEntree, sommeIn);
        velmora::ajouterAtomique(carresSortie, sommeOut);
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
    return cretes;
}

void VelmoraProcessor::retarderSec(int len) noexcept
{
    const int longueur = static_cast<int>(retardMono.size());
    for (int j = 0; longueur > 0 && j < len;)
    {
        const int m = std::min(len - j, longueur - positionRetard);
        std::swap_ranges(brouillonSec.begin() + j, brouillonSec.begin() + j + m,
                         retardMono.begin() + positionRetard);
        j += m;
        positionRetard = (positionRetard + m) % longueur;
    }
}
