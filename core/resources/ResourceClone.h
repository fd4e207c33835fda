#pragma once
// Copies of resources.

class CObject;
class CResource;

// A deep copy of the object (core/meta/ObjectCloning.h) when its class derives from CResource; null
// otherwise. The copy belongs to no file; the caller owns it.
CResource *resCloneResource(CObject *pObject);
