#include "auto/controleur/AutoReglage.h"
#include "editor/Formats.h"
#include "editor/Textes.h"

#include <gtest/gtest.h>

namespace
{

struct Cas
{
    juce::String obtenu;
    const char* attendu;
};

void verifier(std::initializer_list<Cas> cas)
{
    for (const auto& c : cas)
        EXPECT_EQ(c.obtenu, fr(c.attendu));
}

TEST(EditeurTextes, VirguleEtSigne)
{
    verifier({
        {virgule(9.94, 1), "9,9"},
        {virgule(0.25, 1), "0,3"},
        {virgule(9.96, 1), "10,0"},
        {virgule(-2.45, 1), "-2,5"}, // magnitude rounded half away from zero, ASCII hyphen
        {virgule(2.5, 0), "2"},      // halves to even
        {virgule(3.5, 0), "4"},
        {virgule(-3.5, 0), "-4"},
        {virgule(1234.56, 1), "1234,6"},
        {virgule(-0.04, 1), "0,0"}, // no "-0,0"
        {signe(0.0, 1), "0,0"},
        {signe(0.04, 1), "0,0"},
        {signe(-0.04, 1), "0,0"}, // rounds to zero: no sign
        {signe(-3.25, 1), "−3,3"},
        {signe(6.0, 0), "+6"},
        {signe(-100.0, 0), "−100"},
        {signe(2.5, 0), "+3"}, // halves away from zero before the magnitude is written
    });
    // The minus of signe is U+2212, never the hyphen.
    EXPECT_EQ(signe(-1.0, 0)[0], (juce::juce_wchar)0x2212);
}

TEST(EditeurTextes, ValeursDesBoutons)
{
    verifier({
        {formats::drive(5.3), "5,3 %"},
        {formats::drive(9.9), "9,9 %"},
        {formats::drive(9.95), "10 %"},
        {formats::drive(10.0), "10 %"},
        {formats::drive(42.0), "42 %"},
        {formats::drive(100.0), "100 %"},
        {formats::ton(0.0), "0"},
        {formats::ton(37.0), "+37"},
        {formats::ton(-100.0), "−100"},
        {formats::caractere(0.0), "style"},
        {formats::caractere(0.4), "style"},
        {formats::caractere(-1.0), "Odd 1"},
        {formats::caractere(-3.0), "Odd 3"},
        {formats::caractere(1.0), "Even 1"},
        {formats::caractere(100.0), "Even 100"},
        {formats::coupeBas(10.0), "Off"},
        {formats::coupeBas(10.5), "Off"},
        {formats::coupeBas(11.0), "11 Hz"},
        {formats::coupeBas(120.0), "120 Hz"},
        {formats::coupeBas(1000.0), "1,0 kHz"},
        {formats::mix(100.0), "100 %"},
        {formats::mix(0.0), "0 %"},
        {formats::sortie(-2.3), "−2,3 dB"},
        {formats::sortie(0.0), "0,0 dB"},
        {formats::sortie(18.0), "+18,0 dB"},
    });
}

TEST(EditeurTextes, LegendesDeLEcran)
{
    const double courbe = 48000.0 * 16; // host rate times the oversampling factor
    verifier({
        {formats::titreCourbe(0, 25.0, 0.0, courbe), "LA COURBE · WARM"},
        {formats::titreCourbe(3, 100.0, -100.0, courbe), "LA COURBE · CRUNCH"},
        {formats::titreCourbe(5, 0.0, 0.0, courbe), "LA COURBE · BIT · 24,0 BITS"},
        {formats::titreCourbe(5, 100.0, 0.0, courbe), "LA COURBE · BIT · 3,0 BITS · 2,0 KHZ"},
        {formats::thd(9.96), "THD 10,0 %"},
        {formats::thd(10.4), "THD 10 %"},
        {formats::thd(0.04), "THD 0,0 %"},
        {formats::ajoute(-70.0), "ajouté : < 0,1 %"},
        {formats::ajoute(-20.0), "ajouté : 10 %"},
        {formats::ajoute(-30.0), "ajouté : 3,2 %"},
        {formats::ajoute(-120.0), "ajouté : < 0,1 %"},
        {formats::niveauTest(0.0f, 0.5f), "à −6 dBFS"},
        {formats::niveauTest(0.003f, 0.003f), "à −6 dBFS"},
        {formats::niveauTest(1.0f, 1.0f), "à 0 dBFS"},
        {formats::niveauTest(0.25f, 0.25f), "à −12 dBFS"},
        {formats::gainAuto(true, -3.46), "AUTO −3,5 dB"},
        {formats::gainAuto(true, 0.0), "AUTO 0,0 dB"},
        {formats::gainAuto(false, -3.46), "AUTO GAIN OFF"},
    });
}

TEST(EditeurTextes, TitreDuBitSelonLaFrequenceDeLaCourbe)
{
    // Below 1 kHz the hold frequency is written in whole hertz.
    const auto t = formats::titreCourbe(5, 100.0, 100.0, 48000.0 * 16);
    EXPECT_TRUE(t.startsWith(fr("LA COURBE · BIT · "))) << t;
    const auto f = saturateur::forme(5, 100.0, 100.0, 768000.0);
    const double maintien = f.rapport * 768000.0;
    if (maintien < 1000.0)
    {
        EXPECT_TRUE(t.endsWith(" HZ")) << t;
    }
    else if (maintien < 0.999 * 768000.0)
    {
        EXPECT_TRUE(t.endsWith(" KHZ")) << t;
    }
}

TEST(EditeurTextes, LigneDInformation)
{
    verifier({
        {formats::surechantillonnage(16, 2.1666, false),
         "Sans aliasing (sous −90 dB) : la courbe tourne 16 fois plus vite que le projet · "
         "latence 2,2 ms (compensée par le logiciel)"},
        {formats::surechantillonnage(8, 1.0625, true),
         "Sans aliasing (sous −90 dB) : la courbe tourne 8 fois plus vite que le projet · "
         "latence 1,1 ms (compensée par le logiciel) · relié à Kestrova"},
        {formats::latence(2.1666, false), "latence 2,2 ms"},
        {formats::latence(2.1666, true), "latence 2,2 ms · relié à Kestrova"},
    });
    EXPECT_DOUBLE_EQ(formats::latenceMs(104, 48000.0), 104000.0 / 48000.0);
    EXPECT_DOUBLE_EQ(formats::latenceMs(104, 0.0), 2.2); // before the host gave a rate
}

TEST(EditeurTextes, LibelleDuBoutonAuto)
{
    using Etat = tolvren::autoreglage::Auto::Etat;
    verifier({
        {formats::libelleAuto(Etat::Inactif, 0.0f), "AUTO"},
        {formats::libelleAuto(Etat::Echec, 0.7f), "AUTO"},
        {formats::libelleAuto(Etat::Ecoute, 0.0f), "LANCE LA LECTURE…"},
        {formats::libelleAuto(Etat::Ecoute, 0.01f), "ÉCOUTE… 6 s"},
        {formats::libelleAuto(Etat::Ecoute, 0.5f), "ÉCOUTE… 3 s"},
        {formats::libelleAuto(Etat::Ecoute, 0.9f), "ÉCOUTE… 1 s"},
        {formats::libelleAuto(Etat::Ecoute, 1.0f), "CALCUL…"}, // capture full, timer not yet run
        {formats::libelleAuto(Etat::Calcul, 1.0f), "CALCUL…"},
        {formats::libelleAuto(Etat::Applique, 1.0f), "ANNULER L'AUTO"},
    });
}

} // namespace
