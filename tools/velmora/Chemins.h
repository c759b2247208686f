#pragma once

#include <string>

// Paths are bytes, from the command line or a folder's entries to the system calls: nothing is
// decoded, expanded ('~', '$') or made absolute on the way, so the file opened or written is
// the one the user named, whatever its name holds. What the user reads is a rendering made
// from them, and nothing rendered ever goes back into a path.

namespace velmora::cli
{

// For a terminal (messages, tables): valid UTF-8 as it is; each byte that does not belong to a
// valid sequence, and each control character (which could end a line or drive the terminal),
// as U+FFFD.
std::string afficher(const std::string& octets);
// For text that is escaped afterwards (JSON): only the invalid bytes become U+FFFD.
std::string enUtf8(const std::string& octets);
bool estUtf8(const std::string& octets);
// Each byte as two lowercase hexadecimal digits: how a report carries a name that is not UTF-8.
std::string enHexadecimal(const std::string& octets);

// The last component ("b.wav" for "a/b.wav", "" for "a/").
std::string nomDe(const std::string& chemin);
// The folder that holds it: "a" for "a/b.wav" and "a/b/", "." for "b.wav", "/" for "/b.wav".
std::string dossierDe(const std::string& chemin);
// The path of `nom` inside `dossier`.
std::string joindre(const std::string& dossier, const std::string& nom);
// The path from the root: the working folder's bytes before a relative path ("./" dropped).
std::string absolu(const std::string& chemin);
// The extension without its dot, ASCII letters in lower case; "" when the name has none (a
// name that only starts with a dot has none).
std::string extensionDe(const std::string& nom);
// The name without its extension and dot.
std::string sansExtension(const std::string& nom);
// The name as a case-insensitive file system (exFAT, CIFS, HFS+) compares it: two names with
// the same key may be one file there.
std::string cleSansCasse(const std::string& nom);

} // namespace velmora::cli
