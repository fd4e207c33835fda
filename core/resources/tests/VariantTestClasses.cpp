/*
 * Registers a small class family with the type system, so that variant tests have real classes and
 * a callable member function, and keeps a record of console output. vtSetUp runs the registrations
 * in order and then hands GetSides to the shape's type by hand: one function type is put in the
 * shape's own list and also declared with its native stub. Calls reach the stub through the shared
 * call stack. The record's queries go through Lines, which ends an open console line before
 * reading the log watch.
 */
#include "VariantTestClasses.h"

#include "core/base/ElementBlock.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/resources/Handle.h"

#include <cstring>

MD_MODULE("VariantTest");

MD_BEGIN_CLASS(CVtShape, CObject, 1, MDO_CREATABLE)
  MD_MEMBER(sh_iSides, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CVtSquare, CVtShape, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CVtColour, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// The native entry of "CVtShape::GetSides": a member function reads its object from the top of the stack.
void GetSidesStub() {
  CCallStack &cs = *mdGetCallStack();
  // The object pointer fills the top slot and the result slot lies right below it, so the caller
  // must have made room for the result before pushing the object. Lowering the top by the
  // pointer's slot leaves the INDEX on top.
  UBYTE *pubObject = cs.cs_pubData + cs.cs_iTop - mdStackSlotSize(sizeof(void *));
  CVtShape *pShape;
  std::memcpy(&pShape, pubObject, sizeof(pShape));
  const INDEX iSides = pShape->sh_iSides;
  std::memcpy(pubObject - mdStackSlotSize(sizeof(INDEX)), &iSides, sizeof(iSides));
  cs.cs_iTop -= INDEX(mdStackSlotSize(sizeof(void *)));
}

// The shape's own function list names "GetSides"; the global "CVtShape::GetSides" is its native entry.
void DeclareGetSides() {
  CDataType_Struct *pdtsShape = CVtShape::md_pdtClassType->AsStruct();
  CDataType_Function *pdtf = mdtNewFunctionType("GetSides", CTypePtr("INDEX"), {});
  pdtf->df_tpOwner = CTypePtr(pdtsShape);
  pdtsShape->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(1);
  pdtsShape->dst_ptpFunctions[0] = CTypePtr(pdtf);
  pdtsShape->dst_ctFunctions = 1;
  mdDeclareFunction("CVtShape::GetSides", &GetSidesStub, pdtf, 2);
}

} // namespace

void vtSetUp() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("VariantTest");
    // Works on the shape's registered type, so it has to follow the module's registration.
    DeclareGetSides();
    hdlStartup();
    return true;
  }();
  (void)s_bDone;
}

CVtConsoleRecord::CEndOpenLine::CEndOpenLine() { conError("\n"); }

std::vector<std::string> CVtConsoleRecord::Lines() const {
  // The variant messages have no line end of their own.
  conError("\n");
  return cr_lw.TextsWithoutLineEnds();
}

bool CVtConsoleRecord::Has(const std::string &strLine) const {
  for (const std::string &str : Lines()) {
    if (str == strLine) return true;
  }
  return false;
}

INDEX CVtConsoleRecord::CountContaining(const std::string &strPart) const {
  INDEX ct = 0;
  for (const std::string &str : Lines()) {
    // A line that holds the text twice still counts once.
    if (str.find(strPart) != std::string::npos) ct++;
  }
  return ct;
}
