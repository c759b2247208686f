#include "Relie.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using essai::Relie;

// A square wave of this peak in both channels: the peak is hit exactly.
void jouer(VelmoraProcessor& p, float crete, bool contourne = false, int taille = 256)
{
    juce::AudioBuffer<float> bloc(2, taille);
    for (int k = 0; k < taille; ++k)
        for (int c = 0; c < 2; ++c)
            bloc.setSample(c, k, (k / 24) % 2 == 0 ? crete : -crete);
    juce::MidiBuffer midi;
    if (contourne)
        p.processBlockBypassed(bloc, midi);
    else
        p.processBlock(bloc, midi);
}

struct Prepare : Relie
{
    Prepare() { p.prepareToPlay(48000.0, 256); }
};

double plusHaute(const std::vector<essai::Trame>& mesures, const char* nom)
{
    double m = -1e9;
    for (const auto& t : mesures)
        m = std::max(m, static_cast<double>(t.json[nom]));
    return m;
}

TEST(FilMesures, NiveauxDEntree)
{
    const struct
    {
        float crete;
        double entree;
    } cas[] = {{1.0f, 0.0}, {0.5f, -6.0206}, {0.01f, -40.0}};
    for (const auto& c : cas)
    {
        Prepare r;
        ASSERT_TRUE(r.lien != nullptr);
        for (int i = 0; i < 3; ++i)
            jouer(r.p, c.crete);
        ASSERT_TRUE(essai::attendreQue([&] { return !r.lien->trames("mesures").empty(); }, 2000));
        essai::laisserTourner(400);
        const auto mesures = r.lien->trames("mesures");
        EXPECT_NEAR(plusHaute(mesures, "entree"), c.entree, 1e-3) << c.crete;

        const auto& t = mesures.front();
        juce::StringArray noms;
        for (const auto& prop : t.json.getDynamicObject()->getProperties())
            noms.add(prop.name.toString());
        EXPECT_EQ(noms.joinIntoString(","), "type,entree,sortie,saturation,gainAuto");
        for (const char* nom : {"sortie", "saturation", "gainAuto"})
            EXPECT_TRUE(std::isfinite(static_cast<double>(t.json[nom]))) << nom;
        EXPECT_GT(static_cast<double>(t.json["saturation"]), -150.0);
    }
}

// Blocks keep coming, but none above 0.001 after the loud part: messages go on for about a
// second, the last ones carrying the quiet level, then stop.
TEST(FilMesures, SArreteUneSecondeApresLeSon)
{
    Prepare r;
    ASSERT_TRUE(r.lien != nullptr);
    const auto maintenant = [] { return juce::Time::getMillisecondCounterHiRes(); };

    for (const double fin = maintenant() + 400; maintenant() < fin; essai::laisserTourner(30))
        jouer(r.p, 0.5f);
    const double dernierSon = maintenant();
    for (const double fin = maintenant() + 1900; maintenant() < fin; essai::laisserTourner(30))
        jouer(r.p, 0.0005f);

    std::vector<essai::Trame> apres, tardives;
    for (const auto& t : r.lien->trames("mesures"))
    {
        if (t.recueMs > dernierSon + 100)
            apres.push_back(t);
        if (t.recueMs > dernierSon + 1000 + 250)
            tardives.push_back(t);
    }
    EXPECT_TRUE(tardives.empty()) << tardives.size() << " late messages";
    ASSERT_GE(apres.size(), 2u);
    EXPECT_NEAR(static_cast<double>(apres.back().json["entree"]), 20.0 * std::log10(0.0005), 1e-3);
}

TEST(FilMesures, RienSansSonNiEnContournement)
{
    Prepare r;
    ASSERT_TRUE(r.lien != nullptr);
    essai::laisserTourner(700);
    for (const double fin = juce::Time::getMillisecondCounterHiRes() + 1200;
         juce::Time::getMillisecondCounterHiRes() < fin; essai::laisserTourner(30))
        jouer(r.p, 0.9f, true);
    EXPECT_TRUE(r.lien->trames("mesures").empty());
    // The display side keeps moving meanwhile.
    EXPECT_GT(r.p.creteEntreeEcran.load(), 0.8f);
}

// Meter values placed by hand: no added energy gives -150, the auto-gain value is the current
// one. The four values are taken in one go each period; should a period boundary fall in the
// middle of placing them, the attempt is simply repeated.
TEST(FilMesures, SaturationSansEnergieAjoutee)
{
    Relie r;
    ASSERT_TRUE(r.lien != nullptr);
    bool vu = false;
    for (int essai = 0; essai < 5 && !vu; ++essai)
    {
        const auto avant = r.lien->trames("mesures").size();
        r.p.gainAuto.store(-3.5f);
        r.p.sommeAjout.store(0.0);
        r.p.creteSortie.store(0.25f);
        r.p.creteEntree.store(0.5f);
        r.p.dernierSonMs.store(juce::Time::getMillisecondCounterHiRes());
        r.p.sommeSec.store(1.0);
        ASSERT_TRUE(
            essai::attendreQue([&] { return r.lien->trames("mesures").size() > avant; }, 2000));
        const auto t = r.lien->trames("mesures").back();
        if (std::abs(static_cast<double>(t.json["entree"]) + 6.0206) > 1e-3)
            continue;
        vu = true;
        EXPECT_EQ(static_cast<double>(t.json["saturation"]), -150.0);
        EXPECT_NEAR(static_cast<double>(t.json["sortie"]), -12.0412, 1e-3);
        EXPECT_EQ(static_cast<double>(t.json["gainAuto"]), -3.5);
    }
    EXPECT_TRUE(vu);
}

} // namespace
