#pragma once
// The option words that the application hands to the core at entry ("nozips attachedzip norootdir",
// "notimer"). They are one plain text: a word is on when it occurs anywhere in it, compared without regard to
// case, so "nozips" also turns on "zips".

#include "core/base/Types.h"

// Keeps a copy of the option string.
void corSetOptions(const char *strOptions);
const char *corGetOptions();
// Whether the word occurs anywhere in the option string, without regard to case; never for an empty word.
BOOL corHasOption(const char *strWord);
