#pragma once

#include "AutoFichier.h"
#include "Options.h"

#include "analysis/Analyseur.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::cli
{

// What the loudness columns of a batch need, measured while a file renders: the input and the
// output (non-finite samples as silence), and the input's energy in each whole second.
struct MesuresRendu
{
    tolvren::Analyseur entree, sortie;
    std::vector<double> carresParSeconde;
    double frequence = 0.0;

    // The first frame of the input's loudest whole second (0 for a file under a second).
    juce::int64 debutSecondeLaPlusForte() const;
};

// What rendering one file did.
struct BilanRendu
{
    double frequence = 0.0;
    int canaux = 0;
    juce::int64 trames = 0; // read from IN and written to OUT
    std::string manque;     // Entree::manque(), the warning for a file cut short
    std::optional<IssueAuto> issueAuto;
    juce::int64 ecretes = 0; // samples clipped in a 24-bit OUT
    float crete = 0.0f;      // OUT's sample peak before any clipping, linear
    juce::MemoryBlock etat;  // the processor's state the file was rendered with
    // Each parameter's value as the window shows it, with its unit, by identifier.
    juce::StringPairArray reglages;
    std::vector<float> valeurs; // the same values, in IDS_PARAMETRES order
};

// Renders o.entree to o.sortie with every guarantee of `render`: paths that would write over
// one of the command's own files are refused, OUT is lined up with IN frame for frame and has
// its length, and it is written aside then renamed into place. Settings: --state, then the
// options and --auto in their order (Auto hears the file with o.nomPiste as track name);
// --save-state is written once OUT is in place. mesures, when given, is filled as the file
// plays; avancer is told the frames written so far, the frames the header promises (0 if
// unknown) and the rate. Any thread while the message thread dispatches. Throws Erreur.
BilanRendu rendreFichier(const OptionsRendu& o, MesuresRendu* mesures,
                         const std::function<void(juce::int64, juce::int64, double)>& avancer);

// "+1.25" or "-3.00": a linear gain in dB with its sign, two decimals.
juce::String enDecibels(float gain);

// The warnings of a rendered file on stderr (a file cut short, clipping in a 24-bit OUT), each
// line after `prefixe` (empty for render, the file's name for a batch).
void avertir(const BilanRendu& b, const std::string& prefixe);

} // namespace velmora::cli
