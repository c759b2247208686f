#pragma once

#include "LecteurLignes.h"
#include "Plages.h"
#include "Vue.h"

#include <string>

namespace velmora::console
{

// For a terminal that cannot place the cursor (TERM=dumb): the whole table printed again when
// something in it changes, at most once a second; "set" commands on the standard input as in
// JSON mode.
class VueTexte : public Vue
{
public:
    VueTexte(Serveur& s, const Plages& p) : serveur(s), plages(p) {}

    void demarrer(int port) override;
    void rafraichir(double maintenantMs) override;
    int entree() const override { return entreeOuverte ? 0 : -1; }
    void lireEntree(double maintenantMs) override;
    bool fini() const override { return false; }

    void rejoint(const Client&) override {}
    void parametres(const Client&) override {}
    void piste(const Client&) override {}
    void niveaux(const Client&) override {}
    void parti(const Client&, std::string_view) override {}

    // At most one table a second, so that levels do not scroll the terminal away.
    static constexpr double PERIODE_MS = 1000.0;

private:
    Serveur& serveur;
    const Plages& plages;
    LecteurLignes lignes;
    bool entreeOuverte = true;
    std::string dernierTableau; // without the link ages, which change every second
    double dernierAffichageMs = -PERIODE_MS;
    int port = 0;
};

} // namespace velmora::console
