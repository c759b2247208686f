#pragma once

#include <string>
#include <string_view>

// One JSON object on one line, written by hand rather than by the framework's writer, which
// escapes BEL as "\a" (not JSON) and stops a text at a zero character: a track name from a
// peer may hold either. Plain C++.
namespace velmora::console
{

class LigneJson
{
public:
    // Texts are UTF-8; control characters are escaped, the rest is written as it is.
    LigneJson& texte(std::string_view nom, std::string_view valeur);
    // A number in its shortest exact form; null when it is not finite.
    LigneJson& nombre(std::string_view nom, double valeur);
    // A value already written as JSON (an array built with another LigneJson, for instance).
    LigneJson& json(std::string_view nom, std::string_view valeur);

    // The object's text, without a line end.
    std::string objet() const { return contenu + "}"; }

private:
    void nommer(std::string_view nom);
    std::string contenu = "{";
};

// A JSON string literal for this UTF-8 text.
std::string chaineJson(std::string_view texte);
// A JSON number, or null.
std::string nombreJson(double valeur);

} // namespace velmora::console
