// The Calculate command: both star passes, then the combined column, over the 25 fields.
#pragma once

#include "calc/field_map.h"
#include "calc/field_store.h"

namespace rimag {

// One star: reads V, B and B-V; when B reads as zero writes R and I and then completes B,
// otherwise writes B-V = B - V and then R and I; then writes Ic (2.36), Ic (B-V=V-Ic), Rc and U.
// Every result is written with NumberToText as soon as it is computed. The catalogue of single
// stars runs this alone.
void StarPass(MemoryFieldStore& store, const StarColumn& column);

// StarPass for star 1 and star 2, then the seven combined rows V, B, R, I, Ic (B-V=V-Ic), Rc
// and U, in that order, each read back from the two stars' field texts and written with
// NumberToColumnText. A RunTimeFailure ends it at the failing step: fields written before keep
// their new text, the others their old one.
void Calculate(FieldStore& store);

// Calculate over the memory store, with its members inlined and the values it remembers handed
// out instead of texts read again: the same steps, the same results, several times faster.
// Catalogues call it by this name; a memory store passed to Calculate takes the general road.
void CalculateInMemory(MemoryFieldStore& store);

}  // namespace rimag
