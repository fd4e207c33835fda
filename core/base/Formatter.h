#pragma once
// The engine's formatter and scanner. A format holds numbered placeholders ("%1", "%2", ...) that name the
// tagged arguments (FormatArgs.h) in any order, any number of times; "%%" stands for one "%". A placeholder
// finds its argument by number, so one argument list can be printed or scanned again and again.

#include "core/base/FormatArgs.h"
#include "core/base/Types.h"

// Receives each output character of the print engine.
using FPrintOutput = void (*)(char ch, void *pArgument);
// Stores the next input character in *pch (0 at the end of the input) and returns whether there was one.
using FScanInput = bool (*)(char *pch, void *pArgument);

// Prints a format through a callback. Returns true when every placeholder printed; a placeholder whose argument
// is missing or invalid prints nothing, makes the result false and the rest of the format still prints.
bool strPrintEngine(FPrintOutput pfOutput, void *pArgument, const char *strFormat, const CFormatArgs &args);

// Reads input by a format into the variables that pointer-tagged arguments name. Returns false at the first
// mismatch (variables filled before it keep their values).
bool strScanEngine(FScanInput pfInput, void *pArgument, const char *strFormat, const CFormatArgs &args);

// Scans a C string: the number of characters consumed, or -1 when the scan failed.
INDEX strScanFV(const char *str, const char *strFormat, const CFormatArgs &args);
template <class... Args> INDEX strScanF(const char *str, const char *strFormat, const Args &...args) {
  return strScanFV(str, strFormat, fmtPack(args...));
}
