#include "Options.h"

#include "Chemins.h"

#include <cstdlib>

// The command lines of render, batch, info, analyse, auto and console, read without touching any
// file, so they can be checked on their own.

namespace velmora::cli
{

std::string plageDesFrequences()
{
    return std::to_string(static_cast<int>(FREQUENCE_MIN)) + " to " +
           std::to_string(static_cast<int>(FREQUENCE_MAX)) + " Hz";
}

namespace
{

constexpr size_t CHIFFRES_BLOC_MAX = 6; // --block up to 999999
constexpr size_t CHIFFRES_FILS_MAX = 3; // --jobs, before its own bound

// One argument as the rules read it.
struct Argument
{
    bool option = false; // "--name" or "--name=value"
    bool aide = false;   // "-h" or "--help"
    std::string nom;     // the option's name without "--"; a positional argument's text
    std::optional<std::string> jointe; // the value after '='
};

// Walks the arguments by the rules every command shares (see Options.h).
class Lecture
{
public:
    explicit Lecture(const Arguments& a) : args(a) {}

    bool suivant(Argument& x)
    {
        x = {};
        while (i < args.size())
        {
            const auto& a = args[i++];
            if (!finDesOptions && a == "--")
            {
                finDesOptions = true;
                continue;
            }
            if (!finDesOptions && (a == "-h" || a == "--help"))
                x.aide = true;
            else if (finDesOptions || a.size() < 3 || a.rfind("--", 0) != 0)
                x.nom = a; // a lone "-" too: it names stdout
            else
            {
                x.option = true;
                const auto egal = a.find('=');
                x.nom = a.substr(2, egal == std::string::npos ? std::string::npos : egal - 2);
                if (egal != std::string::npos)
                    x.jointe = a.substr(egal + 1);
            }
            return true;
        }
        return false;
    }

    // The option's value: after '=', or the next argument whatever it looks like ("--tone -20").
    std::string valeur(const Argument& x)
    {
        if (x.jointe.has_value())
            return *x.jointe;
        if (i >= args.size())
            throw erreurUsage("missing value after --" + afficher(x.nom));
        return args[i++];
    }

