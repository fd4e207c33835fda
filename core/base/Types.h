#pragma once
// The engine's scalar types. INDEX and BOOL are 32-bit signed integers; every size that a file format
// fixes is one of these, read and written field by field.

#include <cstddef>
#include <cstdint>

using SBYTE = std::int8_t;
using UBYTE = std::uint8_t;
using CHAR = char;
using SWORD = std::int16_t;
using UWORD = std::uint16_t;
using SLONG = std::int32_t;
using ULONG = std::uint32_t;
using SQUAD = std::int64_t;
using UQUAD = std::uint64_t;
using FLOAT = float;
using DOUBLE = double;
using INDEX = std::int32_t;
using BOOL = std::int32_t;
// A 32-bit colour: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
using COLOR = std::uint32_t;
// A 16-bit code unit of wide text; a type of its own so that the formatter can tell it from a number.
using WCHAR = char16_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Number of elements of a C array.
#define ARRAYCOUNT(array) (INDEX(sizeof(array) / sizeof((array)[0])))
