#include "gui/core/DocumentPanel.h"

// GetPanel reports a foreign interface itself.
void IDocumentPanel::SuspendCurrentEditor() {
  if (CDocumentPanel *pdp = GetPanel()) pdp->SuspendCurrentEditor();
}

void IDocumentPanel::ResumeCurrentEditor() {
  if (CDocumentPanel *pdp = GetPanel()) pdp->ResumeCurrentEditor();
}
