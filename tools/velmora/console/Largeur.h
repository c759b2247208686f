#pragma once

#include <string>
#include <string_view>

// Text in terminal columns. Plain C++; the widths follow the C library's tables for the
// current locale (set to a UTF-8 one by the console).
namespace velmora::console
{

// The text with every control character (C0, DEL, C1) and every byte that is not UTF-8 replaced
// by U+FFFD, so that nothing a peer sends can move the cursor or change the terminal's state.
std::string affichable(std::string_view utf8);

// Columns the text takes; a character the tables do not know counts as one.
int largeur(std::string_view utf8);

// The text cut to at most `colonnes` columns, ending in "…" when it was cut.
std::string ajuster(std::string_view utf8, int colonnes);

// The text cut and padded with spaces to exactly `colonnes` columns, to the right when
// aDroite, else to the left.
std::string caler(std::string_view utf8, int colonnes, bool aDroite);

} // namespace velmora::console
