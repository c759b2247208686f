#pragma once

#include <string>
#include <vector>

namespace velmora::lv2
{

// What the plug-in's own parameter layout says about one parameter, in the terms the LV2
// description needs.
struct FaitsParametre
{
    std::string id;
    std::vector<double> valeursPas;     // plain value of each step, in order; empty when continuous
    std::vector<std::string> textesPas; // the text of each step, as the generator labels it
    bool logarithmique = false;         // skewed range: a host slider should not be linear
    std::string unite;                  // LV2 unit ("units:hz"), empty when none
};

// Rewrites the framework's dsp.ttl: each step's scale point carries the plain value that selects
// it (the generator writes index / max index), skewed ranges are marked logarithmic, units are
// given, and empty maintainer links are left out. Running it twice changes nothing more.
// Throws std::runtime_error when the text is not laid out as the generator writes it.
std::string corrigerDsp(std::string ttl, const std::vector<FaitsParametre>& faits);

} // namespace velmora::lv2
