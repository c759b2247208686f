#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::console
{

// A parameter's range in its own units and its step (1 for the style and Auto Gain).
struct Plage
{
    double debut = 0.0, fin = 0.0, pas = 0.0;

    // v inside the range; NaN stays NaN (nothing to send).
    double borner(double v) const { return v < debut ? debut : v > fin ? fin : v; }
};

// The ranges the console clamps to before it sends a value: those of the plug-in's own
// parameter layout, the one this tool renders with, so there is no second table to keep in step.
class Plages
{
public:
    Plages();
    const Plage* chercher(std::string_view id) const;

private:
    std::vector<std::pair<std::string, Plage>> liste;
};

} // namespace velmora::console
