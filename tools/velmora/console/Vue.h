#pragma once

#include "Serveur.h"

// One way of showing the linked instances: the terminal table, plain text, JSON lines. Called
// from the console's loop only.
namespace velmora::console
{

class Vue : public Serveur::Ecoute
{
public:
    // Once the console listens.
    virtual void demarrer(int port) = 0;
    // A few times a second, and after the user acted.
    virtual void rafraichir(double maintenantMs) = 0;
    // The descriptor the user's input comes on, -1 when there is none (any more).
    virtual int entree() const = 0;
    // Input is waiting on entree().
    virtual void lireEntree(double maintenantMs) = 0;
    // The user asked to quit.
    virtual bool fini() const = 0;
};

} // namespace velmora::console
