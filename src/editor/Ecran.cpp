#include "editor/Ecran.h"

#include "processor/Instantane.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace
{

bool memesReglages(const saturateur::Reglages& a, const saturateur::Reglages& b)
{
    return a.style == b.style && a.drive == b.drive && a.ton == b.ton &&
           a.caractere == b.caractere && a.coupeBas == b.coupeBas && a.mix == b.mix &&
           a.sortie == b.sortie && a.autoGain == b.autoGain;
}

bool memesNiveaux(const VelmoraEditor::Ecran::Niveaux& a, const VelmoraEditor::Ecran::Niveaux& b)
{
    return a.efficaceEntree == b.efficaceEntree && a.efficaceSortie == b.efficaceSortie &&
           a.creteTenueEntree == b.creteTenueEntree && a.creteTenueSortie == b.creteTenueSortie;
}

// A shown RMS level falls by at most 0.8 dB per tick; 3.01 dB makes a full-scale sine read 0.
float efficace(float precedent, double somme, std::int64_t n)
{
    const double e =
        n >= 1 ? 10.0 * std::log10(somme / static_cast<double>(n) + 1e-20) + 3.01 : -70.0;
    return std::max(precedent - 0.8f, std::max((float)e, -70.0f));
}

// A held peak refreshes when exceeded or after 30 ticks (about a second).
void tenir(float crete, float& tenue, int& compteur)
{
    const float d = crete > 0.0f ? std::max(20.0f * std::log10(crete), -70.0f) : -70.0f;
    if (d >= tenue || compteur >= 30)
    {
        tenue = d;
        compteur = 0;
    }
    else
    {
        ++compteur;
    }
}

bool affaisser(std::vector<float>& colonnes)
{
    bool tombe = false;
    for (auto& c : colonnes)
        if (c > -100.0f)
        {
            c = std::max(c - 1.2f, -100.0f);
            tombe = true;
        }
    return tombe;
}

} // namespace

VelmoraEditor::Ecran::Ecran(VelmoraProcessor& p) : processeur(p), tampon(2 * TAILLE, 0.0f)
{
    for (int i = 0; i < TAILLE; ++i)
        fenetre[(size_t)i] = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * (float)i /
                                                    (float)(TAILLE - 1));
}

void VelmoraEditor::Ecran::resized()
{
    const float W = (float)getWidth(), H = (float)getHeight(), S = H - 60.0f;
    zoneCourbe = {16.0f, 34.0f, S, S};
    zoneHarmoniques = {S + 50.0f, 34.0f, 196.0f, S};
    zoneSpectre = {S + 296.0f, 34.0f, W - S - 446.0f, S};
    zoneVolume = {W - 116.0f, 34.0f, 100.0f, S};

    const size_t n = (size_t)std::max(1, (int)zoneSpectre.getWidth());
    for (auto* v : {&colonnesEntree, &colonnesSortie, &colonnesAjout, &colonnesTemp})
        v->assign(n, -100.0f);
}

double VelmoraEditor::Ecran::frequence() const
{
    const double f = processeur.getSampleRate();
    return f > 0.0 ? f : 48000.0;
}

saturateur::Reglages VelmoraEditor::Ecran::lireReglages() const
{
    float v[8];
    for (size_t i = 0; i < 8; ++i)
        v[i] = processeur.valeurs[i]->load(std::memory_order_relaxed);
    return velmora::instantane(v);
}

