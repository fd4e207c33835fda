// Browser paths come from the user's typing, from stored browser state and from other programs' drops. The
// bytes are such a path: the tree it addresses is looked for among two trees, and the directory it names is
// looked for in each of them.

#include "fuzz/FuzzTarget.h"

#include "core/meta/Registration.h"
#include "gui/core/CustomTrees.h"

TELMORA_FUZZ_TARGET(custom_tree_path) {
  fuzRegisterMetadata();
  static const bool s_bRegistered = [] {
    mdRunRegistrations("EngineGui");
    return true;
  }();
  (void)s_bRegistered;
  struct CCleanUp {
    ~CCleanUp() { guiDeleteCustomTrees(); }
  } cu;
  CCustomTree *pctModels = guiCreateCustomTree("Models");
  CCustomTree *pctOther = guiCreateCustomTree("Other");
  CCustomTreeDirectory *pctdProps = pctModels->ct_ctdRootDirectory.CreateDirectory("Props");
  pctdProps->CreateDirectory("Crates");
  pctdProps->AddFile("Models/Props/Lamp.mdl");
  pctOther->ct_ctdRootDirectory.CreateDirectory("Props");

  const std::string strPath = fuzText(pubData, slSize);
  CCustomTree *pct = guiFindCustomTree(strPath.c_str());
  if (pct != nullptr) {
    CCustomTreeDirectory *pctd = pct->FindDirectory(strPath.c_str());
    if (pctd != nullptr) pctd->GetPath();
  }
  pctModels->FindDirectory(strPath.c_str());
  pctOther->FindDirectory(strPath.c_str());
}
