// The LV2 bundle as hosts read it (lilv, the library jalv, Ardour and Carla use): every value a
// host offers or shows must be one the plug-in takes the way the host means it.
#include "BundleLv2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

const char* const LV2 = "http://lv2plug.in/ns/lv2core#";
const std::string PORT_PROPERTY = std::string(LV2) + "portProperty";
const char* const LOGARITHMIQUE = "http://lv2plug.in/ns/ext/port-props#logarithmic";
const char* const UNITE = "http://lv2plug.in/ns/extensions/units#unit";
const std::string UNITES = "http://lv2plug.in/ns/extensions/units#";

struct Attendu
{
    const char* id;
    double minimum, maximum;
    std::vector<essai::PointEchelle> points; // what a host lists, and what it then sends
    bool logarithmique;
    const char* unite;
};

TEST(DescriptionLv2, CeQueLesHotesLisentEstCeQueLeGreffonPrend)
{
    const essai::BundleLv2 bundle(VELMORA_LV2);
    ASSERT_NE(bundle.greffon(), nullptr);
    EXPECT_TRUE(lilv_plugin_verify(bundle.greffon()));

    // A choice's value is its index and Auto Gain's is 0 or 1: those are what the plug-in
    // maps back to each step. Low Cut puts 100 Hz in the middle of its travel, so a linear
    // host slider would misplace it.
    const Attendu attendus[] = {
        {"style",
         0,
         5,
         {{"Warm", 0}, {"Tube", 1}, {"Tape", 2}, {"Crunch", 3}, {"Fuzz", 4}, {"Bit", 5}},
         false,
         ""},
        {"drive", 0, 100, {}, false, "pc"},
        {"ton", -100, 100, {}, false, ""},
        {"caractere", -100, 100, {}, false, ""},
        {"coupeBas", 10, 1000, {}, true, "hz"},
        {"mix", 0, 100, {}, false, "pc"},
        {"sortie", -18, 18, {}, false, "db"},
        {"autoGain", 0, 1, {{"Off", 0}, {"On", 1}}, false, ""},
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
        const auto proprietes = bundle.valeurs(uri, PORT_PROPERTY.c_str());
        EXPECT_EQ(std::count(proprietes.begin(), proprietes.end(), LOGARITHMIQUE),
                  a.logarithmique ? 1 : 0);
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

} // namespace
