#pragma once
// Classes for the object collection and cloning tests, declared and registered (under the test module) the
// way every module does it. Every object of them is tracked, so a test can find and free whatever a clone
// made, and nothing depends on an owner deleting its children.

#include "core/base/DynamicContainer.h"
#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"

#include <set>
#include <string>
#include <vector>

class CResourceFile;

// Stand-ins for the object layer's counted reference and weak handle: the same memory (one pointer to the
// smart object, one 32-bit handle), described by the same metadata kinds. The tests count references
// through the hooks they install.
template <class T> struct CMcRef {
  T *ref_p = nullptr;
};
template <class T> struct CMcWeak {
  ULONG weak_ulHandle = 0;
};
template <class T> struct CMetaTypeOf<CMcRef<T>> : CMetaCompositeOf<DTT_SMARTPOINTER, CMcRef<T>, T> {
  static CString Name() { return "CMcRef<" + CMetaTypeOf<T>::Name() + ">"; }
};
template <class T> struct CMetaTypeOf<CMcWeak<T>> : CMetaCompositeOf<DTT_HANDLE, CMcWeak<T>, T> {
  static CString Name() { return "CMcWeak<" + CMetaTypeOf<T>::Name() + ">"; }
};

// Every live object of the classes below.
class CMcTracked : public CObject {
  MD_DECLARE_CLASS(CMcTracked)
public:
  CMcTracked() { Live().insert(this); }
  CMcTracked(const CMcTracked &) = delete;
  CMcTracked &operator=(const CMcTracked &) = delete;
  ~CMcTracked() override { Live().erase(this); }
  static std::set<CMcTracked *> &Live() {
    static std::set<CMcTracked *> s_set;
    return s_set;
  }
  static bool IsLive(const void *p) { return Live().count(static_cast<CMcTracked *>(const_cast<void *>(p))) != 0; }
  // Deletes every tracked object (a test's leftovers and what its clones made).
  static void DeleteAll();
};

// A counted object; the tests' reference hooks count in it.
class CMcShared : public CMcTracked {
  MD_DECLARE_CLASS(CMcShared)
public:
  INDEX sh_ctReferences = 0;
  INDEX sh_iValue = 0;
};

// A resource of the tests' resource hooks: in a file or free-standing, possibly referring to another one.
class CMcResource : public CMcShared {
  MD_DECLARE_CLASS(CMcResource)
public:
  CResourceFile *rs_prfFile = nullptr; // null: free-standing
  CMcRef<CMcResource> rs_rTexture;
  CMcRef<CMcResource> rs_rDetail;
};

// A proxy of the tests' hooks: stands for a resource and resolves to rx_presActual.
class CMcProxy : public CMcResource {
  MD_DECLARE_CLASS(CMcProxy)
public:
  CMcResource *rx_presActual = nullptr; // not a member: what the resolution yields
};

// An embedded record with a post-clone hook.
struct CMcPart {
  MD_DECLARE_STRUCT(CMcPart)
public:
  INDEX pt_iId = 0;
  void OnPostClone();
};

// The node of the test graphs.
class CMcNode : public CMcTracked {
  MD_DECLARE_CLASS(CMcNode)
public:
  CMcNode *nd_pLink = nullptr;   // a plain reference
  CMcNode *nd_pFirst = nullptr;  // owned
  CMcNode *nd_pSecond = nullptr; // owned
  INDEX nd_iValue = 0;
  CString nd_strName;
  FLOAT nd_afPair[2] = {0, 0};
  CStaticArray<INDEX> nd_aiNumbers;
  CDynamicContainer<CMcNode> nd_cChildren; // owned
  CDynamicContainer<CMcNode> nd_cSeen;     // plain references
  CMcRef<CMcShared> nd_rShared;
  CMcWeak<CMcNode> nd_wNode;
  CMcNode *nd_pEdit = nullptr;      // owned, editor data
  CMcNode *nd_pTemporary = nullptr; // owned, temporary
  CMcNode *nd_pNoCopy = nullptr;    // owned, not copied
  CMcNode *nd_pNoClip = nullptr;    // owned, left out of the clipboard
  INDEX nd_iNoCopy = 7;             // not copied
};

