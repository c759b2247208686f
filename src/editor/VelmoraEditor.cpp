#include "editor/VelmoraEditor.h"

#include "editor/Bouton.h"
#include "editor/BoutonAuto.h"
#include "editor/Ecran.h"
#include "editor/Formats.h"
#include "editor/Interrupteur.h"
#include "editor/Ressources.h"
#include "editor/Selecteur.h"
#include "editor/Textes.h"

namespace
{

const char* const AIDE_ECRAN =
    "À gauche, la COURBE du style : ce qui entre (de gauche à droite) et ce qui sort (de bas en "
    "haut) ; la partie que ton son parcourt en ce moment est allumée. Puis les HARMONIQUES "
    "qu'elle ajoute à ce niveau (paires en vert : rondes, chaudes ; impaires en ambre : plus "
    "dures). Le SPECTRE : l'entrée en gris, la sortie en vert — ce qui a été ajouté est rempli. "
    "À droite, le volume qui entre et qui sort, et ce que l'Auto Gain corrige.";
const char* const AIDE_DRIVE =
    "Drive : combien le son est poussé dans la courbe. À 0 %, presque rien (transparent) ; à "
    "100 %, le maximum du style. Avec Auto Gain, le volume ne monte pas : tu entends la couleur, "
    "pas un son plus fort.";
const char* const AIDE_TON =
    "Tone : la couleur de la sortie, une pente autour de 1 kHz. DARK adoucit l'aigu (et monte un "
    "peu le grave), BRIGHT fait l'inverse — jusqu'à 6 dB à chaque bout.";
const char* const AIDE_CARACTERE =
    "Character : l'équilibre des harmoniques. Vers ODD, des impaires (plus dur, plus présent, le "
    "son se « carre ») ; vers EVEN, des paires (plus chaud, plus rond). Au milieu : celui du "
    "style. En Bit : à gauche, que les bits ; à droite, que la fréquence.";
const char* const AIDE_COUPE_BAS =
    "Low Cut : le grave sous cette fréquence n'est PAS saturé — il contourne la saturation et se "
    "rajoute après, intact. Pour garder un sub propre, ou ne saturer que le haut d'une voix. "
    "Off : tout est saturé.";
const char* const AIDE_MIX =
    "Mix : le mélange avec le son d'origine (saturation parallèle). DRY = sans saturation, WET = "
    "tout saturé. À 0 %, le son ressort identique.";
const char* const AIDE_SORTIE = "Output : le volume de sortie.";
const char* const AIDE_STYLE =
    "Style : la courbe et sa couleur. WARM : doux, presque que la 2e harmonique (chaleur). TUBE : "
    "une lampe, 2e et 3e, qui « fleurit » quand ça pousse. TAPE : une bande, douce et compressée, "
    "l'aigu arrondi, la bosse dans le grave. CRUNCH : un transistor, net puis ça mord. FUZZ : "
    "écrêtage fort. BIT : lo-fi, moins de bits et une fréquence plus basse.";
const char* const AIDE_AUTO_GAIN =
    "Auto Gain : la sortie garde le même volume que l'entrée (mesuré comme les LUFS), quel que "
    "soit le Drive — pour juger la couleur, pas le volume (plus fort paraît toujours « mieux »). "
    "Éteint : un son fort, écrêté, sort moins fort.";
const char* const AIDE_AUTO =
    "Auto : lance la lecture et clique. Il écoute ta piste 6 secondes, puis règle les boutons "
    "d'après le son. Clique encore pour revenir aux réglages d'avant.";

} // namespace

const Palette& paletteTete()
{
    return paletteActuelle == &CLAIR ? SOMBRE : *paletteActuelle;
}

bool relieAKestrova(const VelmoraProcessor& p)
{
    return p.reseau.connecte.load();
}

