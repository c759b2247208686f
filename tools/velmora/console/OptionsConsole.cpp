/*
 * Reads the console's options, throwing Erreur at the first one it refuses. lireOptionsConsole
 * takes a value from after "=" or from the next argument, then lirePort or lireSecondes checks its
 * form before converting it. An option given twice keeps its last value.
 */
#include "OptionsConsole.h"

#include "Options.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace velmora::console
{
namespace
{

bool chiffres(const std::string& s)
{
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length test comes before std::stoi, which therefore sees 99999 at most and cannot overflow.
int lirePort(const std::string& v)
{
    constexpr int PORT_MAX = 65535;
    // Characters first: no sign, space or exponent reaches the conversion.
    if (!chiffres(v) || v.size() > 5 || std::stoi(v) < 1 || std::stoi(v) > PORT_MAX)
        throw cli::Erreur{"--port takes a TCP port, 1 to 65535, not '" + v + "'"};
    return std::stoi(v);
}

double lireSecondes(const std::string& v)
{
    const auto point = v.find('.');
    const bool forme = point == std::string::npos
                           ? chiffres(v)
                           : chiffres(v.substr(0, point)) && chiffres(v.substr(point + 1));
    // Digits are required on both sides of a point: "2.5" passes, while ".5", "5." and "1e3"
    // become 0 and fail the range test.
    const double s = forme && v.size() <= 12 ? std::strtod(v.c_str(), nullptr) : 0.0;
    if (!(s > 0.0 && s <= SECONDES_MAX))
        throw cli::Erreur{"--for takes a number of seconds above 0, such as 10 or 2.5, not '" + v +
                          "'"};
    return s;
}

} // namespace

OptionsConsole lireOptionsConsole(const cli::Arguments& args)
{
    OptionsConsole o;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        std::string a = args[i], valeur;
        bool aValeur = false;
        if (const auto egal = a.find('='); a.rfind("--", 0) == 0 && egal != std::string::npos)
        {
            valeur = a.substr(egal + 1);
            a.resize(egal);
            aValeur = true;
        }
        // Moves i past a separate value so that the loop does not read it as an option; call it
        // once per option. In "--port --json", the second word is taken as the port and refused.
        const auto suivante = [&]
        {
            if (aValeur)
                return valeur;
            if (i + 1 >= args.size())
                throw cli::Erreur{"missing value after " + a};
            return args[++i];
        };
        // "--json=1" fails this test and ends as an unknown option.
        if (a == "--json" && !aValeur)
            o.json = true;
        else if (a == "--port")
            o.port = lirePort(suivante());
        else if (a == "--for")
            o.secondes = lireSecondes(suivante());
        else if (a.rfind("--", 0) == 0)
            throw cli::Erreur{"unknown option '" + args[i] + "'"};
        else
            throw cli::Erreur{"console takes no argument but options, not '" + a + "'"};
    }
    return o;
}

} // namespace velmora::console
