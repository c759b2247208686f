#include "editor/Ecran.h"

#include "editor/Formats.h"
#include "editor/Palette.h"
#include "editor/Textes.h"

#include <cmath>

namespace
{

using juce::Rectangle;

const juce::String MOINS = fr("−");

juce::String niveau(int db)
{
    return db < 0 ? MOINS + juce::String(-db) : juce::String(db);
}

// A filled area under a row of columns, one per pixel, and the line along its top.
juce::Path aire(const std::vector<float>& c, float x, float bas,
                const std::function<float(float)>& y)
{
    juce::Path p;
    p.startNewSubPath(x, bas);
    for (size_t i = 0; i < c.size(); ++i)
        p.lineTo(x + (float)i, y(c[i]));
    p.lineTo(x + (float)(c.size() - 1), bas);
    p.closeSubPath();
    return p;
}

juce::Path ligne(const std::vector<float>& c, float x, const std::function<float(float)>& y)
{
    juce::Path p;
    for (size_t i = 0; i < c.size(); ++i)
        if (i == 0)
            p.startNewSubPath(x, y(c[i]));
        else
            p.lineTo(x + (float)i, y(c[i]));
    return p;
}

void remplirDegrade(juce::Graphics& g, const juce::Path& p, juce::Colour haut, juce::Colour bas,
                    float y0, float y1)
{
    g.setGradientFill(juce::ColourGradient(haut, 0.0f, y0, bas, 0.0f, y1, false));
    g.fillPath(p);
}

juce::Colour eclaircie(juce::Colour c)
{
    auto canal = [](juce::uint8 v) { return (juce::uint8)(255.0f - (255.0f - (float)v) / 1.4f); };
    return juce::Colour(canal(c.getRed()), canal(c.getGreen()), canal(c.getBlue()), c.getAlpha());
}

} // namespace

void VelmoraEditor::Ecran::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const float W = (float)getWidth(), H = (float)getHeight();
    g.setGradientFill(
        juce::ColourGradient(teinte(p.ecranHaut), 0.0f, 0.0f, teinte(p.ecranBas), 0.0f, H, false));
    g.fillRoundedRectangle(0.0f, 0.0f, W, H, 10.0f);
    g.setColour(teinte(p.bord));
    g.drawRoundedRectangle(0.5f, 0.5f, W - 1.0f, H - 1.0f, 10.0f, 1.0f);

    const auto r = lireReglages();
    peindreCourbe(g, r);
    peindreHarmoniques(g);
    peindreSpectre(g);
    peindreVolume(g, r);
    if (inviteVisible())
        peindreInvite(g);
}

juce::String VelmoraEditor::Ecran::legendeCourbe() const
{
    const auto r = lireReglages();
    return formats::titreCourbe(r.style, r.drive, r.caractere,
                                frequence() * processeur.moteur.facteur);
}

bool VelmoraEditor::Ecran::inviteVisible() const
{
    return creteLissee <= 0.0001f && niveaux.efficaceSortie <= -59.0f;
}

