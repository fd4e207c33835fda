/*
 * Ties the texture resource type to the start and stop of a service. Starting registers the type,
 * then a placeholder creator for each listed class, then the maker for TGA images; stopping takes
 * them back in the same order. Both sides read their arguments from the constants below, so a
 * change there reaches both.
 */
#include "engine/gfx/TextureService.h"

#include "core/base/Ident.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/TGAFileType.h"
#include "engine/gfx/PlaceholderTexture.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureFromImage.h"

MD_MODULE("Engine");

SVC_DECLARE_SERVICE(Texture, Application, 11, 100, SST_AUTOMATIC, texRegisterTextureType, texUnregisterTextureType);

namespace {

constexpr const char *TEXTURE_TYPE_CLASS = "CTexture";
constexpr const char *TEXTURE_TYPE_GROUP = "Textures";
constexpr const char *TEXTURE_TYPE_MASK = "*.tex";
// The file format also names an animated texture class that is not part of the engine.
constexpr const char *TEXTURE_TYPE_CLASSES = "CStaticTexture;CAnimTexture";
constexpr const char *TEXTURE_TYPE_NAME = "Texture";

// The classes whose failed loads the placeholder stands in for, in order of registration.
constexpr const char *PLACEHOLDER_CLASSES[] = {"CTexture", "CBaseTexture", "CStaticTexture"};

// One creator serves all the classes in PLACEHOLDER_CLASSES; both loops pass its address together
// with the class name.
CResource *CreatePlaceholder() {
  return texCreatePlaceholderTexture();
}

} // namespace

void texRegisterTextureType() {
  resRegisterResourceType(TEXTURE_TYPE_CLASS, TEXTURE_TYPE_GROUP, TEXTURE_TYPE_MASK, TEXTURE_TYPE_CLASSES,
                          TEXTURE_TYPE_NAME);
  for (const char *strClass : PLACEHOLDER_CLASSES) resRegisterReplacementCreator(IDENT(strClass), &CreatePlaceholder);
  resSetTGAResourceMaker(&texMakeTextureFromImage);
}

void texUnregisterTextureType() {
  resUnregisterResourceType(TEXTURE_TYPE_CLASS, TEXTURE_TYPE_GROUP, TEXTURE_TYPE_MASK, TEXTURE_TYPE_CLASSES,
                            TEXTURE_TYPE_NAME);
  for (const char *strClass : PLACEHOLDER_CLASSES) {
    resUnregisterReplacementCreator(IDENT(strClass), &CreatePlaceholder);
  }
  // Null replaces the maker that texRegisterTextureType set.
  resSetTGAResourceMaker(nullptr);
}
