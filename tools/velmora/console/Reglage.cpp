/*
 * Works out and sends changes to one parameter of one client. valeurAuPas steps from the value
 * valeurDeDepart gives. regler clamps and sends a value, then notes it in the client's demandes,
 * where valeurDeDepart finds it on the next change.
 */
#include "Reglage.h"

#include "network/Objet.h"
#include "network/Trame.h"

#include <cmath>

namespace velmora::console
{

double regler(Serveur& serveur, const Plages& plages, Client& c, std::string_view id, double valeur,
              double maintenantMs)
{
    const auto* plage = plages.chercher(id);
    if (plage == nullptr || c.instance.parametre(id) == nullptr || std::isnan(valeur))
        return INCONNU;
    const double v = plage->borner(valeur);
    const auto trame = tolvren::reseau::trameDe(tolvren::reseau::objet(
        {{"type", "regler"}, {"parametre", juce::String(std::string(id))}, {"brut", v}}));
    if (!serveur.envoyer(c, trame, maintenantMs))
        return INCONNU;
    // Noted only once envoyer has taken the frame, so a refused value never becomes a starting
    // point; one entry per id.
    for (auto& d : c.demandes)
        if (d.id == id)
        {
            d.valeur = v;
            d.ms = maintenantMs;
            return v;
        }
    c.demandes.push_back({std::string(id), v, maintenantMs});
    return v;
}

double valeurDeDepart(const Client& c, std::string_view id, double maintenantMs)
{
    for (const auto& d : c.demandes)
        if (d.id == id && maintenantMs - d.ms < DEMANDE_RECENTE_MS)
            return d.valeur;
    const auto* p = c.instance.parametre(id);
    return p != nullptr ? p->brut : INCONNU;
}

double valeurAuPas(const Client& c, const Plage& plage, std::string_view id, int crans, bool cycle,
                   double maintenantMs)
{
    const double depart = valeurDeDepart(c, id, maintenantMs);
    if (!std::isfinite(depart))
        return INCONNU;
    // Whole steps from the start of the range, as the plug-in snaps them; a range without a
    // step moves by hundredths.
    constexpr double CENTIEME = 0.01;
    const double pas = plage.pas > 0.0 ? plage.pas : (plage.fin - plage.debut) * CENTIEME;
    const double position = std::round((depart - plage.debut) / pas) + crans;
    const double nombre = std::round((plage.fin - plage.debut) / pas) + 1.0;
    // The inner fmod keeps the sign of position, hence + nombre before the outer one. For a range
    // 0 to 4 by 1, nombre is 5: one step from 4 gives 5, then 0; one back from 0 gives -1, then 4.
    if (cycle)
        return plage.debut + std::fmod(std::fmod(position, nombre) + nombre, nombre) * pas;
    return plage.borner(plage.debut + position * pas);
}

} // namespace velmora::console
