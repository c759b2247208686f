#include "CommandeTexte.h"
#include "Disposition.h"
#include "Largeur.h"
#include "LecteurLignes.h"
#include "Protocole.h"

#include "network/JsonStrict.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>
#include <unistd.h>

// The console's own readings, without a socket: what it takes from a plug-in's payload, the
// widths of its table, the commands it reads.

namespace
{

using namespace velmora::console;
using Sorte = MessageRecu::Sorte;

MessageRecu lire(const std::string& texte)
{
    const auto espace = std::make_unique<EspaceLecture>();
    return lireMessage(texte.data(), texte.size(), *espace);
}

TEST(ConsoleLecture, MessagesDesPlugins)
{
    const struct
    {
        const char* nom;
        std::string texte;
        Sorte sorte;
    } cas[] = {
        {"bonjour", R"({"type": "bonjour", "id": "ab12", "piste": "Bass", "parametres": []})",
         Sorte::Bonjour},
        {"bonjour without an id", R"({"type": "bonjour", "piste": "Bass"})", Sorte::Autre},
        {"bonjour with a numeric id", R"({"type": "bonjour", "id": 7})", Sorte::Autre},
        {"list that is not an array", R"({"type": "parametres", "parametres": {}})", Sorte::Autre},
        {"track name that is not a string", R"({"type": "piste", "piste": 3})", Sorte::Autre},
        {"regler", R"({"type": "regler", "parametre": "drive", "brut": 3})", Sorte::Autre},
        {"levels", R"({"type": "mesures", "entree": -6})", Sorte::Mesures},
        {"trailing text", R"({"type": "piste", "piste": "a"} x)", Sorte::Invalide},
        {"single quotes", R"({'type': 'piste', 'piste': 'a'})", Sorte::Invalide},
        {"a number", "1", Sorte::Autre},
    };
    for (const auto& c : cas)
        EXPECT_EQ(lire(c.texte).sorte, c.sorte) << c.nom;

    const auto m = lire(R"({"type": "mesures", "entree": -6.5, "sortie": "x", "gainAuto": 1e999})");
    EXPECT_EQ(m.entree, -6.5);
    EXPECT_TRUE(std::isnan(m.sortie));
    EXPECT_TRUE(std::isnan(m.saturation));
    EXPECT_TRUE(std::isinf(m.gainAuto));
}

TEST(ConsoleLecture, ListeDeParametresBornee)
{
    // Entries that are not objects or have no id are passed over; escapes are decoded; texts
    // longer than the bound are cut before a character, never inside it.
    const std::string longue = std::string(TEXTE_MAX - 1, 'a') + "\xC3\xA9" + "zz";
    std::string liste = R"([7, {"nom": "sans id"}, {"id": "dr\u0069ve", "nom": ")" + longue +
                        R"(", "valeur": 0.5, "brut": 50, "texte": "a,]\"}", "pas": 2}, [1, [2]])";
    for (std::size_t k = 0; k < 2 * PARAMETRES_MAX; ++k)
        liste += R"(, {"id": "p)" + std::to_string(k) + R"("})";
    const auto m = lire(R"({"type": "parametres", "parametres": )" + liste + "]}");
    ASSERT_EQ(m.sorte, Sorte::Parametres);
    ASSERT_FALSE(m.parametres.empty());
    const auto& p = m.parametres.front();
    EXPECT_EQ(p.id, "drive");
    EXPECT_EQ(p.nom, std::string(TEXTE_MAX - 1, 'a'));
    EXPECT_EQ(p.texte, "a,]\"}");
    EXPECT_EQ(p.valeur, 0.5);
    EXPECT_EQ(p.brut, 50.0);
    // The first PARAMETRES_MAX entries are looked at: three of them are not parameters.
    EXPECT_EQ(m.parametres.size(), PARAMETRES_MAX - 3);
    EXPECT_EQ(m.parametres.back().id, std::string("p").append(std::to_string(PARAMETRES_MAX - 5)));
}

TEST(ConsoleLecture, ElementsDUnTableau)
{
    using tolvren::reseau::Genre;
    const std::string t = R"([ 1, "a,]\"[" ,{"b": [2, "}"]}, [], true,null,-2.5e3 ])";
    ASSERT_TRUE(tolvren::reseau::lireJson(t.data(), t.size()));
    std::array<tolvren::reseau::Jeton, 4> e{};
    EXPECT_EQ(tolvren::reseau::elementsDuTableau(t, e.data(), e.size()), 7u);
    EXPECT_EQ(e[0].texte, "1");
    EXPECT_EQ(e[1].texte, R"("a,]\"[")");
    EXPECT_EQ(e[1].genre, Genre::Chaine);
    EXPECT_EQ(e[2].texte, R"({"b": [2, "}"]})");
    EXPECT_EQ(e[2].genre, Genre::Objet);
    EXPECT_EQ(e[3].texte, "[]");
    EXPECT_EQ(tolvren::reseau::elementsDuTableau("[]", e.data(), e.size()), 0u);
    EXPECT_EQ(tolvren::reseau::elementsDuTableau("{}", e.data(), e.size()), 0u);
}

