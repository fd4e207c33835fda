#pragma once
// Replacement creators: what stands in for a resource that cannot be loaded, so that a reference to a missing
// texture or sound still leads somewhere. A creator is registered for one class; a class may have several
// registrations, the latest one serves. A replacement carries the replacement mark (RSF_REPLACEMENT).

#include "core/base/Ident.h"
#include "core/base/Types.h"

class CResource;

// The replacement mark in the resource's flag word (CResource::rs_ulReserved).
inline constexpr ULONG RSF_REPLACEMENT = 0x1;

using FReplacementCreator = CResource *(*)();

void resRegisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate);
// Removes the latest equal pair; a pair that is not registered changes nothing.
void resUnregisterReplacementCreator(IDENT idClass, FReplacementCreator pfCreate);
// A new replacement for a registered class, or null; never throws.
// - the latest creator registered for exactly this class;
// - for an abstract class, the creator of the first class derived from it (in registration order) that has
//   one, then a default object of its first concrete derived class;
// - for any other class, a default object of the class.
// An unknown class, a creator that gives nothing, and an object that is not a resource are broken
// expectations (code guard); a creation that throws is logged as an error.
CResource *resCreateReplacement(IDENT idClass);
