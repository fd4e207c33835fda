#pragma once
// Pictures as textures: the maker that the core's TGA file type calls for every picture it loads, while the
// texture service runs, so that a "*.tga" file loads as a CStaticTexture instead of a plain picture.

class CImage;
class CResource;

// A CStaticTexture of the picture (which it takes over and deletes): 16-bit with or without alpha, mip maps
// when both sides are powers of two, the content freed after its upload (which is posted).
CResource *texMakeTextureFromImage(CImage *pimg);
