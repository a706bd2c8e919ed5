#ifndef EDGECUT_CROP_BACKGROUND_H_
#define EDGECUT_CROP_BACKGROUND_H_

namespace edgecut {

// The background a crop looks past, as asked: a colour, or what each page
// says of itself. Resolved for each page by resolve_background, in one place.
enum class Background {
  kWhite,
  kBlack,
  // The colour most of the page's pixels have: on a page of bits the bit
  // most of the counted pixels have (white on a tie); on a page of 8 bits
  // the most common cell of colours, a cell being the colours whose
  // channels agree in their upper five bits (the white cell on a tie, then
  // the lower cell), a pixel background when each channel lies in the
  // cell.
  kAuto,
  // The top-left pixel's colour: on a page of bits its bit, on a page of 8
  // bits its index (1 plane) or its value in each plane (3 planes).
  kTopLeft,
  // A page of bits: the bit whose entry in the header's 16-colour palette
  // is white, when entries 0 and 1 are pure black and pure white in either
  // order; otherwise, and on pages of 8 bits, as white.
  kPalette,
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_BACKGROUND_H_
