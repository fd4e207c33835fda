#pragma once
// Replacement creators: what stands in for a resource that cannot be loaded. A creator is registered for a
// class and serves that class and every class derived from it that has no creator of its own.

#include "core/base/Ident.h"

class CResource;

using FReplacementCreator = CResource *(*)();

void resRegisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate);
// Removes the pair; a pair that is not registered changes nothing.
void resUnregisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate);
// A new replacement from the creator of the class or of the nearest class it derives from; null when there is
// none or the creator throws (logged).
CResource *resCreateReplacement(IDENT idClass);
