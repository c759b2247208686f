#pragma once

namespace velmora
{

// Deepest element nesting a state text may have; ours has two levels (root and PARAM).
inline constexpr int PROFONDEUR_ETAT_MAX = 64;

// Whether the framework's XML reader can be given this state blob without danger. It steps
// over the continuation bytes a UTF-8 lead byte announces without looking at them, so a
// malformed sequence near the end makes it read past the text; it, the tree conversion and
// the element destructors recurse once per nesting level, so a deeply nested text overflows
// the stack; and a processing instruction followed by text inside an element makes it loop
// forever; and a hexadecimal character reference not closed by ';' makes it step over the
// text's end. False when the text the reader would see (after the 8-byte header, at most the
// announced length) is not strict UTF-8, nests deeper than PROFONDEUR_ETAT_MAX, holds a
// processing instruction after the first element has opened, or holds a "&#x" that is not
// 1 to 8 hex digits then ';'. A blob the reader would refuse
// anyway (too short, wrong header) is passed as readable.
bool etatLisible(const void* donnees, int taille);

} // namespace velmora
