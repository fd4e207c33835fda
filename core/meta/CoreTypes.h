#pragma once
// The core's own types in the metadata. mdtRegisterCoreTypes is the first registration of a run: the core
// main calls it before any metadata module is registered, so that every later registration can name the
// description classes, the strings and scalars, the typedefs, "void" and "Unknown". The value types of the
// lower areas (math, time, primitives, console levels) are registered by the "Core" module
// (mdRunRegistrations("Core")); their registered names are declared here, so that any class with a member of
// one of them includes this header.

#include "core/base/Box.h"
#include "core/base/Console.h"
#include "core/base/Matrix.h"
#include "core/base/Plane.h"
#include "core/base/PointRect.h"
#include "core/base/PrimitiveDesc.h"
#include "core/base/Profiler.h"
#include "core/base/Quaternion.h"
#include "core/base/Ray.h"
#include "core/base/Time.h"
#include "core/base/Vector.h"
#include "core/io/LocaleTables.h"
#include "core/meta/ClassDeclaration.h"

// The platforms a setting can apply to, a set of flag bits.
enum EPlatform : INDEX {
  PLA_PC = 1,
  PLA_XBOX = 2,
};

MD_DECLARE_TYPE_NAME(Vector2l, "Vector2l");
MD_DECLARE_TYPE_NAME(Vector2f, "Vector2f");
MD_DECLARE_TYPE_NAME(Vector3f, "Vector3f");
MD_DECLARE_TYPE_NAME(Vector4f, "Vector4f");
MD_DECLARE_TYPE_NAME(Matrix33f, "Matrix33f");
MD_DECLARE_TYPE_NAME(Matrix34f, "Matrix34f");
MD_DECLARE_TYPE_NAME(Matrix44f, "Matrix44f");
MD_DECLARE_TYPE_NAME(Box1f, "Box1f");
MD_DECLARE_TYPE_NAME(Box2l, "Box2l");
MD_DECLARE_TYPE_NAME(Box2f, "Box2f");
MD_DECLARE_TYPE_NAME(Box3f, "Box3f");
MD_DECLARE_TYPE_NAME(Plane4f, "Plane4f");
MD_DECLARE_TYPE_NAME(Quaternion4f, "Quaternion4f");
MD_DECLARE_TYPE_NAME(QuatVect, "QuatVect");
MD_DECLARE_TYPE_NAME(Ray3f, "Ray3f");
MD_DECLARE_TYPE_NAME(Time, "Time");
MD_DECLARE_TYPE_NAME(CPrimitiveDesc, "CPrimitiveDesc");
MD_DECLARE_TYPE_NAME(CProfileSampleManual, "CProfileSampleManual");
MD_DECLARE_TYPE_NAME(CTransString, "CTransString");
MD_DECLARE_TYPE_NAME(KRPoint, "KRPoint");
MD_DECLARE_TYPE_NAME(KRRect, "KRRect");
MD_DECLARE_ENUM(PrimitiveType);
MD_DECLARE_ENUM(ConsoleMessageType);
MD_DECLARE_ENUM(EPlatform);

// Registers the core's types in the type table, in this order: the description classes (each the type
// that its mdGetDataType returns), the strings, the scalars, the typedefs, "void", "void*" and "Unknown", the
// geometry records, CObject, "CTypePtr" and "EPlatform". Runs once; a second call does nothing.
void mdtRegisterCoreTypes();
// The registered description of Vector3f (null until the "Core" module's types are registered).
CDataType *mdtGetVector3fType();
