#include "BundleLv2.h"

#include <algorithm>
#include <memory>

namespace essai
{
namespace
{

// lilv's nodes, freed at the end of their scope.
template <auto liberer> struct Liberer
{
    void operator()(auto* p) const { liberer(p); }
};
using Noeud = std::unique_ptr<LilvNode, Liberer<lilv_node_free>>;
using Noeuds = std::unique_ptr<LilvNodes, Liberer<lilv_nodes_free>>;

std::string texte(const LilvNode* n)
{
    return n == nullptr ? std::string() : std::string(lilv_node_as_string(n));
}

} // namespace

BundleLv2::BundleLv2(const std::string& dossier) : monde(lilv_world_new())
{
    Noeud bundle(lilv_new_file_uri(monde, nullptr, (dossier + "/").c_str()));
    lilv_world_load_bundle(monde, bundle.get());
    Noeud uri(lilv_new_uri(monde, URI_VELMORA));
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(monde), uri.get());
    // The parameters are described in a file the manifest only points to.
    if (plugin != nullptr)
        lilv_world_load_resource(monde, uri.get());
}

BundleLv2::~BundleLv2()
{
    lilv_world_free(monde);
}

std::string BundleLv2::uriParametre(const std::string& id) const
{
    return std::string(URI_VELMORA) + ":" + id;
}

std::vector<std::string> BundleLv2::valeurs(const std::string& sujet, const char* predicat) const
{
    Noeud s(lilv_new_uri(monde, sujet.c_str()));
    Noeud p(lilv_new_uri(monde, predicat));
    Noeuds trouves(lilv_world_find_nodes(monde, s.get(), p.get(), nullptr));
    std::vector<std::string> resultat;
    LILV_FOREACH(nodes, i, trouves.get())
    resultat.push_back(texte(lilv_nodes_get(trouves.get(), i)));
    return resultat;
}

std::optional<double> BundleLv2::nombre(const std::string& sujet, const char* predicat) const
{
    Noeud s(lilv_new_uri(monde, sujet.c_str()));
    Noeud p(lilv_new_uri(monde, predicat));
    Noeud v(lilv_world_get(monde, s.get(), p.get(), nullptr));
    if (v.get() == nullptr || !(lilv_node_is_float(v.get()) || lilv_node_is_int(v.get())))
        return std::nullopt;
    return lilv_node_as_float(v.get());
}

std::vector<PointEchelle> BundleLv2::points(const std::string& id) const
{
    Noeud s(lilv_new_uri(monde, uriParametre(id).c_str()));
    Noeud point(lilv_new_uri(monde, LILV_NS_LV2 "scalePoint"));
    Noeud etiquette(lilv_new_uri(monde, LILV_NS_RDFS "label"));
    Noeud valeur(lilv_new_uri(monde, LILV_NS_RDF "value"));
    Noeuds trouves(lilv_world_find_nodes(monde, s.get(), point.get(), nullptr));
    std::vector<PointEchelle> resultat;
    LILV_FOREACH(nodes, i, trouves.get())
    {
        const LilvNode* p = lilv_nodes_get(trouves.get(), i);
        Noeud t(lilv_world_get(monde, p, etiquette.get(), nullptr));
        Noeud v(lilv_world_get(monde, p, valeur.get(), nullptr));
        resultat.push_back(
            {texte(t.get()), v.get() != nullptr ? lilv_node_as_float(v.get()) : -1.0});
    }
    std::sort(resultat.begin(), resultat.end(),
              [](const auto& a, const auto& b) { return a.valeur < b.valeur; });
    return resultat;
}

std::string BundleLv2::symbole(const std::string& id) const
{
    Noeud s(lilv_new_uri(monde, uriParametre(id).c_str()));
    Noeud sym(lilv_world_get_symbol(monde, s.get()));
    return texte(sym.get());
}

std::vector<std::string> BundleLv2::nomsDesPresets() const
{
    Noeud preset(lilv_new_uri(monde, "http://lv2plug.in/ns/ext/presets#Preset"));
    Noeud etiquette(lilv_new_uri(monde, LILV_NS_RDFS "label"));
    Noeuds trouves(lilv_plugin_get_related(plugin, preset.get()));
    std::vector<std::string> noms;
    LILV_FOREACH(nodes, i, trouves.get())
    {
        const LilvNode* p = lilv_nodes_get(trouves.get(), i);
        lilv_world_load_resource(monde, p);
        Noeud nom(lilv_world_get(monde, p, etiquette.get(), nullptr));
        noms.push_back(texte(nom.get()));
    }
    return noms;
}

} // namespace essai
