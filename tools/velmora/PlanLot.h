#pragma once

#include "Options.h"

#include <string>
#include <vector>

namespace velmora::cli
{

// One input of a batch and the files it gives, paths as bytes.
struct FichierLot
{
    std::string nom; // its name in IN_DIR
    std::string entree, sortie;
    std::string image; // empty without --pictures
};

// What a batch will read and write, decided before anything is written.
struct PlanLot
{
    std::vector<FichierLot> fichiers;                // by name, byte order
    std::vector<std::string> nonAudio, nonReguliers; // names skipped, by name
    bool creerDossierSortie = false;                 // OUT_DIR does not exist yet
};

// Lists IN_DIR (its regular files with an audio extension are the inputs; folders are passed
// over, anything else is skipped) and plans every output, picture and the report against every
// input and the --state file, following links and comparing files by device and inode, names in
// OUT_DIR without regard to case (as exFAT or CIFS would). Refuses, one line per problem: an
// output or picture that is a link, is an input or the state file, or cannot be written; two
// outputs that could be one file; a report that is any of those files or cannot be written.
// Nothing is written, not even OUT_DIR. Throws Erreur.
PlanLot planifierLot(const OptionsLot& o);

} // namespace velmora::cli
