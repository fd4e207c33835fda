#pragma once
// The "Texture" service: while the application's service group runs at level 11 or above, "*.tex" files
// are a resource type ("Textures") and a texture that cannot be loaded is replaced by the placeholder
// texture.

// Start and stop of "Service.Texture".
void texRegisterTextureType();
void texUnregisterTextureType();
