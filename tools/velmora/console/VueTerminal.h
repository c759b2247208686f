#pragma once

#include "Plages.h"
#include "Vue.h"

#include <string>
#include <vector>

namespace velmora::console
{

// The live table in the terminal, through ncurses: one row per instance, the arrow keys select
// an instance and a setting, + and - (page keys: ten steps) change it, s cycles the style, a
// gives every instance the selected one's value, q quits.
class VueTerminal : public Vue
{
public:
    VueTerminal(Serveur& s, const Plages& p) : serveur(s), plages(p) {}
    // Puts the terminal back as it was.
    ~VueTerminal() override;
    VueTerminal(const VueTerminal&) = delete;
    VueTerminal& operator=(const VueTerminal&) = delete;

    // Takes the terminal; false when ncurses cannot drive it (then nothing was changed).
    bool ouvrir();

    void demarrer(int port) override;
    void rafraichir(double maintenantMs) override;
    int entree() const override { return clavier ? 0 : -1; }
    void lireEntree(double maintenantMs) override;
    bool fini() const override { return quitter; }

    void rejoint(const Client&) override {}
    void parametres(const Client&) override {}
    void piste(const Client&) override {}
    void niveaux(const Client&) override {}
    void parti(const Client&, std::string_view) override {}

private:
    std::vector<Client*> instances() const;
    // The selected instance, following it by its arrival number as others come and go.
    Client* choisie();
    void touche(int t, double maintenantMs);
    void changer(int crans, bool cycle, double maintenantMs);
    void appliquerATous(double maintenantMs);

    Serveur& serveur;
    const Plages& plages;
    void* ecran = nullptr; // ncurses' SCREEN
    int port = 0;
    long numeroChoisi = 0;
    std::size_t rangChoisi = 0;    // where the selection was, for when that instance leaves
    std::size_t reglageChoisi = 1; // among the columns that show a setting: Drive
    std::size_t premiereLigne = 0; // scrolled so that the selection stays on screen
    std::string message;
    bool quitter = false;
    bool clavier = false; // the standard input is the terminal (not /dev/null, a file or a pipe)
};

} // namespace velmora::console
