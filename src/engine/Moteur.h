#pragma once

#include "engine/FormesCourbes.h"
#include "engine/Reglages.h"
#include "engine/Styles.h"

#include <cstdint>
#include <vector>

namespace saturateur
{

// The oversampled saturation engine. preparer() runs on the message thread (or the
// auto-setting worker) and is the only call that allocates; traiter() runs on the audio
// thread (or the worker owning this instance) and never allocates, locks or throws.
class Moteur
{
public:
    // One linear-phase half-band stage of the oversampling chain (2x up, 2x down).
    struct Etage
    {
        // Most input samples one block call handles at once (longer calls are split).
        static constexpr int MAX_BLOC = 512;

        // Each delay line is a window: its history, oldest first, then room for one block, so
        // that a block is filtered where it lands and only the history moves afterwards.
        struct Etat
        {
            std::vector<float> montee;   // 2K + 1 history + MAX_BLOC
            std::vector<float> descente; // even inputs: 2K + 1 history + MAX_BLOC
            std::vector<float> impaires; // odd inputs: K + 1 history + MAX_BLOC
        };

        int k = 0;                // half-length K: 4K + 3 taps at the doubled rate
        std::vector<float> coefs; // K + 1 distinct non-zero taps, times 2
        Etat etats[2];

        // Designs the Kaiser-windowed half-band and sizes and zeroes both states.
        void concevoir(int demiLongueur, double attenuationDb);
        void remettreAZero() noexcept;
        // Where the up-sampler's next input block goes (at most MAX_BLOC samples), for the
        // stage below to write its output straight into.
        float* entreeMontee(int canal) noexcept { return etats[canal].montee.data() + 2 * k + 1; }
        // n samples in (already at entreeMontee, n <= MAX_BLOC), 2n out.
        void monterEnPlace(int canal, float* sortie, int n) noexcept;
        // n samples in, 2n out. Several outputs at a time: the same sums in the same order as
        // monterDirect, hence the same bits and states.
        void monter(int canal, const float* entree, float* sortie, int n) noexcept;
        // 2n samples in, n out; likewise equal to descendreDirect.
        void descendre(int canal, const float* entree, float* sortie, int n) noexcept;
        // The sample-by-sample forms, the reference of the block forms.
        void monterDirect(int canal, const float* entree, float* sortie, int n) noexcept;
        void descendreDirect(int canal, const float* entree, float* sortie, int n) noexcept;
    };

    using Biquad = saturateur::Biquad;

    // The colouring filters of one style: their design and which of them run.
    struct BancStyle
    {
        enum
        {
            Pre,
            Emphase1,
            Emphase2,
            Desemphase1,
            Desemphase2,
            Couleur1,
            Couleur2,
            NbFiltres
        };
        Biquad filtres[NbFiltres];
        bool actifPre = false, actifEmphase1 = false, actifEmphase2 = false, actifCouleur1 = false,
             actifCouleur2 = false;
    };

    // All banks' filters laid out for vector work, [style][channel] innermost, so that two
    // styles' two channels fill one register of four doubles. Coefficients are copied from
    // `bancs` whenever those are designed; the states live only here.
    struct Paquets
    {
        alignas(32) double coefs[BancStyle::NbFiltres][5][NB_STYLES][2] = {};
        alignas(32) double etats[BancStyle::NbFiltres][2][NB_STYLES][2] = {};
        alignas(32) long long actif[BancStyle::NbFiltres][NB_STYLES][2] = {}; // all ones: runs
    };

    struct Ponderation
    {
        Biquad etages[2];              // shelf, high-pass
        double etats[2][2][2][2] = {}; // stage, state value, signal (dry, wet), channel
    };

    struct PasseBas
    {
        Biquad coefs;
        double etats[2][2][2][2] = {}; // section, state value, signal (added, dry), channel
    };

    static constexpr int TRANCHE = 32;
    // Free floats before each work buffer, where the top-rate alignment delay puts the
    // samples it holds back (retardHaut is at most 16).
    static constexpr int MARGE_HAUTE = 16;

    Moteur() = default;

    // Message thread, or any thread that owns the engine, outside traiter: allocates. The last
    // argument is ignored (every buffer is sized by slices, whatever the host's block size);
    // it stays so that the callers' four-argument form keeps its meaning.
    void preparer(double sampleRate, int nbCanaux, int facteurDemande, int inutilise);
    void traiter(float* const* canauxAudio, int nbCanaux, int n, const Reglages& r,
                 float* ajoutSortie) noexcept;

