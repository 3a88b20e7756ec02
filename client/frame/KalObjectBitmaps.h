#pragma once
// The object symbols beside calendar objects: which bitmap resources show a task's priority
// and an object's confirmation state, and the size arithmetic of packed device-independent
// bitmaps. Portable (the drawing is KalObjectBitmapsDraw.h).
//
// Every symbol is a pair of bitmap resources, a 16-colour bitmap and a monochrome mask (white
// transparent, black shows the bitmap), 8 by 8 pixels (small) or 16 by 16 (large).
//
// Priority p of 1 to 10: small 205 + 4(p-1) with mask 206 + 4(p-1); large 208 + 4(p-1) with
// mask 207 + 4(p-1). Any other priority stores nothing (the callers skip the symbol for 0).
//
// Confirmation state of the object in a calendar (its list entry: 0 none, 1 open, 2 accepted,
// 3 denied), with whether any calendar of the list is denied or open:
//   state            condition                   small     large
//   1 open           some calendar denied         193/194   183/184
//   1 open           none denied                  165/172   174/173
//   2 accepted       some calendar denied         189/190   185/186
//   2 accepted       none denied                  187/188   175/177
//   3 denied         any                          195/196   176/178
//   other            some calendar denied         197/198   181/182
//   other            none denied, some open       168/169   171/170
//   other            none denied, none open       191/192   179/180
// A null output pointer is skipped.
#include <cstddef>
#include <cstdint>

class OmbraObject;

void GetObjectBitmapIds(int32_t priority, int large, int* bitmapId, int* maskId);
void GetAskBitmapIds(const OmbraObject* object, int32_t kalId, int large, int* bitmapId, int* maskId);

// The colour count of a DIB header (the 12-byte old-style header or the 40-byte one): from
// the bit count of an old header; for a 40-byte header its non-zero count of colours used,
// else 1 bit 2, 4 bits 16, 8 bits 256, any other 0. header is the header's bytes (at least
// its size field); 0 for a header too short to read.
uint32_t DibNumColors(const void* header, size_t length);
// The colour table's size in bytes: the count times 3 for an old-style header, times 4 else.
uint32_t DibPaletteSize(const void* header, size_t length);
