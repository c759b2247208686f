#pragma once

#include "Instance.h"

#include <array>
#include <string>

// The table's columns and the text of each cell, values written as the plug-in's window writes
// them (French decimal comma, typographic minus).
namespace velmora::console
{

struct Colonne
{
    enum class Contenu
    {
        Piste,
        Logiciel,
        Reglage,
        Entree,
        Sortie,
        Ajoute,
        Correction,
        Age
    };
    Contenu contenu;
    const char* titre;
    int largeur;         // columns for the values (the title fits too)
    bool aDroite;        // numbers are aligned on their right
    int priorite;        // on a narrow terminal, the highest numbers are left out first
    const char* reglage; // the parameter this column shows and adjusts, or null
};

inline constexpr std::size_t NOMBRE_COLONNES = 15;
// In table order. The first column (the track) is the one that shrinks on a narrow terminal.
extern const std::array<Colonne, NOMBRE_COLONNES> COLONNES;
inline constexpr int LARGEUR_PISTE_MIN = 8;

// The text of a cell for this instance at this time (console clock, ms); "·" when unknown.
// Texts that come from the instance (its track, host, a parameter's own text) are as it sent
// them: the views make them safe to print.
std::string cellule(const Instance& instance, std::size_t colonne, double maintenantMs);

// A parameter's value as the window writes it; the plug-in's own text for a parameter the
// window does not show or a value that is not a number.
std::string texteReglage(std::string_view id, double brut, std::string_view texteRecu);

// Levels stop when a plug-in hears nothing for a second; older ones are not shown.
inline constexpr double NIVEAUX_PERIMES_MS = 1500.0;

} // namespace velmora::console