    // A flag: on, or what its "=value" says.
    bool drapeau(const Argument& x) const
    {
        if (!x.jointe.has_value())
            return true;
        if (const auto b = lireBooleen(*x.jointe))
            return *b;
        throw erreurUsage("invalid value '" + afficher(*x.jointe) + "' for --" + afficher(x.nom) +
                          " (on or off)");
    }

private:
    const Arguments& args;
    size_t i = 0;
    bool finDesOptions = false;
};

Erreur optionInconnue(const Argument& x)
{
    return erreurUsage("unknown option '--" + afficher(x.nom) + "'");
}

// A path as given: its bytes, used as they are (see Chemins.h).
std::string fichier(const std::string& chemin, const std::string& option)
{
    if (chemin.empty())
        throw erreurUsage("empty file name after --" + option);
    return chemin;
}

// An input file: "-" would be stdin, which the readers cannot seek in.
std::string entree(const std::string& chemin)
{
    if (chemin == "-")
        throw erreurUsage("IN cannot be '-': the tool reads files, not stdin (the readers seek)");
    return chemin;
}

// A whole number of at most `chiffres` digits, at least 1.
std::optional<int> entier(const std::string& texte, size_t chiffres)
{
    if (texte.empty() || texte.size() > chiffres ||
        texte.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int v = std::stoi(texte);
    return v >= 1 ? std::optional<int>(v) : std::nullopt;
}

// The positional arguments a command takes, by name ("IN", "OUT").
void verifierPositionnels(const std::string& commande, const std::vector<std::string>& noms,
                          const std::vector<std::string>& positionnels)
{
    std::string attendus;
    for (const auto& n : noms)
        attendus += (attendus.empty() ? "" : " and ") + n;
    if (positionnels.size() > noms.size())
        throw erreurUsage(commande + (noms.empty() ? " takes no file" : " takes " + attendus) +
                          ": '" + afficher(positionnels[noms.size()]) +
                          "' is one argument too many");
    if (positionnels.size() < noms.size())
        throw erreurUsage(commande + " needs " + attendus);
}

// An option render and batch share; false when x is not one of them.
bool optionDeRendu(Lecture& l, const Argument& x, OptionsRendu& o,
                   juce::AudioProcessorValueTreeState& arbre)
{
    if (x.nom == "float")
        o.flottant = l.drapeau(x);
    else if (x.nom == "auto")
    {
        // Applied where it stands: the options after it still win. --auto=off takes back an
        // earlier --auto.
        if (l.drapeau(x))
            o.reglages.emplace_back("auto", "");
        else
            std::erase_if(o.reglages, [](const auto& r) { return r.first == "auto"; });
    }
    else if (x.nom == "block")
    {
        const auto texte = l.valeur(x);
        const auto v = entier(texte, CHIFFRES_BLOC_MAX);
        if (!v.has_value())
            throw erreurUsage("invalid block size '" + afficher(texte) + "' (1 to 999999)");
        o.bloc = *v;
    }
    else if (x.nom == "state")
        o.etat = fichier(l.valeur(x), x.nom);
    else if (auto* p = parametreDeLOption(arbre, x.nom))
    {
        const auto texte = l.valeur(x);
        lireValeur(*p, texte); // refuses a value the parameter does not take
        o.reglages.emplace_back(x.nom, texte);
    }
    else
        return false;
    return true;
}

} // namespace

OptionsRendu lireOptionsRendu(const Arguments& args, juce::AudioProcessorValueTreeState& arbre)
{
    OptionsRendu o;
    std::vector<std::string> positionnels;
    Lecture l(args);
    for (Argument x; l.suivant(x);)
    {
        if (x.aide)
        {
            o.aide = true;
            return o;
        }
        if (!x.option)
            positionnels.push_back(x.nom);
        else if (optionDeRendu(l, x, o, arbre))
            continue;
        else if (x.nom == "save-state")
            o.etatSauve = fichier(l.valeur(x), x.nom);
        else if (x.nom == "track-name")
            o.nomPiste = l.valeur(x);
        else
            throw optionInconnue(x);
    }
    verifierPositionnels("render", {"IN", "OUT"}, positionnels);
    o.entree = entree(positionnels[0]);
    o.sortie = positionnels[1];
    return o;
}

OptionsLot lireOptionsLot(const Arguments& args, juce::AudioProcessorValueTreeState& arbre)
{
    OptionsLot o;
    std::vector<std::string> positionnels;
    Lecture l(args);
    for (Argument x; l.suivant(x);)
    {
        if (x.aide)
        {
            o.aide = true;
            return o;
        }
        if (!x.option)
            positionnels.push_back(x.nom);
        else if (optionDeRendu(l, x, o.rendu, arbre))
            continue;
        else if (x.nom == "pictures")
            o.images = l.drapeau(x);
        else if (x.nom == "json")
            o.rapport = fichier(l.valeur(x), x.nom);
        else if (x.nom == "jobs")
        {
            const auto texte = l.valeur(x);
            const auto v = entier(texte, CHIFFRES_FILS_MAX);
            if (!v.has_value() || *v > FILS_MAX)
                throw erreurUsage("--jobs takes 1 to " + std::to_string(FILS_MAX) + ", not '" +
                                  afficher(texte) + "'");
            o.fils = *v;
        }
        else if (x.nom == "save-state")
            throw erreurUsage("batch takes no --save-state: every file would write it");
        else if (x.nom == "track-name")
            throw erreurUsage("batch takes no --track-name: each file's name is its track name");
        else
            throw optionInconnue(x);
    }
    verifierPositionnels("batch", {"IN_DIR", "OUT_DIR"}, positionnels);
    o.dossierEntree = positionnels[0];
    o.dossierSortie = positionnels[1];
    return o;
}

OptionsInfo lireOptionsInfo(const Arguments& args)
{
    OptionsInfo o;
    std::vector<std::string> positionnels;
    Lecture l(args);
    for (Argument x; l.suivant(x);)
    {
        if (x.aide)
        {
            o.aide = true;
            return o;
        }
        if (!x.option)
            positionnels.push_back(x.nom);
        else if (x.nom == "json")
            o.json = l.drapeau(x);
        else if (x.nom == "rate")
        {
            const auto v = l.valeur(x);
            // Characters first: the framework's number reader overflows an int on a long
            // exponent, so it only ever sees digits and points.
            const auto refus = erreurUsage("invalid sample rate '" + afficher(v) +
                                           "' (the tool takes " + plageDesFrequences() + ")");
            if (v.empty() || v.find_first_not_of("0123456789.") != std::string::npos)
                throw refus;
            o.frequence = juce::String(v).getDoubleValue();
            if (!frequenceAcceptee(o.frequence))
                throw refus;
        }
        else if (x.nom == "channels")
        {
            const auto v = l.valeur(x);
            if (v != "1" && v != "2")
                throw erreurUsage("channels must be 1 or 2, not '" + afficher(v) + "'");
            o.canaux = std::stoi(v);
        }
        else
            throw optionInconnue(x);
    }
    verifierPositionnels("info", {}, positionnels);
    return o;
}

OptionsAnalyse lireOptionsAnalyse(const Arguments& args, bool avecNom)
{
    OptionsAnalyse o;
    std::vector<std::string> positionnels;
    Lecture l(args);
    for (Argument x; l.suivant(x);)
    {
        if (x.aide)
        {
            o.aide = true;
            return o;
        }
        if (!x.option)
            positionnels.push_back(x.nom);
        else if (x.nom == "json")
            o.json = l.drapeau(x);
        else if (avecNom && x.nom == "track-name")
            o.nomPiste = l.valeur(x);
        else
            throw optionInconnue(x);
    }
    verifierPositionnels(avecNom ? "auto" : "analyse", {"IN"}, positionnels);
    o.entree = entree(positionnels[0]);
    return o;
}

OptionsConsole lireOptionsConsole(const Arguments& args)
{
    constexpr size_t CHIFFRES_PORT_MAX = 5;
    constexpr int PORT_MAX = 65535;
    constexpr size_t CHIFFRES_SECONDES_MAX = 12;
    OptionsConsole o;
    std::vector<std::string> positionnels;
    Lecture l(args);
    for (Argument x; l.suivant(x);)
    {
        if (x.aide)
        {
            o.aide = true;
            return o;
        }
        if (!x.option)
            positionnels.push_back(x.nom);
        else if (x.nom == "json")
            o.json = l.drapeau(x);
        else if (x.nom == "port")
        {
            const auto v = l.valeur(x);
            const auto port = entier(v, CHIFFRES_PORT_MAX);
            if (!port || *port > PORT_MAX)
                throw erreurUsage("--port takes a TCP port, 1 to 65535, not '" + afficher(v) + "'");
            o.port = *port;
        }
        else if (x.nom == "for")
        {
            // Digits with at most one point inside: no sign, exponent or name reaches strtod.
            const auto v = l.valeur(x);
            const auto point = v.find('.');
            const auto chiffres = [](const std::string& t)
            { return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos; };
            const bool forme = v.size() <= CHIFFRES_SECONDES_MAX &&
                               (point == std::string::npos ? chiffres(v)
                                                           : chiffres(v.substr(0, point)) &&
                                                                 chiffres(v.substr(point + 1)));
            o.secondes = forme ? std::strtod(v.c_str(), nullptr) : 0.0;
            if (!(o.secondes > 0.0 && o.secondes <= SECONDES_CONSOLE_MAX))
                throw erreurUsage("--for takes a number of seconds above 0, such as 10 or 2.5, "
                                  "not '" +
                                  afficher(v) + "'");
        }
        else
            throw optionInconnue(x);
    }
    verifierPositionnels("console", {}, positionnels);
    return o;
}

} // namespace velmora::cli
