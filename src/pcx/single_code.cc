/*
 * Chooses at run time by code_path(); the AVX2 functions are named only in x86-64 builds, where
 * they are declared.
 */
#include "pcx/single_code.h"

#include "pcx/code_scan.h"

namespace edgecut {

SinglesCoder singles_coder() {
#if defined(__x86_64__)
  if (code_path() == CodePath::kAvx2) return avx2::code_singles;
#endif
  return nullptr;
}

SinglesDecoder singles_decoder() {
#if defined(__x86_64__)
  if (code_path() == CodePath::kAvx2) return avx2::decode_singles;
#endif
  return nullptr;
}

}  // namespace edgecut