    // Measurements, read (and zeroed) by the owner after traiter().
    double energieAjout = 0.0, energieSec = 0.0;
    // Running configuration: host rate, channels, oversampling and its stages.
    double frequence = 48000.0;
    int canaux = 2, facteur = 16, nbEtages = 4, latence = 1, retardHaut = 0;
    std::vector<Etage> etages;
    // Time constants of the smoothing, loudness, DC and envelope recursions.
    double tempsLissage = 0.005, coefLissage = 1.0;
    double coefSonie = 1.0, coefCorrection = 1.0, coefContinu = 1.0, coefAttaque = 1.0,
           coefRelache = 1.0;
    // Smoothed settings, current and target: drive, caractere, ton, coupe (octaves above
    // 10 Hz), sortie (dB), mix (0..1), autoGain.
    enum
    {
        Drive,
        Caractere,
        Ton,
        Coupe,
        Sortie,
        Mix,
        AutoGain,
        NbReglages
    };
    double courant[NbReglages] = {25.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0};
    double cible[NbReglages] = {25.0, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0};
    // Whether settings glide, the first-slice alignment, readiness.
    bool enMouvement = false, aligner = true, pret = false, premiereTranche = true;
    // Style crossfade: outgoing, current and requested style, fade position and step.
    int styleSortant = 0, styleCourant = 0, styleCible = 0;
    double fondu = 1.0, pasFondu = 1.0;
    // The settings the current filter designs were made for.
    double driveConcu = -1.0, coupeConcue = -1.0, tonConcu = -1e9;
    // Filters: the styles' banks (designs, packed states), K-weighting, the added signal's
    // low-pass.
    BancStyle bancs[6];
    Paquets paquets;
    Ponderation ponderation;
    PasseBas passeBas;
    // Low-cut state-variable filter.
    double amortissement = 1.4142135623730951, a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double ic1[2] = {}, ic2[2] = {};
    // Tilt.
    double gainTon = 1.0, gainTonAvant = 1.0, coefTon = 0.0;
    double etatTon[2] = {};
    // DC removal, level envelope and loudness matching.
    double continu[2] = {}, niveau[2] = {};
    double sonieSeche = 0.0, sonieHumide = 0.0, correctionDb = 0.0, gainAutoDb = 0.0;
    // Curve state per [slot][channel]; slot 0 = outgoing style, slot 1 = current style.
    double phaseBit[2][2] = {{1.0, 1.0}, {1.0, 1.0}};
    float biaisAvant[2][2] = {};
    float tenueBit[2][2] = {};
    // Delay lines (dry, low band, reference, top-rate alignment) and their positions.
    std::vector<float> retardSec[2], retardGrave[2], retardReference[2], retardHautLigne[2];
    int posRetard = 0, posHaut = 0;
    std::int64_t compteur = 0;
    // Oversampled work buffers: facteur x TRANCHE floats each, after MARGE_HAUTE free ones.
    std::vector<float> travail[2];
    // Per-slice arrays.
    float entreeCourbe[2][TRANCHE] = {}, humide[2][TRANCHE] = {}, sec[2][TRANCHE] = {},
          grave[2][TRANCHE] = {}, reference[2][TRANCHE] = {}, enveloppe[2][TRANCHE] = {};
    double ajout[TRANCHE] = {}, fonduEch[TRANCHE] = {}, dosageCoupe[TRANCHE] = {},
           gainSortieEch[TRANCHE] = {}, mixEch[TRANCHE] = {}, autoEch[TRANCHE] = {};
    float gainDrive[2][TRANCHE + 1] = {}, inverseDrive[2][TRANCHE + 1] = {};
    float biaisEch[2][TRANCHE] = {};
    double caractereEch[TRANCHE] = {};
    float pasBit[2][TRANCHE] = {}, rapportBit[2][TRANCHE] = {};
    enum
    {
        CK,
        CN1,
        CN2,
        CN3
    };
    float constantesCourbe[2][4][2][TRANCHE] = {}; // slot, kind, channel, sample
    // The last drive designs per slot, reused while drive and style hold.
    double driveCache[2] = {-1.0, -1.0}, gainCache[2] = {1.0, 1.0};
    int styleCache[2] = {-1, -1};

    // Measurement only (the measured saturation of the auto-setting): energieAjout and
    // energieSec as ever, but the colour, tilt, loudness and mix stages that only shape the
    // audio are skipped, and the audio handed to traiter is left as it was.
    bool mesureSeule = false;

private:
    void tranche(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept;
    void constantes(int slot, int style, int canal, int n) noexcept;
    void appliquerCourbe(int slot, int style, int canal, const float* entree, float* sortie, int n,
                         bool ajouter) noexcept;

    // The steps of one slice (MoteurTraiter.cpp, MoteurSignal.cpp, MoteurCourbes.cpp).
    void reinitialiser() noexcept;
    void bordDeGrille() noexcept;
    void reglagesParEchantillon(int n) noexcept;
    void repeterReglages(int debut, int n) noexcept;
    bool commeLesTenus() const noexcept;
    // nc = channels of the call (1 or 2): both channels' filters run side by side.
    template <int nc> void entree(float* const* canauxAudio, int n) noexcept;
    void courbes(int canal, int n, bool fonduEnCours) noexcept;
    template <int nc> void cheminHumide(int n) noexcept;
    // Copies a style's designed filters and enable flags into `paquets`.
    void emballer(int style) noexcept;
    void sortie(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept;
    void nettoyer() noexcept;
    // Designs the drive-dependent filters of one style for drive d (percent).
    void concevoirDrive(int style, double d) noexcept;

public:
    // Per-sub-sample values of one slot's curve laid out flat (oversampling 8x and under).
    struct Etalement
    {
        static constexpr int TAILLE = TRANCHE * 8;
        alignas(32) float g[TAILLE], h[TAILLE], w[TAILLE], k[TAILLE], n1[TAILLE], n2[TAILLE],
            n3[TAILLE];
    };

private:
    Etalement etalement;

    // The curve constants of the last bias per slot and channel, and the style they are for
    // (-1: none yet).
    formes::Constantes dernieresConstantes[2][2];
    int styleDernieresConstantes[2][2] = {{-1, -1}, {-1, -1}};

    // Per-sample values that need pow or exp are recomputed only when their inputs change.
    struct Memo
    {
        double sortie = 0.0, gainSortie = 1.0;
        double coupe = 0.0, dosage = 0.0;
        double drive[2] = {-1.0, -1.0}, caractere[2] = {0.0, 0.0};
        int style[2] = {-1, -1};
        float pas[2] = {}, rapport[2] = {};
    };
    Memo memo;
    // Per-sample settings: entries 1 up to this one (0: none) hold the values a held slice
    // repeated.
    int reglagesTenus = 0;
};

} // namespace saturateur
