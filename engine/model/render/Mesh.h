#pragma once
// Mesh resources ("*.bmf"): a render mesh, an optional collision mesh and an optional edit mesh that only an
// editing component understands. Meshes are loaded, shared and saved by the resource system; after a load
// every part is checked (MeshValidation.cpp) and a file that breaks a rule is refused as a whole, so that
// references to it get the replacement mesh, a unit cube.
//
//   CMesh *pmsh = ...;                                   // from the resource system
//   CRenderMeshLOD *prml = mshFindLOD(mshGetRenderMesh(pmsh), fDistance);

#include "core/base/String.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"
#include "engine/model/render/CollisionMesh.h"
#include "engine/model/render/RenderMesh.h"

class CMesh;

// Editing data of a mesh; its content belongs to the editing component.
class CEditMesh : public CObject {
  MD_DECLARE_CLASS(CEditMesh)
public:
  ~CEditMesh() override;
};

// The operations on edit meshes that an editing component installs. Nothing in the engine installs one.
class IEditMeshInterface {
public:
  virtual ~IEditMeshInterface() = default;
  virtual void Delete(CEditMesh *pem) = 0;
  // After the owning mesh was loaded or cloned.
  virtual void Attach(CEditMesh *pem, CMesh *pmsh) = 0;
  // Whether the model renderer lists the edit mesh for drawing.
  virtual BOOL Query(CEditMesh *pem) = 0;
  virtual void Draw(CEditMesh *pem, ULONG ulDistance) = 0;
  // Against the model renderer's ray record; nonzero for a hit.
  virtual ULONG RayTest(CEditMesh *pem, void *pRay) = 0;
  virtual void GetSourceFile(CEditMesh *pem, CString &strFile) = 0;
};
// Installs the interface (null for none); returns the previous one.
IEditMeshInterface *mshSetEditMeshInterface(IEditMeshInterface *pemi);

class CMesh : public CResource {
  MD_DECLARE_CLASS(CMesh)
public:
  CMesh() = default;
  CMesh(const CMesh &) = delete;
  CMesh &operator=(const CMesh &) = delete;
  // The edit mesh (through the interface, else here), then the render and the collision mesh.
  ~CMesh() override;

  // A row of "ModelRelated.csv"; an empty value line without a render mesh.
  CResourceStatistics GetStatistics() override;
  // Drops the LODs and buffers that no platform of the mask uses, unless the collision mesh reads the
  // render geometry (then only a warning). The buffer that the collision mesh reads is always kept.
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;

  CRenderMesh *msh_prmRender = nullptr;       // owned
  CCollisionMesh *msh_pcmCollision = nullptr; // owned
  CEditMesh *msh_pemEdit = nullptr;           // owned
};

// Read by nothing in the engine; kept for the files and scripts that set it.
extern INDEX msh_iEnableCollisionMeshOnAllModels;

CRenderMesh *mshGetRenderMesh(CMesh *pmsh);
BOOL mshEditMeshQuery(CMesh *pmsh);
void mshEditMeshCommand(CMesh *pmsh, ULONG ulArgument);
ULONG mshEditMeshRequest(CMesh *pmsh, void *pArgument);
CString mshGetEditMeshSourceFile(CMesh *pmsh);
void mshDeleteEditMesh(CMesh *pmsh);

// The hooks of the metadata: after load (checks the file, converts old buffers, attaches the edit mesh,
// fills a missing collision normals offset), after clone, before save.
void mshAfterLoad(CMesh *pmsh);
void mshAttachEditMesh(CMesh *pmsh);
void mshCheckCollisionMesh(CMesh *pmsh);
// Refuses a loaded mesh that breaks a rule of the format, through the metadata reader (MeshValidation.cpp).
void mshValidateLoadedMesh(CMesh *pmsh);

// What stands in for a mesh that cannot be loaded: a unit cube of 12 triangles without collision mesh.
CResource *mshCreateReplacementMesh();

// Start and stop of "Service.Mesh": the resource type and the replacement creator of CMesh.
void mshRegisterMeshType();
void mshUnregisterMeshType();
