#pragma once

#include <string>
#include <string_view>

// Text in terminal columns. Plain C++; the widths follow the C library's tables for the
// current locale (set to a UTF-8 one by the console). Text from a peer is made safe to print
// (cli::afficher) before it is measured.
namespace velmora::console
{

// Columns the text takes; a character the tables do not know, or a byte that is not UTF-8,
// counts as one.
int largeur(std::string_view utf8);

// The text cut to at most `colonnes` columns, ending in "…" when it was cut.
std::string ajuster(std::string_view utf8, int colonnes);

// The text cut and padded with spaces to exactly `colonnes` columns, to the right when
// aDroite, else to the left.
std::string caler(std::string_view utf8, int colonnes, bool aDroite);

} // namespace velmora::console