void VelmoraEditor::Ecran::actualiser()
{
    auto& p = processeur;
    const auto r = lireReglages();
    const bool reglagesChanges = !memesReglages(r, reglagesVus);
    reglagesVus = r;

    const float crete = p.creteEntreeEcran.exchange(0.0f);
    const float creteSortie = p.creteSortieEcran.exchange(0.0f);
    const double carresEntree = p.carresEntree.exchange(0.0);
    const double carresSortie = p.carresSortie.exchange(0.0);
    const auto n = p.nombreEchantillons.exchange(0);

    const auto avant = niveaux;
    const float lisseeAvant = creteLissee;
    niveaux.efficaceEntree = efficace(niveaux.efficaceEntree, carresEntree, n);
    niveaux.efficaceSortie = efficace(niveaux.efficaceSortie, carresSortie, n);
    tenir(crete, niveaux.creteTenueEntree, tenueEntree);
    tenir(creteSortie, niveaux.creteTenueSortie, tenueSortie);
    creteLissee = std::max(0.93f * creteLissee, crete);
    if (creteLissee < 0.00001f)
        creteLissee = 0.0f;
    gainAutoDb = p.gainAuto.load();
    saturationDb = p.saturationDb.load();
    const bool niveauxChanges = !memesNiveaux(avant, niveaux) || lisseeAvant != creteLissee;

    const int position = p.positionAnneau.load();
    if (position == positionVue)
    {
        const bool inactif = toursSansSon >= 3;
        ++toursSansSon;
        bool tombe = false;
        if (inactif)
            for (auto* c : {&colonnesEntree, &colonnesSortie, &colonnesAjout})
                tombe = affaisser(*c) || tombe;
        if (!reglagesChanges && !niveauxChanges && !tombe)
            return;
    }
    else
    {
        positionVue = position;
        toursSansSon = 0;
        spectre(p.anneauEntree, position, colonnesEntree);
        spectre(p.anneauSortie, position, colonnesSortie);
        spectre(p.anneauAjout, position, colonnesAjout);
    }

    niveauHarmoniques = creteLissee > 0.003f ? creteLissee : 0.5f;
    const auto h = saturateur::analyserHarmoniques(
        saturateur::forme(r.style, r.drive, r.caractere, 768000.0), niveauHarmoniques);
    for (int i = 2; i <= 10; ++i)
        harmoniques[(size_t)i] = h.niveaux[(size_t)i];
    thd = h.thd;
    repaint();
}

void VelmoraEditor::Ecran::spectre(
    const std::array<std::atomic<float>, VelmoraProcessor::TAILLE_ANNEAU>& anneau, int position,
    std::vector<float>& cible)
{
    constexpr unsigned masque = VelmoraProcessor::TAILLE_ANNEAU - 1;
    const unsigned debut = (unsigned)position - (unsigned)TAILLE;
    for (size_t i = 0; i < (size_t)TAILLE; ++i)
        tampon[i] =
            anneau[(debut + (unsigned)i) & masque].load(std::memory_order_relaxed) * fenetre[i];
    std::fill(tampon.begin() + TAILLE, tampon.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform(tampon.data());
    colonnes(cible);
}

void VelmoraEditor::Ecran::colonnes(std::vector<float>& cible)
{
    const double fs = frequence();
    const double Wz = zoneSpectre.getWidth();
    const size_t M = cible.size();
    colonnesTemp.resize(M);

    // Logarithmic axis from 30 Hz to 20 kHz; a zone without width reads 30 Hz throughout.
    auto frequenceDe = [Wz](double i)
    {
        const double t = Wz > 0.0 ? i / Wz : -1.0;
        return t < 0.0 ? 30.0 : 30.0 * std::pow(666.6667, std::min(t, 1.0));
    };

    for (size_t i = 0; i < M; ++i)
    {
        const double f0 = frequenceDe((double)i), f1 = frequenceDe((double)i + 1.0);
        const double b0 = f0 * TAILLE / fs, b1 = f1 * TAILLE / fs;
        double m = 0.0;
        if (b1 - b0 < 1.0)
        {
            // Narrower than a bin: power interpolation between the two nearest bins.
            const double r = std::clamp(std::sqrt(f0 * f1) * TAILLE / fs, 1.0, 2046.0);
            const int j = (int)r;
            const double u = r - j;
            const double a = tampon[(size_t)j], b = tampon[(size_t)j + 1];
            m = std::sqrt((1.0 - u) * a * a + u * b * b);
        }
        else
        {
            const int lo = std::clamp((int)std::floor(b0), 1, 2047);
            const int hi = std::clamp((int)std::ceil(b1), 1, 2047);
            for (int k = lo; k <= hi; ++k)
                m = std::max(m, (double)tampon[(size_t)k]);
        }
        colonnesTemp[i] = (float)std::max(20.0 * std::log10(m / 1024.0 + 1e-9), -100.0);
    }

    for (size_t i = 0; i < M; ++i)
    {
        const float s = 0.25f * colonnesTemp[i > 0 ? i - 1 : 0] + 0.5f * colonnesTemp[i] +
                        0.25f * colonnesTemp[std::min(i + 1, M - 1)];
        cible[i] = std::max(cible[i] - 1.2f, s);
    }
}
