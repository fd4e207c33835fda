#pragma once
// The engine's containers: CStaticArray, CStaticStackArray, CDynamicContainer, CKeyedHashTable and
// CIntrusiveList.

#include "core/base/DynamicContainer.h"
#include "core/base/IntrusiveList.h"
#include "core/base/KeyedHashTable.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