VelmoraEditor::VelmoraEditor(VelmoraProcessor& p)
    : juce::AudioProcessorEditor(p), processeur(p), bulle(this, 500),
      suivi([this](bool sombre) { changerPalette(sombre); })
{
    decor =
        std::make_unique<tolvren::decor::Fond>(decorclair::donnees(), decorclair::tailleDonnees());
    paletteActuelle = &CLAIR;

    ecran = std::make_unique<Ecran>(p);
    ecran->setTooltip(fr(AIDE_ECRAN));
    addAndMakeVisible(*ecran);

    auto& etat = p.parametres;
    using B = Bouton;
    drive = std::make_unique<B>(etat, "drive", "DRIVE", true, B::Accent, formats::drive, "0", "100",
                                "plus haut : plus de saturation");
    ton = std::make_unique<B>(etat, "ton", "TONE", false, B::Accent, formats::ton, "DARK", "BRIGHT",
                              nullptr);
    caractere = std::make_unique<B>(etat, "caractere", "CHARACTER", false, B::Accent,
                                    formats::caractere, "ODD", "EVEN", nullptr);
    coupeBas = std::make_unique<B>(etat, "coupeBas", "LOW CUT", false, B::Accent, formats::coupeBas,
                                   "OFF", "1k", nullptr);
    mix = std::make_unique<B>(etat, "mix", "MIX", false, B::Accent, formats::mix, "DRY", "WET",
                              nullptr);
    sortie = std::make_unique<B>(etat, "sortie", "OUTPUT", false, B::Neutre, formats::sortie, "−18",
                                 "+18", nullptr);
    const std::pair<Bouton*, const char*> boutons[] = {
        {drive.get(), AIDE_DRIVE},        {ton.get(), AIDE_TON}, {caractere.get(), AIDE_CARACTERE},
        {coupeBas.get(), AIDE_COUPE_BAS}, {mix.get(), AIDE_MIX}, {sortie.get(), AIDE_SORTIE}};
    for (auto [b, aide] : boutons)
    {
        b->setTooltip(fr(aide));
        addAndMakeVisible(*b);
    }

    selecteur = std::make_unique<Selecteur>(*etat.getParameter("style"));
    selecteur->setTooltip(fr(AIDE_STYLE));
    selecteur->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(*selecteur);
    interrupteur = std::make_unique<Interrupteur>(*etat.getParameter("autoGain"));
    interrupteur->setTooltip(fr(AIDE_AUTO_GAIN));
    interrupteur->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(*interrupteur);

    boutonAuto = std::make_unique<BoutonAuto>(p);
    boutonAuto->setTooltip(fr(AIDE_AUTO));
    boutonAuto->setMouseCursor(juce::MouseCursor::PointingHandCursor);
    boutonAuto->majEtat();
    boutonAuto->auClic = [this] { repaint(ligneInfo); };
    addAndMakeVisible(*boutonAuto);

    setSize(LARGEUR, HAUTEUR);

    bulle.setLookAndFeel(&lafBulle);
    changerPalette(suivi.sombre);
    startTimer(33);
}

VelmoraEditor::~VelmoraEditor()
{
    stopTimer();
    bulle.setLookAndFeel(nullptr);
    decor.reset();
}

void VelmoraEditor::changerPalette(bool)
{
    // Whatever the system's appearance, the window keeps its light palette.
    paletteActuelle = &CLAIR;
    const auto& p = *paletteActuelle;
    lafBulle.setColour(juce::TooltipWindow::backgroundColourId, teinte(p.bulle));
    lafBulle.setColour(juce::TooltipWindow::textColourId, teinte(p.texte));
    lafBulle.setColour(juce::TooltipWindow::outlineColourId, teinte(p.survol));
    bulle.sendLookAndFeelChange();
    repaint();
}

void VelmoraEditor::resized()
{
    // The window's height is fixed: only its width enters the layout.
    const int W = getWidth();
    zoneTete = {16, 12, W - 32, 36};
    zoneEcran = {16, 56, W - 32, 240};
    zoneReglages = {16, 306, W - 32, 252};
    ligneInfo = {22, 564, W - 44, 18};

    boutonAuto->setBounds(zoneTete.getRight() - 196,
                          zoneTete.getY() + zoneTete.getHeight() / 2 - 16, 196, 32);
    ecran->setBounds(zoneEcran);
    const auto R = zoneReglages;
    drive->setBounds(R.getX() + 24, R.getY() + 10, 226, 236);
    selecteur->setBounds(R.getX() + 300, R.getY() + 12, R.getWidth() - 320, 72);
    Bouton* petits[] = {ton.get(), caractere.get(), coupeBas.get(), mix.get(), sortie.get()};
    for (int i = 0; i < 5; ++i)
        petits[i]->setBounds(R.getX() + 300 + 108 * i, R.getY() + 112, 108, 128);
    interrupteur->setBounds(R.getX() + 846, R.getY() + 120, R.getWidth() - 866, 96);

    auto panneau = [](juce::Rectangle<int> r, float rayon)
    {
        return tolvren::decor::Fond::Panneau{(float)r.getX(), (float)r.getY(), (float)r.getWidth(),
                                             (float)r.getHeight(), rayon};
    };
    decor->placerPanneaux({panneau(zoneEcran, 10.0f), panneau(zoneReglages, 10.0f),
                           panneau(boutonAuto->getBounds(), 7.0f)});
}

void VelmoraEditor::timerCallback()
{
    if (tours++ >= 29)
    {
        tours = 0;
        const bool sombre = juce::Desktop::getInstance().isDarkModeActive();
        if (sombre != suivi.sombre)
        {
            suivi.sombre = sombre;
            if (suivi.rappel)
                suivi.rappel(sombre);
        }
    }

    if (relieAKestrova(processeur) != relieVu)
    {
        relieVu = !relieVu;
        repaint(ligneInfo);
    }

    ecran->actualiser();
    boutonAuto->majEtat();

    const auto message = processeur.autoReglage.lireMessage();
    if (message != texteEtat)
    {
        texteEtat = message;
        repaint(ligneInfo);
    }
}
