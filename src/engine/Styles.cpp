#include "engine/Styles.h"

#include <cmath>
#include <numbers>

namespace saturateur
{

namespace
{

double phi(double u)
{
    return u / std::pow(1.0 + 0.3 * u * u, 0.25);
}
double chi(double u)
{
    return u + u * u * u / 4.0;
}
double psi(double u)
{
    return u / std::pow(1.0 + u * u * u * u, 0.25);
}

// Saturating function F of styles 0..4 and its slope at k.
double fonction(int style, double u)
{
    switch (style)
    {
    case Warm:
        return std::tanh(u);
    case Tube:
        return u / std::sqrt(1.0 + u * u);
    case Tape:
        return std::tanh(phi(u));
    case Crunch:
        return psi(u);
    default:
        return std::tanh(chi(u));
    }
}

double pente(int style, double k)
{
    switch (style)
    {
    case Warm:
    {
        const double t = std::tanh(k);
        return 1.0 - t * t;
    }
    case Tube:
        return std::pow(1.0 + k * k, -1.5);
    case Tape:
    {
        const double t = std::tanh(phi(k));
        return (1.0 - t * t) * (1.0 + 0.15 * k * k) / std::pow(1.0 + 0.3 * k * k, 1.25);
    }
    case Crunch:
        return std::pow(1.0 + k * k * k * k, -1.25);
    default:
    {
        const double t = std::tanh(chi(k));
        return (1.0 - t * t) * (1.0 + 0.75 * k * k);
    }
    }
}

double borne(double v, double bas, double haut)
{
    return v < bas ? bas : (v > haut ? haut : v);
}

Biquad normaliser(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

double omega(double f, double fs)
{
    const double limite = 0.45 * fs;
    return 2.0 * std::numbers::pi * (f < limite ? f : limite) / fs;
}

} // namespace

int styleBorne(int style) noexcept
{
    return style < Warm ? Warm : (style > Bit ? Bit : style);
}

double driveBorne(double drive) noexcept
{
    return std::isnan(drive) ? 25.0 : borne(drive, 0.0, 100.0);
}

double caractereBorne(double caractere) noexcept
{
    return std::isnan(caractere) ? 0.0 : borne(caractere, -100.0, 100.0);
}

double gainDuDrive(int style, double drive) noexcept
{
    if (style == Bit)
        return 1.0;
    const Profil& p = PROFILS[style];
    return std::pow(10.0, (p.dbMin + (p.dbMax - p.dbMin) * drive / 100.0) / 20.0);
}

double biaisDuCaractere(int style, double c) noexcept
{
    const Profil& p = PROFILS[style];
    return c <= 0.0 ? p.biaisMilieu * (1.0 + c) : p.biaisMilieu + (p.biaisPair - p.biaisMilieu) * c;
}

double bitsDuBit(double c, double d) noexcept
{
    return 24.0 - 21.0 * std::pow((c <= 0.0 ? 1.0 : 1.0 - c) * d, 0.6);
}

double rapportDuBit(double c, double d, double frequenceCourbe) noexcept
{
    const double e = (c >= 0.0 ? 1.0 : 1.0 + c) * d;
    const double r = 1.0 / ((frequenceCourbe / 2000.0 - 1.0) * e * e + 1.0);
    return r < 1.0 ? r : 1.0;
}

Forme forme(int style, double drive, double caractere, double frequence) noexcept
{
    Forme f;
    f.style = styleBorne(style);
    const double d = driveBorne(drive);
    const double c = caractereBorne(caractere) / 100.0;
    f.gain = gainDuDrive(f.style, d);
    f.biais = biaisDuCaractere(f.style, c);
    if (f.style == Bit)
    {
        const double R = frequence > 0.0 ? frequence : 768000.0;
        f.bits = bitsDuBit(c, d / 100.0);
        f.rapport = rapportDuBit(c, d / 100.0, R);
    }
    return f;
}

double courbe(const Forme& f, double x) noexcept
{
    const int style = styleBorne(f.style);
    if (style == Bit)
    {
        const double pas = std::exp2(1.0 - f.bits);
        return pas * std::nearbyint(x / pas);
    }
    const double g = f.gain, k = f.biais;
    return (fonction(style, g * x + k) - fonction(style, k)) / (g * pente(style, k));
}

Biquad plateauBas(double f, double A, double fs) noexcept
{
    const double w = omega(f, fs), cw = std::cos(w), alpha = std::sin(w) / 1.414;
    const double r = 2.0 * std::sqrt(A) * alpha;
    return normaliser(A * ((A + 1.0) - (A - 1.0) * cw + r), 2.0 * A * ((A - 1.0) - (A + 1.0) * cw),
                      A * ((A + 1.0) - (A - 1.0) * cw - r), (A + 1.0) + (A - 1.0) * cw + r,
                      -2.0 * ((A - 1.0) + (A + 1.0) * cw), (A + 1.0) + (A - 1.0) * cw - r);
}

Biquad plateauHaut(double f, double A, double fs) noexcept
{
    const double w = omega(f, fs), cw = std::cos(w), alpha = std::sin(w) / 1.414;
    const double r = 2.0 * std::sqrt(A) * alpha;
    return normaliser(A * ((A + 1.0) + (A - 1.0) * cw + r), -2.0 * A * ((A - 1.0) + (A + 1.0) * cw),
                      A * ((A + 1.0) + (A - 1.0) * cw - r), (A + 1.0) - (A - 1.0) * cw + r,
                      2.0 * ((A - 1.0) - (A + 1.0) * cw), (A + 1.0) - (A - 1.0) * cw - r);
}

Biquad cloche(double f, double A, double diviseur, double fs) noexcept
{
    const double w = omega(f, fs), cw = std::cos(w), alpha = std::sin(w) / diviseur;
    return normaliser(1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw,
                      1.0 - alpha / A);
}

Biquad inverse(const Biquad& b) noexcept
{
    return {1.0 / b.b0, b.a1 / b.b0, b.a2 / b.b0, b.b1 / b.b0, b.b2 / b.b0};
}

double dosageDrive(double drive) noexcept
{
    const double D = drive / 40.0;
    return D >= 1.0 ? 1.0 : D * D * (3.0 - 2.0 * D);
}

Emphases emphasesDuStyle(int style, double fs) noexcept
{
    Emphases e;
    switch (style)
    {
    case Warm:
        e.emphase1 = plateauBas(300.0, 1.2589254117941673, fs);
        e.actif1 = true;
        break;
    case Tube:
        e.emphase1 = cloche(1800.0, 1.2589254117941673, 1.4, fs);
        e.actif1 = true;
        break;
    case Tape:
        e.emphase1 = plateauHaut(3000.0, 1.4125375446227544, fs);
        e.actif1 = true;
        break;
    case Crunch:
        e.emphase1 = plateauBas(220.0, 0.7079457843841379, fs);
        e.emphase2 = cloche(1000.0, 1.1885022274370185, 1.6, fs);
        e.actif1 = e.actif2 = true;
        break;
    case Fuzz:
        e.emphase1 = plateauBas(150.0, 0.6309573444801932, fs);
        e.actif1 = true;
        break;
    default:
        break;
    }
    return e;
}

namespace
{

enum class Genre
{
    Aucun,
    Bas,
    Haut,
    Cloche
};

struct Filtre
{
    Genre genre;
    double f, dbPlein, diviseur;
};

// A drive-dependent filter: gain dbPlein * v, identity when that is practically 0 dB.
Biquad concevoir(const Filtre& filtre, double v, double fs)
{
    const double db = filtre.dbPlein * v;
    if (filtre.genre == Genre::Aucun || std::fabs(db) < 1e-9)
        return {};
    const double A = std::pow(10.0, db / 40.0);
    switch (filtre.genre)
    {
    case Genre::Bas:
        return plateauBas(filtre.f, A, fs);
    case Genre::Haut:
        return plateauHaut(filtre.f, A, fs);
    default:
        return cloche(filtre.f, A, filtre.diviseur, fs);
    }
}

// Per style: pre-filter, colour 1, colour 2 at full drive dosage.
constexpr Filtre FILTRES_DRIVE[NB_STYLES][3] = {
    {{Genre::Aucun, 0, 0, 0}, {Genre::Bas, 120, 1, 0}, {Genre::Haut, 7000, -2, 0}},
    {{Genre::Aucun, 0, 0, 0}, {Genre::Cloche, 220, 1.2, 1.6}, {Genre::Haut, 12000, -1.5, 0}},
    {{Genre::Aucun, 0, 0, 0}, {Genre::Cloche, 70, 2, 2.2}, {Genre::Haut, 11000, -2.5, 0}},
    {{Genre::Haut, 5000, -6, 0}, {Genre::Haut, 5500, -4, 0}, {Genre::Cloche, 1400, 1.5, 1.8}},
    {{Genre::Haut, 2500, -9, 0}, {Genre::Cloche, 700, -4, 1.6}, {Genre::Haut, 4500, -5, 0}},
    {{Genre::Aucun, 0, 0, 0}, {Genre::Aucun, 0, 0, 0}, {Genre::Aucun, 0, 0, 0}},
};

} // namespace

FiltresDrive filtresDuDrive(int style, double drive, double fs) noexcept
{
    const double v = dosageDrive(drive);
    const Filtre* t = FILTRES_DRIVE[style];
    FiltresDrive r;
    r.pre = concevoir(t[0], v, fs);
    r.couleur1 = concevoir(t[1], v, fs);
    r.couleur2 = concevoir(t[2], v, fs);
    r.actifPre = style == Crunch || style == Fuzz;
    r.actifCouleur = style != Bit;
    return r;
}

} // namespace saturateur
