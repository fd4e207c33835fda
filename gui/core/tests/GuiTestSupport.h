#pragma once
// What the GUI core tests share: a GUI object class that writes what happens to it into a journal, an
// interface for it, augments of two sorts, the kind they are created as, and the count of code-guard reports.

#include "core/base/Ident.h"
#include "core/testing/LogWatch.h"
#include "gui/core/GuiObject.h"
#include "gui/core/ObjectAugment.h"

#include <string>
#include <vector>

// The journal of the current test: "<name>:<what>" lines in the order they happened.
std::vector<std::string> &gtJournal();

// A GUI object that answers every message with gto_iAnswer and journals its messages and steps.
class CGtObject : public CGuiObject {
  MD_DECLARE_CLASS(CGtObject)
public:
  std::string gto_strName = "obj";
  INDEX gto_iAnswer = 0;

  INDEX HandleMessage(IDENT idMessage) override;
  void OnPreTerminate() override;
  void OnTerminate() override;
  void OnDestroyed() override;
};

// Another class of object, for class tests.
class CGtOtherObject : public CGuiObject {
  MD_DECLARE_CLASS(CGtOtherObject)
};

class IGtObject : public IGuiObject {
  MD_DECLARE_CLASS(IGtObject)
};

// An augment that journals its attachment and termination; its identifier is given.
class CGtAugment : public CGuiObjectAugment {
  MD_DECLARE_CLASS(CGtAugment)
public:
  std::string gta_strName = "aug";

  CGtAugment() = default;
  CGtAugment(const char *strIdentifier, const char *strName);
  INDEX HandleMessage(IDENT idMessage) override;
  void AttachTo(CGuiObject *pgoOwner) override;
  void DetachFrom(CGuiObject *pgoOwner) override;
};

// An augment that lives only on CGtOtherObject owners, as a node augment lives only on nodes.
class CGtPickyAugment : public CGtAugment {
  MD_DECLARE_CLASS(CGtPickyAugment)
public:
  using CGtAugment::CGtAugment;
  BOOL AcceptsOwner(CGuiObject *pgoOwner) override;
};

// Registers the core's, the GUI core's and these classes (once per process), and the kind "Test.Object"
// that makes a CGtObject with an IGtObject.
void gtRegisterClasses();

// Counts the code-guard reports made while it lives; every call site may report once more.
class CCodeGuardWatch {
public:
  CCodeGuardWatch();
  int Count() const;

private:
  CLogWatch cgw_lw;
};