// A node whose post-clone hook records its name and what it sees of its copy, and embeds a part with a
// hook of its own.
class CMcHookedNode : public CMcNode {
  MD_DECLARE_CLASS(CMcHookedNode)
public:
  CMcPart hn_ptPart;
  void OnPostClone();
  // The objects whose hook ran, in order.
  static std::vector<const CMcHookedNode *> &Hooked() {
    static std::vector<const CMcHookedNode *> s_aphn;
    return s_aphn;
  }
};

// A node of a class below a hooked one, without a hook of its own: its base's hook runs.
class CMcHookedLeaf : public CMcHookedNode {
  MD_DECLARE_CLASS(CMcHookedLeaf)
public:
  INDEX hl_iExtra = 0;
};

// Editor-only data (DTF_EDITONLY): reached as edit data whatever refers to it.
class CMcEditOnly : public CMcNode {
  MD_DECLARE_CLASS(CMcEditOnly)
public:
  INDEX eo_iValue = 0;
};

// Collects its contents itself (DTFN_COLLECT): a hidden node that no member describes, then its members.
class CMcCustom : public CMcTracked {
  MD_DECLARE_CLASS(CMcCustom)
public:
  INDEX cu_iValue = 0;
  CMcNode *cu_pHidden = nullptr; // not a member
};

// Copies itself (DTFN_COPY): first its owned value node as a clone of its own, the way a variant copies its
// value, then its node part generically, then its value times ten.
class CMcCopying : public CMcNode {
  MD_DECLARE_CLASS(CMcCopying)
public:
  INDEX cp_iValue = 0;
  CMcNode *cp_pValue = nullptr; // owned through the copy operation, not a member
};

// Makes a default owned child in its constructor.
class CMcWithDefault : public CMcTracked {
  MD_DECLARE_CLASS(CMcWithDefault)
public:
  CMcNode *wd_pChild;
  CMcWithDefault();
};

// Cannot be created by the metadata (no create operation).
class CMcFixed : public CMcTracked {
  MD_DECLARE_CLASS(CMcFixed)
public:
  CMcNode *fx_pChild = nullptr; // owned
};

// Raw records in an array, counting the visits of the collection.
struct CMcRawPoint {
  MD_DECLARE_STRUCT(CMcRawPoint)
public:
  FLOAT rp_fX = 0;
  FLOAT rp_fY = 0;
  static inline INDEX s_ctCollected = 0;
};

class CMcSized : public CMcTracked {
  MD_DECLARE_CLASS(CMcSized)
public:
  CStaticArray<CMcRawPoint> sz_aPoints;
  INDEX sz_iCount = 0;
};

// A record that the metadata cannot make (no create operation), and an array of them.
struct CMcPlain {
  MD_DECLARE_STRUCT(CMcPlain)
public:
  INDEX pl_iValue = 0;
};

class CMcPlainArray : public CMcTracked {
  MD_DECLARE_CLASS(CMcPlainArray)
public:
  CStaticArray<CMcPlain> pa_aPlain;
  INDEX pa_iValue = 0;
};

// A record whose copy operation throws while its source is armed: a member copy that fails halfway through
// a clone.
struct CMcBomb {
  MD_DECLARE_STRUCT(CMcBomb)
public:
  INDEX bm_bArmed = 0;
};

// An owner that deletes the children it owns (while they are live), as the engine's classes do.
class CMcOwner : public CMcTracked {
  MD_DECLARE_CLASS(CMcOwner)
public:
  CMcTracked *ow_pFirst = nullptr; // owned
  CMcBomb ow_bmBomb;
  CMcTracked *ow_pSecond = nullptr; // owned
  ~CMcOwner() override;
};

// What the hooks and collect operations of these classes record, in order.
std::vector<std::string> &mcCalls();
