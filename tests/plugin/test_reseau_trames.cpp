#include "PairKestrova.h"
#include "network/LecteurTrames.h"

#include <gtest/gtest.h>

#include <random>

// The frame reader against the stand-in's own framing: same frames whatever pieces the stream
// arrives in, nothing allocated for a length above the bound, a broken stream stays broken.

namespace
{

using tolvren::reseau::CHARGE_MAX;
using tolvren::reseau::LecteurTrames;
using Etat = LecteurTrames::Etat;

struct Lecture
{
    std::vector<std::string> trames;
    bool rompu = false;
};

// Feeds the stream in pieces whose sizes come from the generator (all of it at once when
// alea is null).
Lecture lire(const std::string& flux, std::mt19937* alea)
{
    LecteurTrames l;
    Lecture r;
    std::size_t position = 0;
    while (position < flux.size() && !r.rompu)
    {
        std::size_t morceau = flux.size() - position;
        if (alea != nullptr)
            morceau = std::min<std::size_t>(morceau, 1 + (*alea)() % 13);
        std::size_t fait = 0;
        while (fait < morceau)
        {
            std::size_t pris = 0;
            const auto e = l.ajouter(flux.data() + position + fait, morceau - fait, pris);
            fait += pris;
            if (e == Etat::Trame)
                r.trames.push_back(std::move(l.charge));
            if (e == Etat::Rompu)
            {
                r.rompu = true;
                break;
            }
            if (e == Etat::Attente)
                break;
        }
        position += morceau;
    }
    return r;
}

TEST(LecteurTrames, DecoupageIndifferentEtBornes)
{
    const std::string grande(CHARGE_MAX, 'x');
    struct Cas
    {
        const char* nom;
        std::string flux;
        std::vector<std::string> attendues;
        bool rompu;
    };
    const Cas cas[] = {
        {"two frames and an empty one",
         essai::trame(R"({"type": "bienvenue"})") + essai::trame("") + essai::trame("{}"),
         {R"({"type": "bienvenue"})", "{}"},
         false},
        {"the largest payload accepted", essai::trame(grande), {grande}, false},
        {"one byte over the bound",
         essai::trame(essai::MAGIE_KESTROVA, CHARGE_MAX + 1, "ab"),
         {},
         true},
        {"a 2 GB header, then bytes",
         essai::trame("{}") + essai::trame(essai::MAGIE_KESTROVA, 0x7FFFFFFFu, "zzzz"),
         {"{}"},
         true},
        {"another magic number", essai::trame(0xDEADBEEFu, 2, "{}") + essai::trame("{}"), {}, true},
        {"cut short",
         essai::trame("{}") + essai::trame(R"({"type": "regler"})").substr(0, 12),
         {"{}"},
         false},
    };
    std::mt19937 alea(1234);
    for (const auto& c : cas)
        for (auto* generateur : {static_cast<std::mt19937*>(nullptr), &alea})
        {
            const auto r = lire(c.flux, generateur);
            EXPECT_EQ(r.trames, c.attendues) << c.nom;
            EXPECT_EQ(r.rompu, c.rompu) << c.nom;
        }
}

TEST(LecteurTrames, RienNEstReservePourUneLongueurRefusee)
{
    LecteurTrames l;
    const auto flux = essai::trame(essai::MAGIE_KESTROVA, 0xFFFFFFFFu, "");
    std::size_t pris = 0;
    EXPECT_EQ(l.ajouter(flux.data(), flux.size(), pris), Etat::Rompu);
    EXPECT_EQ(l.charge.capacity(), std::string().capacity());
    EXPECT_EQ(l.ajouter("{}", 2, pris), Etat::Rompu);
}

} // namespace
