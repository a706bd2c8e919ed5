#include "pcx/pcx_header.h"

namespace edgecut {

bool check_header(const PcxHeader& header) {
  return header.Manufacturer() == 10 && header.BitsPerPixel() == 1 &&
         header.NPlanes() == 1;
}

}  // namespace edgecut
