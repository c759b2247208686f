#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora
{

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF. The length of the valid
// sequence starting at o[i] (i < n), its code point in `point`; 0 when the bytes there are not
// one.
inline std::size_t sequenceUtf8(const unsigned char* o, std::size_t n, std::size_t i,
                                std::uint32_t& point) noexcept
{
    const unsigned c = o[i];
    if (c < 0x80)
    {
        point = c;
        return 1;
    }
    std::size_t suite = 0;
    std::uint32_t minimum = 0;
    if ((c & 0xE0) == 0xC0)
    {
        suite = 1;
        point = c & 0x1F;
        minimum = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        suite = 2;
        point = c & 0x0F;
        minimum = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        suite = 3;
        point = c & 0x07;
        minimum = 0x10000;
    }
    else
        return 0;
    if (n - i <= suite)
        return 0;
    for (std::size_t k = 1; k <= suite; ++k)
    {
        const unsigned d = o[i + k];
        if ((d & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (d & 0x3F);
    }
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return suite + 1;
}

// Whether the whole text is strict UTF-8. Text from outside (state blobs, link payloads) is
// checked with this before the framework's readers see it.
inline bool utf8Strict(const unsigned char* o, std::size_t n) noexcept
{
    std::uint32_t point = 0;
    for (std::size_t i = 0; i < n;)
    {
        const std::size_t k = sequenceUtf8(o, n, i, point);
        if (k == 0)
            return false;
        i += k;
    }
    return true;
}

} // namespace velmora
