#pragma once

#include <string>
#include <vector>

namespace velmora::lv2
{

struct PointNomme
{
    std::string texte;
    double valeur;
};

// What the plug-in's own parameter layout says about one parameter, in the terms the LV2
// description needs.
struct FaitsParametre
{
    std::string id;
    std::vector<double> valeursPas;     // plain value of each step, in order; empty when continuous
    std::vector<std::string> textesPas; // the text of each step, as the generator labels it
    bool entier = false;                // steps that are whole numbers other than on/off
    std::vector<PointNomme> pointsNommes; // a continuous range's ends shown as words ("Off")
    std::string unite;                    // LV2 unit ("units:hz"), empty when none
};

// The framework's generator writes the bundle's three descriptions; these rewrite them so that
// hosts read what the plug-in does and lv2_validate finds nothing of ours to report. Running
// one twice changes nothing more. They throw std::runtime_error when the text is not laid out
// as the generator writes it.
//
// dsp.ttl: each step's scale point carries the plain value that selects it (the generator
// writes index / max index); each parameter gets its identifier as lv2:symbol (jalv's
// -c SYMBOL=VALUE names it so); whole-number steps get the atom:Int range, the parameters'
// vocabulary for an integer; named ends become scale points; units are given; empty
// maintainer links are left out; the plug-in is also a doap:Project, the class its maintainer
// and release belong to.
std::string corrigerDsp(std::string ttl, const std::vector<FaitsParametre>& faits);

// ui.ttl: ui:noUserResize is a feature, not extension data, and opts:interface is extension
// data, not a feature; each is left out of the list it does not belong to.
std::string corrigerUi(std::string ttl);

// manifest.ttl: presets with an empty name are left out. The generator writes one per program,
// and the plug-in's only program has none: hosts listed a nameless preset that does nothing.
std::string corrigerManifeste(std::string ttl);

} // namespace velmora::lv2