void VelmoraEditor::Ecran::peindreCourbe(juce::Graphics& g, const saturateur::Reglages& r)
{
    const auto& p = *paletteActuelle;
    const auto z = zoneCourbe;
    const float x0 = z.getX(), y0 = z.getY(), w = z.getWidth(), h = z.getHeight();
    const double R = frequence() * processeur.moteur.facteur;

    titreZone(g, legendeCourbe(), z);
    g.setColour(teinte(p.champ, 0x80));
    g.fillRect(z);
    for (int q = 1; q <= 3; ++q)
    {
        g.setColour(teinte(q == 2 ? p.voileFort : p.voile));
        g.fillRect((float)juce::roundToInt(x0 + w * (float)q / 4.0f), y0, 1.0f, h);
        g.fillRect(x0, (float)juce::roundToInt(y0 + h * (float)q / 4.0f), w, 1.0f);
    }

    const auto f = saturateur::forme(r.style, r.drive, r.caractere, R);
    std::array<float, 361> ys{};
    float M = 1e-9f;
    for (size_t n = 0; n <= 360; ++n)
    {
        ys[n] = (float)saturateur::courbe(f, (double)n / 180.0 - 1.0);
        M = std::max(M, std::abs(ys[n]));
    }
    const float k = 0.92f / M;
    auto point = [&](float x, float y)
    { return juce::Point<float>(x0 + w / 2.0f + x * w / 2.0f, y0 + h / 2.0f - y * k * h / 2.0f); };

    const float xm = std::min(1.0f, 1.0f / k);
    const juce::Line<float> reference(point(-xm, -xm), point(xm, xm));
    if (reference.getLength() >= 0.1f)
    {
        const float tirets[] = {3.0f, 3.0f};
        g.setColour(discret(p, p.texteDiscret, 0.35f));
        g.drawDashedLine(reference, tirets, 2, 1.0f);
    }

    const float L = juce::jlimit(0.0f, 1.0f, creteLissee);
    juce::Path courbe, allumee;
    for (size_t n = 0; n <= 360; ++n)
    {
        const float x = (float)n / 180.0f - 1.0f;
        const auto pt = point(x, ys[n]);
        n == 0 ? courbe.startNewSubPath(pt) : courbe.lineTo(pt);
        if (L > 0.0f && std::abs(x) <= L)
            allumee.isEmpty() ? allumee.startNewSubPath(pt) : allumee.lineTo(pt);
    }

    {
        juce::Graphics::ScopedSaveState etat(g);
        g.reduceClipRegion(z.expanded(2.0f).toNearestInt());
        g.setColour(teinte(p.accent, L > 0.0f ? 82 : 191));
        g.strokePath(courbe, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::butt));
        if (L > 0.0f)
        {
            g.setColour(teinte(p.accent, 0x2e));
            g.strokePath(allumee, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
            g.setColour(teinte(p.accentFort));
            g.strokePath(allumee, juce::PathStrokeType(2.2f, juce::PathStrokeType::curved,
                                                       juce::PathStrokeType::rounded));
            for (float s : {-1.0f, 1.0f})
            {
                const auto n = (size_t)juce::roundToInt((1.0f + s * L) * 180.0f);
                g.fillEllipse(Rectangle<float>(6.0f, 6.0f)
                                  .withCentre(point((float)n / 180.0f - 1.0f, ys[n])));
            }
        }
    }

    g.setColour(discret(p, p.texteDiscret, 0.5f));
    g.setFont(police(9.5f, false));
    g.drawText(fr("entrée →"), Rectangle<float>(x0 + w - 60.0f, y0 + h + 3.0f, 60.0f, 12.0f),
               juce::Justification::centredRight, true);
    g.drawText(fr("sortie ↑"), Rectangle<float>(x0, y0 + h + 3.0f, 60.0f, 12.0f),
               juce::Justification::centredLeft, true);
}

void VelmoraEditor::Ecran::peindreHarmoniques(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto z = zoneHarmoniques;
    const float x = z.getX(), y = z.getY(), w = z.getWidth(), h = z.getHeight();
    const float xl = x + 26.0f, pw = w - 26.0f, yb = y + h - 18.0f, ph = h - 36.0f;
    auto hauteur = [&](float db)
    { return yb - juce::jlimit(0.0f, 1.0f, (db + 90.0f) / 90.0f) * ph; };

    titreZone(g, fr("HARMONIQUES AJOUTÉES"), z);
    g.setFont(police(9.5f, false));
    for (int db : {0, -30, -60, -90})
    {
        const float l = (float)juce::roundToInt(hauteur((float)db));
        g.setColour(teinte(db == 0 ? p.voileFort : p.voile));
        g.fillRect(xl, l, pw, 1.0f);
        g.setColour(discret(p, p.texteDiscret, 0.45f));
        g.drawText(niveau(db), Rectangle<float>(x - 4.0f, l - 6.0f, 26.0f, 12.0f),
                   juce::Justification::centredRight, false);
    }

    const float c = pw / 9.0f;
    g.setFont(police(9.5f, true));
    for (int n = 2; n <= 10; ++n)
    {
        const float centre = xl + ((float)n - 1.5f) * c;
        const auto col = teinte(n % 2 == 0 ? p.accent : p.ambre);
        const float db = harmoniques[(size_t)n];
        if (db > -90.0f)
        {
            const float haut = hauteur(db);
            g.setGradientFill(juce::ColourGradient(
                col, 0.0f, haut, col.withAlpha((juce::uint8)0x40), 0.0f, yb, false));
            g.fillRoundedRectangle(centre - 0.32f * c, haut, 0.64f * c, yb - haut, 2.0f);
        }
        g.setColour(col.withAlpha(alphaDiscret(p, 0.8f)));
        g.drawText(juce::String(n), Rectangle<float>(centre - 10.0f, yb + 3.0f, 20.0f, 12.0f),
                   juce::Justification::centred, false);
    }

    g.setColour(teinte(p.accentFort));
    g.setFont(chasse(11.0f, true));
    g.drawText(formats::thd(thd), Rectangle<float>(x + w - 90.0f, y - 1.0f, 90.0f, 14.0f),
               juce::Justification::centredRight, false);

    g.setColour(discret(p, p.texteDiscret, 0.55f));
    g.setFont(police(9.5f, false));
    g.drawText(formats::niveauTest(creteLissee, niveauHarmoniques),
               Rectangle<float>(xl, y - 1.0f, pw - 90.0f, 14.0f), juce::Justification::centredLeft,
               true);

    g.setColour(teinte(p.accent, 0xbf));
    g.fillRoundedRectangle(xl, y + h - 1.0f, 7.0f, 7.0f, 1.5f);
    g.setColour(teinte(p.ambre, 0xbf));
    g.fillRoundedRectangle(x + 90.0f, y + h - 1.0f, 7.0f, 7.0f, 1.5f);
    g.setColour(teinte(p.texteDiscret));
    g.drawText("paires", Rectangle<float>(x + 36.0f, y + h - 4.0f, 50.0f, 13.0f),
               juce::Justification::centredLeft, true);
    g.drawText("impaires", Rectangle<float>(x + 100.0f, y + h - 4.0f, 60.0f, 13.0f),
               juce::Justification::centredLeft, true);
}

