#pragma once

#include "LecteurLignes.h"
#include "Plages.h"
#include "Vue.h"

#include <juce_core/juce_core.h>

#include <string>

namespace velmora::console
{

// One JSON object per line on the standard output for each event, and "set" commands taken
// from the standard input (CommandeTexte.h). For scripts, and whenever the output is not a
// terminal.
class VueJson : public Vue
{
public:
    VueJson(Serveur& s, const Plages& p) : serveur(s), plages(p) {}

    void demarrer(int port) override;
    void rafraichir(double) override {}
    int entree() const override { return entreeOuverte ? 0 : -1; }
    void lireEntree(double maintenantMs) override;
    bool fini() const override { return false; }

    void rejoint(const Client& c) override;
    void parametres(const Client& c) override;
    void piste(const Client& c) override;
    void niveaux(const Client& c) override;
    void parti(const Client& c, std::string_view raison) override;

private:
    Serveur& serveur;
    const Plages& plages;
    LecteurLignes lignes;
    bool entreeOuverte = true;
};

// The instance's parameters as an array of {"id", "name", "value", "normalised", "text"}.
juce::var parametresJson(const Instance& instance);

} // namespace velmora::console
