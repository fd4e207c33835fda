/*
 * Registers the binding types with the metadata system, from the flags and a single control up to
 * CInputBindings, which owns the whole set. Resolved device pointers and a command's run-time
 * values are not listed, so they are not part of the described data.
 */
#include "engine/input/InputBindings.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/input/InputDevices.h"

MD_MODULE("Engine");

MD_BEGIN_ENUM(InputCommandFlags)
  MD_VALUE(ICF_NONE)
  MD_VALUE(ICF_READONLY_PC)
  MD_VALUE(ICF_READONLY_XBOX)
  MD_VALUE(ICF_READONLY_UNIX)
  MD_VALUE(ICF_HIDDEN)
MD_END_ENUM();

MD_BEGIN_CLASS(CBoundControl, void, 1, MDO_CREATABLE)
  MD_MEMBER(bct_strDevice, "1")
  MD_MEMBER(bct_strControl, "2")
  MD_MEMBER(bct_strModDevice, "3")
  MD_MEMBER(bct_strModControl, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(CBoundCommand, void, 1, MDO_CREATABLE)
  MD_MEMBER(bcm_idCommand, "1")
  MD_MEMBER(bcm_abctControls, "2")
  MD_MEMBER(bcm_strCommandHRF, "3")
  MD_MEMBER(bcm_ulFlags, "4")
  MD_MEMBER(bcm_slSortOrder, "5").Type("SLONG")
MD_END_CLASS();

MD_BEGIN_CLASS(CInputBindingsData, void, 1, MDO_CREATABLE)
  MD_MEMBER(ibd_abcmCommands, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CInputBindings, void, 1, MDO_CREATABLE)
  MD_MEMBER(ib_pibdData, "1").Flags(SMF_OWNED)
MD_END_CLASS();

// The header deletes copying, so no copied object can hold the same ib_pibdData and free it twice.
CInputBindings::~CInputBindings() { memDelete(ib_pibdData); }

// The table's blocks belong to the game's binding code, which describes them itself.
MD_BEGIN_CLASS(CControlBlockTable, void, 1, MDO_CREATABLE)
MD_END_CLASS();
