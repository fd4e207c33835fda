#pragma once
// The occlusion-query pool: the rendering code asks whether an object was visible in an earlier frame. A
// query is found again by a 32-bit key that the caller gives, made unique per draw port by mixing in the
// current draw port's key. Queries whose results are ready are recycled, and queries that nobody asks about
// age out, a window of 32 records a frame. Everything does nothing unless the API supports occlusion queries
// (GFX_OCCLUSION_QUERIES). Main thread only.

#include "core/base/Types.h"

// The pool's capacity, held to 64..4096 when the pool reads it.
extern INDEX gfx_ctMaxOcclusionQueries;
// Looks a result up two frames after its query instead of one.
extern BOOL gfx_bRelaxedOcclusionTest;

// Sets the pool up at the capacity setting (releasing a pool that exists).
void gfxInitOcclusionQueries();
// Releases every query with the API and frees the pool.
void gfxReleaseOcclusionQueries();
// Takes a record and starts its API query; FALSE when the pool has no room for it. fThreshold is the share of
// visibility (0..1) that the caller counts as visible; a full pool gives way only to a threshold of 1.
BOOL gfxBeginOcclusionTest(ULONG ulKey, FLOAT fThreshold, UBYTE ubTag);
// Ends the running query.
void gfxEndOcclusionTest();
// Records a known answer without an API query.
BOOL gfxAddOcclusionResult(ULONG ulKey, BOOL bVisible, FLOAT fThreshold, UBYTE ubTag);
// TRUE when the result is available (an unknown key counts as available and writes nothing); then writes the
// visible pixel count (0x7FFFFFFF for a known visible answer) and the tag when asked, and frees the record.
// The flag goes to the API as it is.
BOOL gfxGetOcclusionResult(ULONG ulKey, ULONG *pulPixels, UBYTE *pubTag, BOOL bFlag);
// The per-frame upkeep, run by the swap.
void gfxUpdateOcclusionQueries();

// For the report and tests: the capacity in force (0 without a pool), the records in use and the high mark.
INDEX gfxGetOcclusionQueryCapacity();
INDEX gfxCountOcclusionQueriesInUse();
INDEX gfxGetOcclusionQueryHighMark();
