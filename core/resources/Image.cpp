/*
 * Registers the picture's size, alpha flag and pixels with the metadata as a creatable resource.
 */
#include "core/resources/Image.h"

#include "core/meta/Registration.h"

MD_MODULE("Core");

MD_BEGIN_CLASS(CImage, CResource, 1, MDO_CREATABLE)
MD_MEMBER(img_ctWidth, "1")
MD_MEMBER(img_ctHeight, "2")
MD_MEMBER(img_bAlpha, "3").Type("BOOL")
MD_MEMBER(img_acolPixels, "4")
MD_END_CLASS();
