#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tolvren::autoreglage
{

// What one auto-setting computation hands back to the controller. Texts are UTF-8.
struct Resultat
{
    // (parameter ID, value in the parameter's own units), in the order they are applied.
    std::vector<std::pair<std::string, float>> valeursProposees;
    std::string message; // one-line summary shown on success
    std::string erreur;  // empty on success, otherwise why the passage was refused
};

} // namespace tolvren::autoreglage
