#pragma once
// What the carrier's units share among themselves and nobody else uses.

#include "core/base/Ident.h"

inline constexpr const char *CARRIER_HANDLER = "CommandHandler.CarrierPanel";
// The description of every callback a carrier registers.
inline constexpr const char *CARRIER_DESC = "Desc.CarrierPanel";

// "Message.ActivateAnyCargo", made once.
const IDENT &cpActivateAnyCargoMessage();
