// DCX files for the command-line tests: made from pages, and taken apart
// again.
#ifndef EDGECUT_TESTS_APP_DCX_FIXTURE_H_
#define EDGECUT_TESTS_APP_DCX_FIXTURE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "pcx/dcx.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

// A DCX file of these pages: `order` puts them on disk (page order when
// empty), `gap` bytes of 0x55 before each, and the directory has room for
// `room` entries when larger than it needs.
inline Bytes make_dcx(const std::vector<Bytes>& pages,
                      std::vector<std::size_t> order = {}, std::size_t gap = 0,
                      std::size_t room = 0) {
  if (order.empty()) {
    order.resize(pages.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
  }
  const std::size_t entries = std::max(room, pages.size() + 1);
  Bytes file(4 + 4 * entries, 0);
  store_u32le(file.data(), kDcxMagic);
  for (const std::size_t i : order) {
    file.insert(file.end(), gap, 0x55);
    store_u32le(file.data() + 4 + 4 * i,
                static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), pages[i].begin(), pages[i].end());
  }
  return file;
}

// The pages of a DCX file as its directory places them: each from its
// offset to the next page on disk or the file's end. Empty when it is none.
inline std::vector<Bytes> pages_of(const Bytes& file) {
  if (!is_dcx(file.data(), file.size())) return {};
  const DcxDirectory dir =
      read_dcx_directory(file.data(), file.size(), file.size());
  std::vector<Bytes> pages;
  for (const DcxPage& p : dir.pages) {
    pages.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(p.offset),
                       file.begin() + static_cast<std::ptrdiff_t>(p.end));
  }
  return pages;
}

}  // namespace edgecut

#endif  // EDGECUT_TESTS_APP_DCX_FIXTURE_H_
