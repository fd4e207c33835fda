#pragma once
// The registry of resource types: for each resource class, the five texts by which browsers and loaders
// present it. Each subsystem registers its rows when its module or service starts and unregisters them when
// it stops. The registry exists while the service "ResourceBrowseInfo" runs; called outside that time every
// operation does nothing (and answers false), reported once per operation as a code guard.
//
// The registry has no lock: rows are added and removed by the start and stop of services and modules.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "core/base/Types.h"

struct CResourceTypeInfo {
  CString rti_strClass;    // "CTexture"
  CString rti_strGroup;    // the group shown to users: "Textures"
  CString rti_strMask;     // masks of its files separated by ";": "*.wav;*.mp3;*.ogg"; "" when it has none
  CString rti_strClasses;  // the classes that may be created for it, separated by ";"
  CString rti_strSingular; // the name of one, shown to users: "Texture"
};

// Appends a row.
void resRegisterResourceType(const char *strClass, const char *strGroup, const char *strMask,
                             const char *strClasses, const char *strSingular);
// Removes the first row whose five texts all equal these (without case); later rows move up one place.
void resUnregisterResourceType(const char *strClass, const char *strGroup, const char *strMask,
                               const char *strClasses, const char *strSingular);
// The row of the class (without case). Without one and with bOrBase, the last registered row whose class the
// metadata knows as a base of the given class. Without either the answer is false and the row holds the
// class, "All resources", "*.*" and "*".
BOOL resGetResourceTypeInfo(const char *strClass, CResourceTypeInfo &rti, BOOL bOrBase);
// Appends every row whose class the metadata knows, is not the class itself and derives from it; nothing when
// the metadata has no class of that name.
void resGetDerivedResourceTypes(const char *strClass, CStaticStackArray<CResourceTypeInfo> &arti);
// Appends every row.
void resGetResourceTypes(CStaticStackArray<CResourceTypeInfo> &arti);

// Start and stop of "Service.ResourceBrowseInfo": the registry is made empty (grow step 16), and deleted with
// its rows.
void resCreateResourceTypeRegistry();
void resDeleteResourceTypeRegistry();
// The registry itself, the list of resource class registrations in order of registration; null while the
// service is stopped.
CStaticStackArray<CResourceTypeInfo> *resGetResourceClassList();
// Start and stop of "Service.Resource": the row of CResource and the replacement creator of CResource, which
// builds an empty CDummyResource.
void resRegisterCoreResourceTypes();
void resUnregisterCoreResourceTypes();