bool VelmoraEditor::Ecran::ajouteVisible() const
{
    return creteLissee > 0.0001f || niveaux.efficaceSortie > -59.0f;
}

void VelmoraEditor::Ecran::peindreSpectre(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto z = zoneSpectre;
    const float x = z.getX(), y = z.getY(), w = z.getWidth(), h = z.getHeight();
    const std::function<float(float)> hauteur = [y, h](float db)
    { return y + h * (1.0f - juce::jlimit(0.0f, 1.0f, (db + 100.0f) / 100.0f)); };

    titreZone(g, fr("SPECTRE · CE QUE LA SATURATION AJOUTE"), z);
    if (ajouteVisible())
    {
        g.setColour(teinte(p.accentFort));
        g.setFont(chasse(11.0f, true));
        g.drawText(formats::ajoute(saturationDb),
                   Rectangle<float>(x + w - 150.0f, y - 17.0f, 150.0f, 14.0f),
                   juce::Justification::centredRight, false);
    }

    struct Repere
    {
        float f;
        const char* texte;
    };
    g.setFont(police(9.5f, false));
    for (const auto& r :
         {Repere{50, "50"}, Repere{100, "100"}, Repere{200, "200"}, Repere{500, "500"},
          Repere{1000, "1k"}, Repere{2000, "2k"}, Repere{5000, "5k"}, Repere{10000, "10k"}})
    {
        const float l = (float)juce::roundToInt(x + std::log(r.f / 30.0f) * w / 6.5022902f);
        const bool fort = r.f == 100.0f || r.f == 1000.0f || r.f == 10000.0f;
        g.setColour(teinte(fort ? p.voileFort : p.voile));
        g.fillRect(l, y, 1.0f, h);
        g.setColour(discret(p, p.texteDiscret, 0.5f));
        g.drawText(r.texte, Rectangle<float>(l - 20.0f, y + h + 3.0f, 40.0f, 12.0f),
                   juce::Justification::centred, false);
    }
    for (int db : {-20, -40, -60, -80})
    {
        const float l = (float)juce::roundToInt(hauteur((float)db));
        g.setColour(teinte(p.voile));
        g.fillRect(x, l, w, 1.0f);
        g.setColour(discret(p, p.texteDiscret, 0.45f));
        g.drawText(niveau(db), Rectangle<float>(x - 32.0f, l - 6.0f, 30.0f, 12.0f),
                   juce::Justification::centredRight, false);
    }

    if (!colonnesEntree.empty())
    {
        juce::Graphics::ScopedSaveState etat(g);
        g.reduceClipRegion(z.toNearestInt());
        const float bas = y + h;
        remplirDegrade(g, aire(colonnesEntree, x, bas, hauteur), teinte(p.gris, 0x38),
                       teinte(p.gris, 0x0a), y, bas);
        remplirDegrade(g, aire(colonnesAjout, x, bas, hauteur), teinte(p.accent, 0x8c),
                       teinte(p.accent, 0x1f), y, bas);
        g.setColour(teinte(p.accent));
        g.strokePath(
            ligne(colonnesAjout, x, hauteur),
            juce::PathStrokeType(1.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        g.setColour(teinte(p.accentFort, 0x8c));
        g.strokePath(ligne(colonnesSortie, x, hauteur), juce::PathStrokeType(1.0f));
    }

    struct Legende
    {
        float decalage;
        juce::Colour couleur;
        juce::String texte;
        float largeur;
    };
    g.setFont(police(9.5f, false));
    for (const auto& l : {Legende{236.0f, teinte(p.gris, 0xb2), fr("entrée"), 60.0f},
                          Legende{172.0f, teinte(p.accentFort, 0xb2), "sortie", 60.0f},
                          Legende{108.0f, teinte(p.accent), fr("ce qui est ajouté"), 98.0f}})
    {
        const float item = x + w - l.decalage;
        g.setColour(l.couleur);
        g.fillRoundedRectangle(item, y + 6.5f, 7.0f, 7.0f, 1.5f);
        g.setColour(teinte(p.texteDiscret));
        g.drawText(l.texte, Rectangle<float>(item + 10.0f, y + 4.0f, l.largeur, 12.0f),
                   juce::Justification::centredLeft, true);
    }
}

void VelmoraEditor::Ecran::peindreVolume(juce::Graphics& g, const saturateur::Reglages& r)
{
    const auto& p = *paletteActuelle;
    const auto z = zoneVolume;
    const float x = z.getX(), y = z.getY(), w = z.getWidth(), h = z.getHeight();
    const float Hm = h - 30.0f, yb = y + Hm;
    auto hauteur = [&](float db)
    { return yb - juce::jlimit(0.0f, 1.0f, (db + 60.0f) / 66.0f) * Hm; };

    titreZone(g, "VOLUME", z);
    g.setFont(police(9.0f, false));
    for (int db : {0, -12, -24, -48})
    {
        const float l = hauteur((float)db);
        g.setColour(discret(p, p.texteDiscret, 0.45f));
        g.drawText(niveau(db), Rectangle<float>(x - 2.0f, l - 6.0f, 26.0f, 12.0f),
                   juce::Justification::centredRight, false);
        g.setColour(teinte(db == 0 ? p.voileFort : p.voile));
        g.fillRect(x + 27.0f, (float)juce::roundToInt(l), 50.0f, 1.0f);
    }

    struct Barre
    {
        float x, efficace, crete;
        juce::Colour base;
        const char* nom;
    };
    for (const auto& b :
         {Barre{x + 30.0f, niveaux.efficaceEntree, niveaux.creteTenueEntree, teinte(p.gris), "IN"},
          Barre{x + 58.0f, niveaux.efficaceSortie, niveaux.creteTenueSortie, teinte(p.accent),
                "OUT"}})
    {
        g.setColour(teinte(p.champ));
        g.fillRoundedRectangle(b.x, y, 16.0f, Hm, 3.0f);
        if (b.efficace > -60.0f)
        {
            const float haut = hauteur(b.efficace);
            const auto sommet = b.efficace > -1.0f ? teinte(p.rouge) : b.base;
            g.setGradientFill(juce::ColourGradient(
                sommet, 0.0f, haut, b.base.withAlpha((juce::uint8)0x59), 0.0f, yb, false));
            g.fillRoundedRectangle(b.x, haut, 16.0f, yb - haut, 3.0f);
        }
        if (b.crete > -60.0f)
        {
            g.setColour(b.crete > 0.0f ? teinte(p.rouge) : eclaircie(b.base));
            g.fillRect(b.x, hauteur(b.crete) - 1.0f, 16.0f, 2.0f);
        }
        g.setColour(teinte(p.texteSecondaire));
        g.setFont(espacee(9.0f));
        g.drawText(b.nom, Rectangle<float>(b.x + 8.0f - 15.0f, yb + 3.0f, 30.0f, 11.0f),
                   juce::Justification::centred, false);
    }

    g.setFont(chasse(10.5f, true));
    g.setColour(r.autoGain ? teinte(p.accentFort) : teinte(p.texteDiscret));
    g.drawText(formats::gainAuto(r.autoGain, gainAutoDb),
               Rectangle<float>(x - 6.0f, y + h - 12.0f, w + 12.0f, 13.0f),
               juce::Justification::centred, false);
}

void VelmoraEditor::Ecran::peindreInvite(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto texte =
        fr("Joue ta piste : la courbe s'allume, et ce que la saturation ajoute apparaît en vert.");
    const auto fonte = police(12.5f, false);
    const float bw =
        std::min(zoneSpectre.getWidth() + 40.0f, fonte.getStringWidthFloat(texte) + 32.0f);
    const auto boite = Rectangle<float>(bw, 44.0f).withCentre(zoneSpectre.getCentre());
    g.setColour(teinte(p.ecranHaut, 0xf0));
    g.fillRoundedRectangle(boite, 12.0f);
    g.setColour(teinte(p.survol));
    g.drawRoundedRectangle(boite.getX() + 0.5f, boite.getY() + 0.5f, bw - 1.0f, 43.0f, 12.0f, 1.0f);
    g.setColour(teinte(p.texteSecondaire));
    g.setFont(fonte);
    g.drawFittedText(texte,
                     Rectangle<float>(boite.getX() + 12.0f, boite.getY() + 4.0f, bw - 24.0f, 36.0f)
                         .toNearestInt(),
                     juce::Justification::centred, 2, 0.9f);
}
