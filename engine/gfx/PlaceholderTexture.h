#pragma once
// The placeholder texture: what stands in for a texture that cannot be loaded. 32 x 32 pixels with mip maps,
// black lines through row and column 0 and 16 around four squares: green at the top left, cyan at the top
// right, magenta at the bottom left, yellow at the bottom right.

class CTexture;

// A new placeholder texture owned by the caller (no reference is taken). It posts no upload: the first
// GetAPIObject uploads it.
CTexture *texCreatePlaceholderTexture();
