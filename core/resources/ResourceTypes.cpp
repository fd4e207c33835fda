/*
 * Keeps a process-wide table of rows that describe resource classes: group, file mask and display
 * strings under a class name. One service makes the empty table, a second adds the core's own row
 * and a replacement creator for CResource, and other code can add or remove rows through the same
 * two functions. Lookups compare class names first and turn to the metadata for questions of
 * inheritance. The table has to exist before rows are added, since without it the functions that
 * use it report once and do nothing.
 */
#include "core/resources/ResourceTypes.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceReplacement.h"

MD_MODULE("Core");

SVC_DECLARE_SERVICE(ResourceBrowseInfo, Application, 0, 100, SST_AUTOMATIC, resCreateResourceTypeRegistry,
                    resDeleteResourceTypeRegistry);
// Its start function pushes into the registry, so the registry's service has to have started;
// otherwise the core row is dropped.
SVC_DECLARE_SERVICE(Resource, Application, 11, 100, SST_AUTOMATIC, resRegisterCoreResourceTypes,
                    resUnregisterCoreResourceTypes);

namespace {

constexpr INDEX REGISTRY_GROW_STEP = 16;

CStaticStackArray<CResourceTypeInfo> *g_paRegistry = nullptr;

CResourceTypeInfo MakeRow(const char *strClass, const char *strGroup, const char *strMask, const char *strClasses,
                          const char *strSingular) {
  return CResourceTypeInfo{strClass, strGroup, strMask, strClasses, strSingular};
}

bool RowsEqual(const CResourceTypeInfo &rti1, const CResourceTypeInfo &rti2) {
  return rti1.rti_strClass == rti2.rti_strClass && rti1.rti_strGroup == rti2.rti_strGroup &&
         rti1.rti_strMask == rti2.rti_strMask && rti1.rti_strClasses == rti2.rti_strClasses &&
         rti1.rti_strSingular == rti2.rti_strSingular;
}

// Whether the metadata knows the row's class as the given class or one of its bases.
bool IsBaseOf(const CResourceTypeInfo &rti, CDataType *pdtClass) {
  CDataType *pdtRow = mdtFindTypeByName(rti.rti_strClass);
  return pdtRow != nullptr && mdtIsDerivedFrom(pdtClass, pdtRow);
}

CResource *CreateDummyResource() { return memNew<CDummyResource>(); }

} // namespace

// A second call keeps the existing registry and its rows.
void resCreateResourceTypeRegistry() {
  if (g_paRegistry != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  g_paRegistry = memNew<CStaticStackArray<CResourceTypeInfo>>();
  g_paRegistry->ssa_ctGrowStep = REGISTRY_GROW_STEP;
}

void resDeleteResourceTypeRegistry() {
  memDelete(g_paRegistry);
  g_paRegistry = nullptr;
}

// Hands out the live list, not a copy; null before creation and after deletion.
CStaticStackArray<CResourceTypeInfo> *resGetResourceClassList() { return g_paRegistry; }

// Rows are not checked for duplicates; a repeated registration adds a second equal row.
void resRegisterResourceType(const char *strClass, const char *strGroup, const char *strMask,
                             const char *strClasses, const char *strSingular) {
  if (g_paRegistry == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  g_paRegistry->Push(MakeRow(strClass, strGroup, strMask, strClasses, strSingular));
}

// All five strings must match the registered row. Only the first equal row goes, so a row
// registered twice needs two calls.
void resUnregisterResourceType(const char *strClass, const char *strGroup, const char *strMask,
                               const char *strClasses, const char *strSingular) {
  if (g_paRegistry == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CResourceTypeInfo rti = MakeRow(strClass, strGroup, strMask, strClasses, strSingular);
  for (INDEX i = 0; i < g_paRegistry->Count(); i++) {
    if (!RowsEqual((*g_paRegistry)[i], rti)) continue;
    g_paRegistry->Delete(i);
    return;
  }
}

// Returns FALSE with a catch-all row under the asked name when nothing matches; without a registry
// rti is left untouched.
BOOL resGetResourceTypeInfo(const char *strClass, CResourceTypeInfo &rti, BOOL bOrBase) {
  if (g_paRegistry == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CStaticStackArray<CResourceTypeInfo> &arti = *g_paRegistry;
  for (const CResourceTypeInfo &rtiRow : arti) {
    if (rtiRow.rti_strClass == strClass) {
      rti = rtiRow;
      return TRUE;
    }
  }
  // Without bOrBase the type stays null, which skips the search through bases.
  CDataType *pdtClass = bOrBase ? mdtFindTypeByName(strClass) : nullptr;
  if (pdtClass != nullptr) {
    // The latest registration wins: a subsystem's row is found before the core's.
    for (INDEX i = arti.Count() - 1; i >= 0; i--) {
      // Registration order decides, not closeness: if C derives from B and B from A, and A's row
      // came after B's, C gets A's row.
      if (!IsBaseOf(arti[i], pdtClass)) continue;
      rti = arti[i];
      return TRUE;
    }
  }
  rti = CResourceTypeInfo{strClass, "All resources", "*.*", "*", ""};
  return FALSE;
}

// Appends to the caller's array without clearing it.
void resGetDerivedResourceTypes(const char *strClass, CStaticStackArray<CResourceTypeInfo> &arti) {
  if (g_paRegistry == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CDataType *pdtClass = mdtFindTypeByName(strClass);
  if (pdtClass == nullptr) return;
  for (const CResourceTypeInfo &rti : *g_paRegistry) {
    CDataType *pdtRow = mdtFindTypeByName(rti.rti_strClass);
    // The class itself is left out, as are rows whose class the metadata does not know.
    if (pdtRow == nullptr || pdtRow == pdtClass || !mdtIsDerivedFrom(pdtRow, pdtClass)) continue;
    arti.Push(rti);
  }
}

void resGetResourceTypes(CStaticStackArray<CResourceTypeInfo> &arti) {
  if (g_paRegistry == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (const CResourceTypeInfo &rti : *g_paRegistry) arti.Push(rti);
}

void resRegisterCoreResourceTypes() {
  resRegisterResourceType("CResource", "Resource", "*.rsc", "CResource", "Resource");
  resRegisterReplacementCreator(IDENT("CResource"), &CreateDummyResource);
}

// The strings and the function must repeat those used at registration, or the row stays.
void resUnregisterCoreResourceTypes() {
  resUnregisterReplacementCreator(IDENT("CResource"), &CreateDummyResource);
  resUnregisterResourceType("CResource", "Resource", "*.rsc", "CResource", "Resource");
}
