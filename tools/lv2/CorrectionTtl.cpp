#include "CorrectionTtl.h"

#include <charconv>
#include <stdexcept>

namespace velmora::lv2
{
namespace
{

using std::string;

[[noreturn]] void echec(const string& quoi)
{
    throw std::runtime_error(quoi);
}

string nombre(double v)
{
    char texte[32];
    const auto fin = std::to_chars(texte, texte + sizeof texte, v).ptr;
    return string(texte, fin);
}

// The generator writes one block per parameter: "plug:ID\n" up to " .\n\n".
struct Bloc
{
    size_t debut, fin; // fin: position of the closing " ."
};

Bloc trouverBloc(const string& ttl, const string& id)
{
    const string tete = "\nplug:" + id + "\n";
    const auto debut = ttl.find(tete);
    if (debut == string::npos)
        echec("no description of parameter '" + id + "'");
    const auto fin = ttl.find(" .\n\n", debut);
    if (fin == string::npos)
        echec("unterminated description of parameter '" + id + "'");
    return {debut + 1, fin};
}

// Sets the value of each scale point of the block to the plain value of its step, after
// checking that the points come in step order.
void corrigerPas(string& ttl, Bloc& bloc, const FaitsParametre& p)
{
    const string cleTexte = "rdfs:label \"", cleValeur = "rdf:value ";
    // The block's first label is the parameter's own name; the scale points follow it.
    size_t position = ttl.find(cleTexte, bloc.debut) + cleTexte.size();
    size_t i = 0;
    for (;; ++i)
    {
        const auto texte = ttl.find(cleTexte, position);
        if (texte == string::npos || texte >= bloc.fin)
            break;
        if (i >= p.valeursPas.size())
            echec("more scale points than steps in '" + p.id + "'");
        const auto debutTexte = texte + cleTexte.size();
        const auto finTexte = ttl.find('"', debutTexte);
        if (ttl.compare(debutTexte, finTexte - debutTexte, p.textesPas[i]) != 0)
            echec("scale point " + std::to_string(i) + " of '" + p.id + "' is not '" +
                  p.textesPas[i] + "'");
        const auto valeur = ttl.find(cleValeur, finTexte);
        if (valeur == string::npos || valeur >= bloc.fin)
            echec("scale point without a value in '" + p.id + "'");
        const auto debutValeur = valeur + cleValeur.size();
        const auto ancienne = ttl.find(" ;", debutValeur) - debutValeur;
        const string juste = nombre(p.valeursPas[i]);
        ttl.replace(debutValeur, ancienne, juste);
        bloc.fin = bloc.fin + juste.size() - ancienne;
        position = debutValeur + juste.size();
    }
    if (i != p.valeursPas.size())
        echec("'" + p.id + "' has " + std::to_string(i) + " scale points for " +
              std::to_string(p.valeursPas.size()) + " steps");
}

// Adds "predicate object" to the block unless it already says so.
void ajouter(string& ttl, Bloc& bloc, const string& enonce)
{
    if (ttl.find(enonce, bloc.debut) < bloc.fin)
        return;
    const string texte = " ;\n\t" + enonce;
    ttl.insert(bloc.fin, texte);
    bloc.fin += texte.size();
}

void retirerLiensVides(string& ttl)
{
    for (const string ligne : {"\t\tfoaf:homepage <> ;\n", "\t\tfoaf:mbox <> ;\n"})
        if (const auto i = ttl.find(ligne); i != string::npos)
            ttl.erase(i, ligne.size());
}

// Replaces `avant` by `apres` in the block, unless the block already says `apres`.
void remplacer(string& ttl, Bloc& bloc, const string& avant, const string& apres, const string& id)
{
    if (ttl.find(apres, bloc.debut) < bloc.fin)
        return;
    const auto i = ttl.find(avant, bloc.debut);
    if (i >= bloc.fin)
        echec("no '" + avant + "' in '" + id + "'");
    ttl.replace(i, avant.size(), apres);
    bloc.fin = bloc.fin + apres.size() - avant.size();
}

string pointEchelle(const PointNomme& p)
{
    return "lv2:scalePoint [\n\t\trdfs:label \"" + p.texte + "\" ;\n\t\trdf:value " +
           nombre(p.valeur) + " ;\n\t]";
}

// Takes `ligne` out of the list that follows `tete` (up to its " ;"), if it is there.
void retirerDeListe(string& ttl, const string& tete, const string& ligne)
{
    const auto debut = ttl.find(tete);
    if (debut == string::npos)
        echec("no '" + tete + "'");
    const auto fin = ttl.find(";\n", debut);
    if (const auto i = ttl.find(ligne, debut); i < fin)
        ttl.erase(i, ligne.size());
}

} // namespace

string corrigerDsp(string ttl, const std::vector<FaitsParametre>& faits)
{
    for (const auto& p : faits)
    {
        auto bloc = trouverBloc(ttl, p.id);
        if (!p.valeursPas.empty())
            corrigerPas(ttl, bloc, p);
        if (p.entier)
            remplacer(ttl, bloc, "rdfs:range atom:Float ;", "rdfs:range atom:Int ;", p.id);
        ajouter(ttl, bloc, "lv2:symbol \"" + p.id + "\"");
        for (const auto& point : p.pointsNommes)
            ajouter(ttl, bloc, pointEchelle(point));
        if (!p.unite.empty())
            ajouter(ttl, bloc, "units:unit " + p.unite);
    }
    retirerLiensVides(ttl);

    const string plugin = "\ta lv2:Plugin ;\n", projet = "\ta lv2:Plugin , doap:Project ;\n";
    if (ttl.find(projet) == string::npos)
    {
        const auto i = ttl.find(plugin);
        if (i == string::npos)
            echec("no plug-in description");
        ttl.replace(i, plugin.size(), projet);
    }
    return ttl;
}

string corrigerUi(string ttl)
{
    retirerDeListe(ttl, "\tlv2:extensionData\n", "\t\tui:noUserResize ,\n");
    retirerDeListe(ttl, "\tlv2:optionalFeature\n", "\t\topts:interface ,\n");
    return ttl;
}

string corrigerManifeste(string ttl)
{
    const string preset = "\ta pset:Preset ;\n";
    for (auto i = ttl.find(preset); i != string::npos; i = ttl.find(preset, i))
    {
        // The block runs from its subject's line to its closing " ." and the blank line after.
        const auto ligne = ttl.rfind("\n<", i);
        const auto debut = ligne == string::npos ? 0 : ligne + 1;
        auto fin = ttl.find(" .\n", i);
        if (fin == string::npos)
            echec("unterminated preset");
        fin += 3;
        if (fin < ttl.size() && ttl[fin] == '\n')
            ++fin;
        if (ttl.substr(debut, fin - debut).find("\trdfs:label \"\" ;\n") != string::npos)
        {
            ttl.erase(debut, fin - debut);
            i = debut;
        }
        else
            i = fin;
    }
    return ttl;
}

} // namespace velmora::lv2
