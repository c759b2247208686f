/*
 * Runs the `render` command: reads its options, hands them to rendreFichier with a callback that
 * drives the progress bar, then prints Auto's outcome and the warnings.
 */
#include "Aide.h"
#include "Commandes.h"
#include "Progression.h"
#include "RenduFichier.h"
#include "SortieStandard.h"

#include <iostream>
#include <memory>

namespace velmora::cli
{

int commandeRendu(const Arguments& args)
{
    OptionsRendu o;
    {
        // The options are checked against the plug-in's own parameters.
        VelmoraProcessor modele(VelmoraProcessor::Lien::Aucun);
        o = lireOptionsRendu(args, modele.parametres);
    }
    if (o.aide)
        return afficherAide("render");
    std::unique_ptr<Progression> progression;
    const auto bilan = rendreFichier(o, nullptr,
                                     [&](juce::int64 ecrits, juce::int64 promis, double)
                                     {
                                         // The bar is made on the first call, since the promised
                                         // length is known only once rendreFichier has opened the
                                         // input.
                                         if (progression == nullptr)
                                             progression = std::make_unique<Progression>(promis);
                                         progression->avancer(ecrits);
                                     });
    if (progression != nullptr)
        progression->terminer();
    // Ends the bar's line before the messages below reach stderr too.
    progression.reset();

    if (bilan.issueAuto.has_value())
        ecrireErreur(bilan.issueAuto->texte.toStdString());
    avertir(bilan, {});
    return SUCCES;
}

} // namespace velmora::cli