TEST(ConsoleLecture, Largeurs)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    EXPECT_EQ(largeur("\xE2\x88\x92"
                      "2,3 dB"),
              7);
    EXPECT_EQ(largeur("\xE6\x97\xA5\xE6\x9C\xAC"), 4); // two wide characters
    EXPECT_EQ(largeur("a\xff"), 2);                    // a byte that is not UTF-8: one
    EXPECT_EQ(ajuster("Lead Vocal", 6), "Lead \xE2\x80\xA6");
    EXPECT_EQ(ajuster("Lead", 6), "Lead");
    EXPECT_EQ(caler("5,3 %", 8, true), "   5,3 %");
    EXPECT_EQ(caler("\xE6\x97\xA5\xE6\x9C\xAC"
                    "x",
                    4, false),
              "\xE6\x97\xA5\xE2\x80\xA6 ");

    // A narrow terminal keeps the track and every setting, and fits.
    for (const int l : {80, 120, 200})
    {
        const auto d = disposer(l, 2);
        EXPECT_LE(d.x.back() + d.largeurs.back(), l) << l;
        std::size_t reglages = 0;
        for (const auto k : d.colonnes)
            reglages += COLONNES[k].reglage != nullptr ? 1u : 0u;
        EXPECT_EQ(reglages, 8u) << l;
        EXPECT_EQ(d.colonnes.front(), 0u) << l;
    }
}

TEST(ConsoleLecture, CommandesEtLignes)
{
    const struct
    {
        const char* ligne;
        const char* erreur; // start of it, empty when accepted
        double valeur;
    } cas[] = {
        {R"({"command": "set", "id": "*", "parameter": "drive", "value": 40})", "", 40.0},
        {R"({"command":"set","id":"ab","parameter":"sortie","value":-1.5e1})", "", -15.0},
        {R"({"command": "get", "id": "*", "parameter": "drive", "value": 4})", "unknown command",
         0},
        {R"({"command": "set", "parameter": "drive", "value": 4})", "\"id\"", 0},
        {R"({"command": "set", "id": "*", "value": 4})", "\"parameter\"", 0},
        {R"({"command": "set", "id": "*", "parameter": "drive", "value": "4"})", "\"value\"", 0},
        {R"({"command": "set", "id": "*", "parameter": "drive", "value": 4}})", "not a JSON", 0},
        {"[1]", "not a JSON", 0},
    };
    for (const auto& c : cas)
    {
        const auto r = lireCommandeTexte(c.ligne);
        EXPECT_EQ(r.erreur.rfind(c.erreur, 0), 0u) << c.ligne << " -> " << r.erreur;
        if (*c.erreur == '\0')
        {
            EXPECT_EQ(r.valeur, c.valeur) << c.ligne;
        }
    }

    // A line past the bound is refused whole, once; the next one is read as usual.
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);
    LecteurLignes lignes;
    const std::string longue(LIGNE_MAX + 10, 'x');
    std::string ligne;
    bool tropLongue = false;
    for (std::size_t fait = 0; fait < longue.size();)
    {
        const auto n = ::write(tube[1], longue.data() + fait,
                               std::min<std::size_t>(4096, longue.size() - fait));
        ASSERT_GT(n, 0);
        fait += static_cast<std::size_t>(n);
        EXPECT_TRUE(lignes.lire(tube[0]));
    }
    EXPECT_FALSE(lignes.suivante(ligne, tropLongue));
    ASSERT_EQ(::write(tube[1], "yy\nok\n", 6), 6);
    ::close(tube[1]);
    EXPECT_TRUE(lignes.lire(tube[0]));
    ASSERT_TRUE(lignes.suivante(ligne, tropLongue));
    EXPECT_TRUE(tropLongue);
    ASSERT_TRUE(lignes.suivante(ligne, tropLongue));
    EXPECT_FALSE(tropLongue);
    EXPECT_EQ(ligne, "ok");
    EXPECT_FALSE(lignes.suivante(ligne, tropLongue));
    EXPECT_FALSE(lignes.lire(tube[0]));
    ::close(tube[0]);
}

} // namespace
