#pragma once
// Teardown of a resource file: its resources are destroyed, and the reference cycles among the objects that
// they let go of are broken, so that objects kept alive only by one another are freed too.
//
// While a teardown runs, every release that leaves an object still referenced records the object (unless it
// is a resource that belongs to a file or is exposed). After the file's resources are gone each recorded object
// that still exists is looked at: when the object graph it owns explains all of its references (nothing
// outside holds it), the smart pointers inside that graph are cleared and whatever only the cycle kept goes.

#include "core/base/DynamicContainer.h"

class CResourceFile;
class CSmartObject;

// Deletes the file's resources (CResourceFile calls it when it is destroyed, and a derived file that must
// free them earlier). A teardown started while another runs is a broken expectation: the file's resources
// are then deleted without looking for cycles.
void resDeleteFileResources(CResourceFile *prf);
// The reference tracker, installed in CSmartObject::Release while a teardown runs: records an object that
// lost a reference and is still referenced, once, unless it is a resource of a file or an exposed one.
// Outside a teardown, and for releases on other threads, it does nothing.
void resTrackReference(CSmartObject *pso);
// Clears every reference that the objects of the files hold to resources of the same files, so that a group
// of files that refer to one another can be deleted in any order.
void resReleaseReferencesAmongFiles(const CDynamicContainer<CResourceFile> &crf);
