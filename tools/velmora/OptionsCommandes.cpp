#include "Options.h"

#include "Chemins.h"

// The command lines of render, batch, info, analyse and auto, read without touching any file, so
// they can be checked on their own.

namespace velmora::cli
{

std::string plageDesFrequences()
{
    return std::to_string(static_cast<int>(FREQUENCE_MIN)) + " to " +
           std::to_string(static_cast<int>(FREQUENCE_MAX)) + " Hz";
}

namespace
{
// A path as given: its bytes, used as they are (see Chemins.h).
std::string fichier(const std::string& chemin, const std::string& option)
{
    if (chemin.empty())
        throw Erreur{"empty file name after " + option};
    return chemin;
}

// The value after the option args[i], which i then points at.
std::string valeurSuivante(const Arguments& args, size_t& i)
{
    if (i + 1 >= args.size())
        throw Erreur{"missing value after " + afficher(args[i])};
    return args[++i];
}
} // namespace

namespace
{
// The options render and batch share; the other arguments go to positionnels.
OptionsRendu lireReglagesRendu(const Arguments& args, std::vector<std::string>& positionnels)
{
    OptionsRendu o;
    for (size_t i = 0; i < args.size(); ++i)
    {
        std::string a = args[i];
        if (a.rfind("--", 0) != 0 || a.size() == 2)
        {
            positionnels.push_back(a);
            continue;
        }
        std::string valeur;
        bool aValeur = false;
        if (const auto egal = a.find('='); egal != std::string::npos)
        {
            valeur = a.substr(egal + 1);
            a = a.substr(0, egal);
            aValeur = true;
        }
        if (a == "--float")
        {
            o.flottant = true;
            continue;
        }
        if (a == "--auto")
        {
            // Applied where it stands: the options after it still win.
            o.reglages.emplace_back("auto", "");
            continue;
        }
        if (!aValeur)
        {
            if (i + 1 >= args.size())
                throw Erreur{"missing value after " + afficher(a)};
            valeur = args[++i];
        }
        if (a == "--block")
        {
            const auto v = juce::String(valeur);
            if (!v.containsOnly("0123456789") || v.isEmpty() || v.length() > 6 ||
                v.getIntValue() < 1)
                throw Erreur{"invalid block size '" + afficher(valeur) + "'"};
            o.bloc = v.getIntValue();
        }
        else if (a == "--state")
            o.etat = fichier(valeur, a);
        else if (a == "--save-state")
            o.etatSauve = fichier(valeur, a);
        else if (a == "--track-name")
            o.nomPiste = valeur;
        else
            o.reglages.emplace_back(a.substr(2), valeur);
    }
    return o;
}
} // namespace

OptionsRendu lireOptionsRendu(const Arguments& args)
{
    std::vector<std::string> positionnels;
    auto o = lireReglagesRendu(args, positionnels);
    if (positionnels.size() != 2)
        throw Erreur{"render needs IN and OUT"};
    o.entree = positionnels[0];
    o.sortie = positionnels[1];
    return o;
}

OptionsLot lireOptionsLot(const Arguments& args)
{
    OptionsLot o;
    Arguments reste;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto suivant = [&] { return valeurSuivante(args, i); };
        if (a == "--pictures")
            o.images = true;
        else if (a == "--json")
            o.rapport = fichier(suivant(), a);
        else if (a == "--jobs")
        {
            const auto texte = suivant();
            const auto v = juce::String(texte);
            if (!v.containsOnly("0123456789") || v.isEmpty() || v.length() > 3 ||
                v.getIntValue() < 1 || v.getIntValue() > FILS_MAX)
                throw Erreur{"--jobs takes 1 to " + std::to_string(FILS_MAX) + ", not '" +
                             afficher(texte) + "'"};
            o.fils = v.getIntValue();
        }
        else if (a == "--save-state" || a.rfind("--save-state=", 0) == 0)
            throw Erreur{"batch takes no --save-state: every file would write it"};
        else if (a == "--track-name" || a.rfind("--track-name=", 0) == 0)
            throw Erreur{"batch takes no --track-name: each file's name is its track name"};
        else
            reste.push_back(a);
    }
    std::vector<std::string> positionnels;
    o.rendu = lireReglagesRendu(reste, positionnels);
    if (positionnels.size() != 2)
        throw Erreur{"batch needs IN_DIR and OUT_DIR"};
    o.dossierEntree = positionnels[0];
    o.dossierSortie = positionnels[1];
    return o;
}

OptionsInfo lireOptionsInfo(const Arguments& args)
{
    OptionsInfo o;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto suivant = [&] { return valeurSuivante(args, i); };
        if (a == "--json")
            o.json = true;
        else if (a == "--rate")
        {
            const auto v = suivant();
            // Characters first: the framework's number reader overflows an int on a long
            // exponent, so it only ever sees digits and points.
            const auto refus = Erreur{"invalid sample rate '" + afficher(v) + "' (the tool takes " +
                                      plageDesFrequences() + ")"};
            if (!juce::String(v).containsOnly("0123456789."))
                throw refus;
            o.frequence = juce::String(v).getDoubleValue();
            if (!frequenceAcceptee(o.frequence))
                throw refus;
        }
        else if (a == "--channels")
        {
            const auto v = suivant();
            if (v != "1" && v != "2")
                throw Erreur{"channels must be 1 or 2, not '" + afficher(v) + "'"};
            o.canaux = std::stoi(v);
        }
        else
            throw Erreur{"unknown option '" + afficher(a) + "'"};
    }
    return o;
}

OptionsAnalyse lireOptionsAnalyse(const Arguments& args, bool avecNom)
{
    OptionsAnalyse o;
    std::vector<std::string> positionnels;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--json")
            o.json = true;
        else if (avecNom && args[i] == "--track-name")
        {
            if (i + 1 >= args.size())
                throw Erreur{"missing value after --track-name"};
            o.nomPiste = args[++i];
        }
        else if (args[i].rfind("--", 0) == 0)
            throw Erreur{"unknown option '" + afficher(args[i]) + "'"};
        else
            positionnels.push_back(args[i]);
    }
    if (positionnels.size() != 1)
        throw Erreur{"expected one input file"};
    o.entree = positionnels[0];
    return o;
}

} // namespace velmora::cli
