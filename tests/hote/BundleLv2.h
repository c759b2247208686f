#pragma once

#include <lilv/lilv.h>

#include <optional>
#include <string>
#include <vector>

namespace essai
{

inline constexpr const char* URI_VELMORA = "https://tolvren.com/plugins/velmora";

struct PointEchelle
{
    std::string texte;
    double valeur;
};

// The built LV2 bundle read through lilv, as a host reads it: only this bundle is loaded, never
// what is installed under ~/.lv2.
class BundleLv2
{
public:
    explicit BundleLv2(const std::string& dossier);
    ~BundleLv2();
    BundleLv2(const BundleLv2&) = delete;
    BundleLv2& operator=(const BundleLv2&) = delete;

    const LilvPlugin* greffon() const { return plugin; }
    // The node of a parameter (patch property) from its identifier.
    std::string uriParametre(const std::string& id) const;
    // Its scale points, by increasing value.
    std::vector<PointEchelle> points(const std::string& id) const;
    // What the description says of `sujet` through `predicat`: a number, a URI or a string.
    std::optional<double> nombre(const std::string& sujet, const char* predicat) const;
    std::vector<std::string> valeurs(const std::string& sujet, const char* predicat) const;
    // The symbol hosts derive for a parameter (jalv's -c SYMBOL=VALUE takes it).
    std::string symbole(const std::string& id) const;
    // The names of the presets the bundle lists for the plug-in, as a host's menu shows them.
    std::vector<std::string> nomsDesPresets() const;

private:
    LilvWorld* monde = nullptr;
    const LilvPlugin* plugin = nullptr;
};

} // namespace essai
