#include "editor/VelmoraEditor.h"

#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Formats.h"
#include "editor/LigneInfo.h"
#include "editor/Logo.h"
#include "editor/Textes.h"

void VelmoraEditor::paint(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto& tete = paletteTete();

    if (paletteActuelle == &CLAIR && decor != nullptr)
        decor->dessiner(g, getWidth(), getHeight());
    else
        g.fillAll(teinte(p.fond));

    saturateur::dessinerLogo(
        g, {(float)zoneTete.getX(), (float)zoneTete.getY() + (float)(zoneTete.getHeight() / 2)},
        15.0f, teinte(tete.logoTexte), 0.0f, teinte(tete.logoDebut), teinte(tete.logoFin));

    g.setColour(teinte(tete.texteDiscret));
    g.setFont(police(12.0f, false));
    g.drawText(fr("la saturation à tout faire : de la chaleur discrète à la grosse distorsion"),
               juce::Rectangle<int>(zoneTete.getX() + 138, zoneTete.getY(),
                                    std::max(zoneTete.getWidth() - 346, 0), zoneTete.getHeight()),
               juce::Justification::centredLeft, true);

    peindrePanneau(g);
    ligneinfo::dessiner(g, morceauxLigneInfo());
}

void VelmoraEditor::peindrePanneau(juce::Graphics& g)
{
    const auto& p = *paletteActuelle;
    const auto R = zoneReglages.toFloat();

    g.setGradientFill(juce::ColourGradient(teinte(p.panneauHaut), 0.0f, R.getY(),
                                           teinte(p.panneauBas), 0.0f, R.getBottom(), false));
    g.fillRoundedRectangle(R, 10.0f);

    {
        juce::Graphics::ScopedSaveState etat(g);
        g.reduceClipRegion(zoneReglages);
        const auto d = drive->getBounds().toFloat();
        const juce::Point<float> centre(d.getX() + d.getWidth() / 2.0f, d.getY() + 96.0f);
        g.setGradientFill(juce::ColourGradient(teinte(p.accent, 0x12), centre,
                                               teinte(p.accent, 0x00),
                                               centre.translated(130.0f, 0.0f), true));
        g.fillEllipse(juce::Rectangle<float>(260.0f, 260.0f).withCentre(centre));
    }

    g.setColour(teinte(p.bord));
    g.drawRoundedRectangle(R.getX() + 0.5f, R.getY() + 0.5f, std::max(R.getWidth() - 1.0f, 0.0f),
                           std::max(R.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);

    const float gauche = R.getX() + 10.0f, droite = R.getRight() - 10.0f;
    if (droite > gauche)
    {
        g.setColour(teinte(p.reflet));
        g.fillRect(gauche, std::floor(R.getY()) + 1.0f, droite - gauche, 1.0f);
    }

    const float gx = std::floor(R.getX() + 276.0f);
    const float haut = R.getY() + 20.0f, bas = R.getBottom() - 20.0f;
    if (bas > haut)
    {
        g.setColour(teinte(p.rainureVerticale));
        g.fillRect(gx, haut, 1.0f, bas - haut);
        g.setColour(teinte(p.rainureClaire));
        g.fillRect(gx + 1.0f, haut, 1.0f, bas - haut);
    }

    const float gy = std::floor(R.getY() + 100.0f);
    const float debut = R.getX() + 300.0f, fin = R.getRight() - 24.0f;
    if (fin > debut)
    {
        g.setColour(teinte(p.rainureHorizontale));
        g.fillRect(debut, gy, fin - debut, 1.0f);
        g.setColour(teinte(p.rainureClaire));
        g.fillRect(debut, gy + 1.0f, fin - debut, 1.0f);
    }
}

std::vector<ligneinfo::Morceau> VelmoraEditor::morceauxLigneInfo() const
{
    ligneinfo::Etat e;
    e.texteEtat = texteEtat;
    e.echec = processeur.autoReglage.lireEtat() == tolvren::autoreglage::Auto::Echec;
    e.facteur = processeur.moteur.facteur;
    e.latenceMs = formats::latenceMs(processeur.moteur.latence, processeur.getSampleRate());
    e.relie = relieAKestrova(processeur);
    return ligneinfo::mettreEnPage(ligneInfo, paletteTete(), e);
}
