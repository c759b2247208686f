#include "engine/Bornes.h"
#include "engine/Moteur.h"
#include "engine/Vectoriel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace saturateur
{

namespace
{

double borne(double v, double bas, double haut)
{
    return v < bas ? bas : (v > haut ? haut : v);
}

} // namespace

// Audio thread (processor) or the worker owning this engine. No allocation, lock or throw.
void Moteur::traiter(float* const* canauxAudio, int nbCanaux, int n, const Reglages& r,
                     float* ajoutSortie) noexcept
{
    if (canauxAudio == nullptr || canauxAudio[0] == nullptr || n <= 0 || !pret)
        return;
    const int nb = (nbCanaux >= 2 && canauxAudio[1] != nullptr) ? 2 : 1;

    const double drive = r.drive, car = r.caractere, ton = r.ton, coupeBas = r.coupeBas,
                 sortieDb = r.sortie, mix = r.mix;
    cible[Drive] = driveBorne(drive);
    cible[Caractere] = caractereBorne(car);
    cible[Ton] = std::isnan(ton) ? 0.0 : borne(ton, -100.0, 100.0);
    cible[Coupe] = std::log2((std::isnan(coupeBas) || coupeBas < COUPE_PLANCHER_HZ)
                                 ? 1.0
                                 : std::fmin(coupeBas, COUPE_PLAFOND_HZ) / COUPE_PLANCHER_HZ);
    cible[Sortie] = std::isnan(sortieDb) ? 0.0 : borne(sortieDb, -18.0, 18.0);
    cible[Mix] = (std::isnan(mix) ? 100.0 : borne(mix, 0.0, 100.0)) / 100.0;
    cible[AutoGain] = r.autoGain ? 1.0 : 0.0;
    styleCible = styleBorne(r.style);

    if (aligner)
    {
        for (int i = 0; i < NbReglages; ++i)
            courant[i] = cible[i];
        styleSortant = styleCourant = styleCible;
        fondu = 1.0;
        enMouvement = false;
        aligner = false;
    }

    // Slices never cross a multiple of 32 of the running count: the output does not depend
    // on how the caller cuts its blocks.
    for (int fait = 0; fait < n;)
    {
        const int reste = n - fait;
        const int jusquAuBord = TRANCHE - static_cast<int>(compteur % TRANCHE);
        const int longueur = reste < jusquAuBord ? reste : jusquAuBord;
        float* morceaux[2] = {canauxAudio[0] + fait, nb == 2 ? canauxAudio[1] + fait : nullptr};
        tranche(morceaux, nb, longueur, ajoutSortie != nullptr ? ajoutSortie + fait : nullptr);
        compteur += longueur;
        fait += longueur;
    }
}

void Moteur::tranche(float* const* canauxAudio, int nbCanaux, int n, float* ajoutSortie) noexcept
{
    const bool auBord = compteur % TRANCHE == 0;
    if (auBord)
        bordDeGrille();
    // A crossfade running at the start of the slice needs the outgoing curve for the whole
    // slice, even if it ends inside it.
    const bool fonduEnCours = fondu < 1.0;

    reglagesParEchantillon(n);
    if (premiereTranche)
    {
        for (int slot = 0; slot < 2; ++slot)
        {
            gainDrive[slot][0] = gainDrive[slot][1];
            inverseDrive[slot][0] = inverseDrive[slot][1];
        }
        premiereTranche = false;
    }

    if (nbCanaux == 2)
        entree<2>(canauxAudio, n);
    else
        entree<1>(canauxAudio, n);
    posRetard = (posRetard + n) % latence;

    const int posHautDebut = posHaut;
    int posHautFin = posHaut;
    for (int c = 0; c < nbCanaux; ++c)
    {
        posHaut = posHautDebut;
        courbes(c, n, fonduEnCours);
        posHautFin = posHaut;
    }
    posHaut = posHautFin;

    if (nbCanaux == 2)
        cheminHumide<2>(n);
    else
        cheminHumide<1>(n);
    if (!mesureSeule)
        sortie(canauxAudio, nbCanaux, n, ajoutSortie);

    for (int slot = 0; slot < 2; ++slot)
    {
        gainDrive[slot][0] = gainDrive[slot][n];
        inverseDrive[slot][0] = inverseDrive[slot][n];
    }
    if ((compteur + n) % TRANCHE == 0)
        nettoyer();
}

// At every multiple of 32 samples: redesign what follows the smoothed settings.
void Moteur::bordDeGrille() noexcept
{
    const double fs = frequence;
    gainTonAvant = gainTon;

    const double d = courant[Drive];
    if (std::fabs(d - driveConcu) > 0.0001)
    {
        for (int style = 0; style < NB_STYLES; ++style)
            concevoirDrive(style, d);
        driveConcu = d;
    }

    if (courant[Coupe] != coupeConcue)
    {
        const double f = std::fmin(0.45 * fs, COUPE_PLANCHER_HZ * std::exp2(courant[Coupe]));
        const double g = std::tan(std::numbers::pi * f / fs);
        a1 = 1.0 / (1.0 + g * (g + amortissement));
        a2 = g * a1;
        a3 = g * a2;
        coupeConcue = courant[Coupe];
    }

    if (courant[Ton] != tonConcu)
    {
        tonConcu = courant[Ton];
        gainTon = std::pow(10.0, tonConcu * TON_PENTE_DB / 20.0);
        const double f = std::fmin(0.45 * fs, TON_CENTRE_HZ * gainTon);
        const double G = std::tan(std::numbers::pi * f / fs);
        coefTon = G / (1.0 + G);
    }

    // Every bank has run on every sample, so the style asked for starts here, at once; one
    // asked for during a crossfade waits for the first boundary after it.
    if (fondu >= 1.0 && styleCourant != styleCible)
    {
        styleSortant = styleCourant;
        styleCourant = styleCible;
        fondu = pasFondu >= 1.0 ? 1.0 : 0.0;
        gainDrive[0][0] = gainDrive[1][0];
        inverseDrive[0][0] = inverseDrive[1][0];
        for (int c = 0; c < 2; ++c)
        {
            biaisAvant[0][c] = biaisAvant[1][c];
            tenueBit[0][c] = tenueBit[1][c];
            phaseBit[0][c] = phaseBit[1][c];
            phaseBit[1][c] = 1.0;
            biaisAvant[1][c] = 0.0f;
        }
        driveCache[0] = driveCache[1] = -1.0;
    }
}

void Moteur::concevoirDrive(int style, double d) noexcept
{
    BancStyle& banc = bancs[style];
    const FiltresDrive f = filtresDuDrive(style, d, frequence);
    banc.filtres[BancStyle::Pre] = f.pre;
    banc.filtres[BancStyle::Couleur1] = f.couleur1;
    banc.filtres[BancStyle::Couleur2] = f.couleur2;
    banc.actifPre = f.actifPre;
    banc.actifCouleur1 = banc.actifCouleur2 = f.actifCouleur;
    emballer(style);
}

// Samples debut..n-1 of the per-sample settings take the values of sample debut - 1: one fill
// per array, which runs in vector registers (the settings hold for most slices).
void Moteur::repeterReglages(int debut, int n) noexcept
{
    if (debut >= n)
        return;
    auto repeter = [debut, n](auto* tableau) VELMORA_EN_LIGNE
    { std::fill(tableau + debut, tableau + n, tableau[debut - 1]); };
    repeter(fonduEch);
    for (int slot = 0; slot < 2; ++slot)
    {
        // The drive gains are stored one place further on (entry 0 is the previous slice's).
        repeter(gainDrive[slot] + 1);
        repeter(inverseDrive[slot] + 1);
        repeter(biaisEch[slot]);
        repeter(pasBit[slot]);
        repeter(rapportBit[slot]);
    }
    repeter(caractereEch);
    repeter(dosageCoupe);
    repeter(mixEch);
    repeter(gainSortieEch);
    repeter(autoEch);
}

// Whether sample 0 of the slice has the values held at sample 1 and on (entry 1 of the drive
// gains and their inverses belongs to sample 0).
bool Moteur::commeLesTenus() const noexcept
{
    bool memes = fonduEch[0] == fonduEch[1] && caractereEch[0] == caractereEch[1] &&
                 dosageCoupe[0] == dosageCoupe[1] && mixEch[0] == mixEch[1] &&
                 gainSortieEch[0] == gainSortieEch[1] && autoEch[0] == autoEch[1];
    for (int slot = 0; slot < 2; ++slot)
        memes = memes && gainDrive[slot][1] == gainDrive[slot][2] &&
                inverseDrive[slot][1] == inverseDrive[slot][2] &&
                biaisEch[slot][0] == biaisEch[slot][1] && pasBit[slot][0] == pasBit[slot][1] &&
                rapportBit[slot][0] == rapportBit[slot][1];
    return memes;
}

// The smoothed settings and everything derived from them, per sample of the slice.
void Moteur::reglagesParEchantillon(int n) noexcept
{
    static constexpr double SEUILS[NbReglages] = {0.000001, 0.000001,   0.000001,  0.0000001,
                                                  0.000001, 0.00000001, 0.00000001};
    const int styles[2] = {styleSortant, styleCourant};
    const double frequenceCourbe = frequence * facteur;
    const int tenus = reglagesTenus;
    reglagesTenus = 0;

    for (int i = 0; i < n; ++i)
    {
        bool aBouger = enMouvement;
        for (int v = 0; v < NbReglages && !aBouger; ++v)
            aBouger = courant[v] != cible[v];
        if (!aBouger && fondu >= 1.0 && i > 0)
        {
            // Nothing glides or fades any more: the rest of the slice repeats this sample. Held
            // from its first sample with the values the last held slice repeated, the entries
            // that slice filled already hold them.
            const bool suite = i == 1 && tenus > 1 && commeLesTenus();
            const int debut = suite ? tenus : i;
            repeterReglages(debut, n);
            reglagesTenus = i == 1 ? (debut > n ? debut : n) : 0;
            break;
        }
        if (aBouger)
        {
            bool glisse = false;
            for (int v = 0; v < NbReglages; ++v)
            {
                courant[v] += (cible[v] - courant[v]) * coefLissage;
                if (std::fabs(cible[v] - courant[v]) < SEUILS[v])
                    courant[v] = cible[v];
                else
                    glisse = true;
            }
            enMouvement = glisse;
        }

        if (fondu < 1.0)
            fondu = std::fmin(1.0, fondu + pasFondu);
        fonduEch[i] = fondu >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * fondu);

        const double drive = courant[Drive];
        const double c = courant[Caractere] / 100.0;
        for (int slot = 0; slot < 2; ++slot)
        {
            const int style = styles[slot];
            if (drive != driveCache[slot] || style != styleCache[slot])
            {
                gainCache[slot] = gainDuDrive(style, drive);
                driveCache[slot] = drive;
                styleCache[slot] = style;
            }
            gainDrive[slot][i + 1] = static_cast<float>(gainCache[slot]);
            inverseDrive[slot][i + 1] = static_cast<float>(1.0 / gainCache[slot]);
            biaisEch[slot][i] = static_cast<float>(biaisDuCaractere(style, c));
            if (style == Bit)
            {
                if (drive != memo.drive[slot] || c != memo.caractere[slot] ||
                    style != memo.style[slot])
                {
                    memo.pas[slot] =
                        static_cast<float>(std::exp2(1.0 - bitsDuBit(c, drive / 100.0)));
                    memo.rapport[slot] =
                        static_cast<float>(rapportDuBit(c, drive / 100.0, frequenceCourbe));
                    memo.drive[slot] = drive;
                    memo.caractere[slot] = c;
                    memo.style[slot] = style;
                }
                pasBit[slot][i] = memo.pas[slot];
                rapportBit[slot][i] = memo.rapport[slot];
            }
        }
        caractereEch[i] = courant[Caractere];

        if (courant[Coupe] != memo.coupe)
        {
            memo.coupe = courant[Coupe];
            memo.dosage = borne((COUPE_PLANCHER_HZ * std::exp2(memo.coupe) - COUPE_PLANCHER_HZ) /
                                    COUPE_PLANCHER_HZ,
                                0.0, 1.0);
        }
        dosageCoupe[i] = memo.dosage;
        mixEch[i] = courant[Mix];
        if (courant[Sortie] != memo.sortie)
        {
            memo.sortie = courant[Sortie];
            memo.gainSortie = memo.sortie == 0.0 ? 1.0 : std::pow(10.0, memo.sortie / 20.0);
        }
        gainSortieEch[i] = memo.gainSortie;
        autoEch[i] = courant[AutoGain];
    }
}

} // namespace saturateur
