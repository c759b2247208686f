// The LV2 bundle as hosts read it (lilv, the library jalv, Ardour and Carla use): every value a
// host offers or shows must be one the plug-in takes the way the host means it.
#include "BundleLv2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace
{

const std::string LV2 = "http://lv2plug.in/ns/lv2core#";
const char* const UNITE = "http://lv2plug.in/ns/extensions/units#unit";
const std::string UNITES = "http://lv2plug.in/ns/extensions/units#";
const std::string ATOMES = "http://lv2plug.in/ns/ext/atom#";

struct Attendu
{
    const char* id;
    double minimum, maximum;
    std::vector<essai::PointEchelle> points; // what a host lists, and what it then sends
    const char* type;                        // of the value a host sends (rdfs:range)
    const char* unite;
};

TEST(DescriptionLv2, CeQueLesHotesLisentEstCeQueLeGreffonPrend)
{
    const essai::BundleLv2 bundle(VELMORA_LV2);
    ASSERT_NE(bundle.greffon(), nullptr);
    EXPECT_TRUE(lilv_plugin_verify(bundle.greffon()));

    // A choice's value is its index and Auto Gain's is 0 or 1: those are what the plug-in
    // maps back to each step; Style's are whole numbers, which hosts learn from its type. Low
    // Cut's lowest value is the window's Off, not a frequency.
    const Attendu attendus[] = {
        {"style",
         0,
         5,
         {{"Warm", 0}, {"Tube", 1}, {"Tape", 2}, {"Crunch", 3}, {"Fuzz", 4}, {"Bit", 5}},
         "Int",
         ""},
        {"drive", 0, 100, {}, "Float", "pc"},
        {"ton", -100, 100, {}, "Float", ""},
        {"caractere", -100, 100, {}, "Float", ""},
        {"coupeBas", 10, 1000, {{"Off", 10}}, "Float", "hz"},
        {"mix", 0, 100, {}, "Float", "pc"},
        {"sortie", -18, 18, {}, "Float", "db"},
        {"autoGain", 0, 1, {{"Off", 0}, {"On", 1}}, "Float", ""},
    };
    for (const auto& a : attendus)
    {
        SCOPED_TRACE(a.id);
        const auto uri = bundle.uriParametre(a.id);
        EXPECT_EQ(bundle.nombre(uri, "http://lv2plug.in/ns/lv2core#minimum"), a.minimum);
        EXPECT_EQ(bundle.nombre(uri, "http://lv2plug.in/ns/lv2core#maximum"), a.maximum);
        const auto points = bundle.points(a.id);
        ASSERT_EQ(points.size(), a.points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ(points[i].texte, a.points[i].texte);
            EXPECT_EQ(points[i].valeur, a.points[i].valeur) << points[i].texte;
        }
        EXPECT_EQ(bundle.valeurs(uri, "http://www.w3.org/2000/01/rdf-schema#range"),
                  std::vector<std::string>{ATOMES + a.type});
        // Hosts name it by its symbol (jalv's -c SYMBOL=VALUE): the identifier, as everywhere.
        EXPECT_EQ(bundle.symbole(a.id), a.id);
        const auto unites = bundle.valeurs(uri, UNITE);
        if (*a.unite == '\0')
            EXPECT_TRUE(unites.empty());
        else
            EXPECT_EQ(unites, std::vector<std::string>{UNITES + a.unite});
    }
}

TEST(DescriptionLv2, LeMainteneurNeRenvoiePasAuDossierDuBundle)
{
    const essai::BundleLv2 bundle(VELMORA_LV2);
    ASSERT_NE(bundle.greffon(), nullptr);
    auto texte = [](LilvNode* n)
    {
        std::string t = n != nullptr ? lilv_node_as_string(n) : "";
        lilv_node_free(n);
        return t;
    };
    EXPECT_EQ(texte(lilv_plugin_get_author_name(bundle.greffon())), "Tolvren");
    // An empty link resolves to the bundle's own folder: a link is a real address or absent.
    for (auto* lien : {lilv_plugin_get_author_email(bundle.greffon()),
                       lilv_plugin_get_author_homepage(bundle.greffon())})
        EXPECT_EQ(texte(lien).rfind("file:", 0), std::string::npos);
}

// A host's preset menu shows no entry without a name (the generator wrote one per program, and
// the only program has none).
TEST(DescriptionLv2, PasDePresetSansNom)
{
    const essai::BundleLv2 bundle(VELMORA_LV2);
    ASSERT_NE(bundle.greffon(), nullptr);
    for (const auto& nom : bundle.nomsDesPresets())
        EXPECT_FALSE(nom.empty());
}

// LV2's own validator (lv2_validate, from lv2-dev, with sord_validate) checks every statement
// against the vocabularies. What it may still report is the framework generator's
// lv2:portProperty on two parameters: the vocabulary allows it on ports only, but the
// framework's own LV2 host reads it on parameters to show Style's names and Auto Gain as a
// switch, so the descriptions keep it.
TEST(DescriptionLv2, Lv2ValidateNeSignaleQueLeGenerateur)
{
    if (std::system("command -v lv2_validate >/dev/null && command -v sord_validate >/dev/null") !=
        0)
        GTEST_SKIP() << "lv2_validate or sord_validate not installed";
    const std::string bundle = VELMORA_LV2;
    const auto commande = "lv2_validate '" + bundle + "/manifest.ttl' '" + bundle + "/dsp.ttl' '" +
                          bundle + "/ui.ttl' 2>&1";
    std::string sortie;
    if (FILE* f = popen(commande.c_str(), "r"))
    {
        char tampon[4096];
        for (size_t n; (n = fread(tampon, 1, sizeof tampon, f)) > 0;)
            sortie.append(tampon, n);
        pclose(f);
    }
    ASSERT_NE(sortie.find("Found "), std::string::npos) << sortie;

    // Each error: its message, then the statement's subject, predicate and object.
    std::multiset<std::string> erreurs;
    std::istringstream lignes(sortie);
    for (std::string ligne; std::getline(lignes, ligne);)
    {
        if (ligne.rfind("error: ", 0) != 0)
            continue;
        std::string erreur = ligne.substr(7), mot;
        for (int termes = 0; termes < 3 && std::getline(lignes, ligne);)
            if (std::istringstream(ligne) >> mot)
            {
                erreur += " | " + mot;
                ++termes;
            }
        erreurs.insert(erreur);
    }
    const std::string domaine = "Subject not in domain <http://lv2plug.in/ns/lv2core#Port> | ";
    const std::string propriete = " | http://lv2plug.in/ns/lv2core#portProperty | ";
    const std::multiset<std::string> attendues = {
        domaine + essai::URI_VELMORA + ":style" + propriete + LV2 + "enumeration",
        domaine + essai::URI_VELMORA + ":autoGain" + propriete + LV2 + "enumeration",
        domaine + essai::URI_VELMORA + ":autoGain" + propriete + LV2 + "toggled",
    };
    EXPECT_EQ(erreurs, attendues) << sortie;
}

} // namespace
