#pragma once

#include "editor/Fond.h"
#include "editor/LigneInfo.h"
#include "editor/Palette.h"
#include "editor/Suivi.h"
#include "processor/VelmoraProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in window: a fixed 1020 x 640 component holding the display, six knobs, the style
// selector, the Auto Gain switch and the Auto button, with the header and the information
// line. Everything runs on the message thread; the processor is read through its atomics, the
// parameter tree and the Auto controller's own calls, never through a lock the audio thread
// takes.
class VelmoraEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    class Bouton;
    class Interrupteur;
    class Selecteur;
    class BoutonAuto;
    class Ecran;

    static constexpr int LARGEUR = 1020;
    static constexpr int HAUTEUR = 640;

    explicit VelmoraEditor(VelmoraProcessor& p);
    ~VelmoraEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    // The 33 ms tick: dark-mode poll, link state, display, Auto button, status text.
    void timerCallback() override;

    // The information line as it is drawn now.
    std::vector<ligneinfo::Morceau> morceauxLigneInfo() const;

    // Selects the palette, refreshes the tooltip colours and repaints everything.
    void changerPalette(bool sombre);

    VelmoraProcessor& processeur;
    std::unique_ptr<Ecran> ecran;
    std::unique_ptr<Bouton> drive, ton, caractere, coupeBas, mix, sortie;
    std::unique_ptr<Selecteur> selecteur;
    std::unique_ptr<Interrupteur> interrupteur;
    std::unique_ptr<BoutonAuto> boutonAuto;
    juce::String texteEtat;
    juce::LookAndFeel_V4 lafBulle;
    juce::TooltipWindow bulle;
    bool relieVu = false;
    juce::Rectangle<int> zoneTete, zoneEcran, zoneReglages, ligneInfo;
    tolvren::theme::Suivi suivi;
    int tours = 0;
    std::unique_ptr<tolvren::decor::Fond> decor;

private:
    void peindrePanneau(juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VelmoraEditor)
};

// The palette the header, the logo and the information line are drawn with: they sit on the
// dark background picture, so the light palette reads the dark one there.
const Palette& paletteTete();

// Whether the processor is linked to Kestrova.
bool relieAKestrova(const VelmoraProcessor& p);
