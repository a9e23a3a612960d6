#pragma once

#include <cstdint>

class QPainter;

namespace vexa
{

// The program's own picture for an image list index, drawn on a canvas of 16 x 16 units (the painter scales it
// to the pixel size). Nothing is drawn for an index out of range.
void DrawImageListPicture(QPainter& aPainter, std::int32_t aIndex);

} // namespace vexa
