/*
 * Reads, checks and builds the directory at the start of a file of many pages. read_entries
 * collects the offsets for both readers: dcx_offsets hands them on unchecked, while
 * read_dcx_directory holds them to the directory's size and the file's, then sorts them to find
 * where each page ends. A failed check there leaves its words in fault, valid false and no pages.
 */
#include "pcx/dcx.h"

#include <algorithm>
#include <numeric>

namespace edgecut {
namespace {

std::string page_name(std::size_t index) {
  return "page " + std::to_string(index + 1);
}

// The entries up to the ending 0; false, with the fault, when they have
// none within the bytes given or kDcxMaxPages entries, or name no page.
bool read_entries(const std::uint8_t* bytes, std::size_t size,
                  std::vector<std::uint32_t>* offsets, std::string* fault) {
  // One turn more than kDcxMaxPages, as the ending 0 may follow 1,023 offsets. A 1,024th offset is
  // pushed before the fault, so callers must drop the offsets on false.
  for (std::size_t i = 0; i <= kDcxMaxPages; ++i) {
    const std::size_t at = 4 + 4 * i;
    if (at + 4 > size) {
      *fault = "the file ends inside the directory, before its ending 0";
      return false;
    }
    const std::uint32_t offset = load_u32le(bytes + at);
    if (offset == 0) {
      if (offsets->empty()) *fault = "the directory names no page";
      return !offsets->empty();
    }
    offsets->push_back(offset);
  }
  *fault = "the directory has no ending 0 within 1023 entries";
  return false;
}

}  // namespace

std::vector<std::uint32_t> dcx_offsets(const std::uint8_t* bytes,
                                       std::size_t size) {
  std::vector<std::uint32_t> offsets;
  std::string fault;
  if (!read_entries(bytes, size, &offsets, &fault)) offsets.clear();
  return offsets;
}

DcxDirectory read_dcx_directory(const std::uint8_t* bytes, std::size_t size,
                                std::uint64_t file_size) {
  DcxDirectory dir;
  std::vector<std::uint32_t> offsets;
  if (!read_entries(bytes, size, &offsets, &dir.fault)) return dir;
  const std::uint64_t directory = dcx_directory_size(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // With two entries the directory takes 4 + 4 * 3 = 16 bytes, so 16 is the lowest offset that
    // passes.
    if (offsets[i] < directory) {
      dir.fault = page_name(i) + "'s offset " + std::to_string(offsets[i]) +
                  " is inside the directory, which ends at " +
                  std::to_string(directory);
      return dir;
    }
    if (offsets[i] >= file_size) {
      dir.fault = page_name(i) + "'s offset " + std::to_string(offsets[i]) +
                  " is past the file's end, " + std::to_string(file_size) +
                  " bytes";
      return dir;
    }
  }
  // On disk, each page ends where the next one starts.
  std::vector<std::size_t> on_disk(offsets.size());
  // Offsets 5000, 100 and 900 sort to the indexes 1, 2, 0: in a file of 8000 bytes page 2 ends at
  // 900, page 3 at 5000 and page 1 at 8000.
  std::iota(on_disk.begin(), on_disk.end(), std::size_t{0});
  std::stable_sort(
      on_disk.begin(), on_disk.end(),
      [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
  dir.pages.resize(offsets.size());
  for (std::size_t k = 0; k < on_disk.size(); ++k) {
    const std::size_t i = on_disk[k];
    DcxPage& page = dir.pages[i];
    page.offset = offsets[i];
    if (k + 1 < on_disk.size()) {
      const std::size_t next = on_disk[k + 1];
      // Sorting puts equal offsets side by side, so comparing neighbours finds a duplicate
      // wherever its entries stand.
      if (offsets[next] == offsets[i]) {
        dir.fault = page_name(std::min(i, next)) + " and " +
                    page_name(std::max(i, next)) + " are one page, at " +
                    std::to_string(offsets[i]);
        dir.pages.clear();
        return dir;
      }
      page.end = offsets[next];
      page.next_on_disk = next + 1;
    } else {
      page.end = file_size;
    }
  }
  dir.valid = true;
  return dir;
}

std::vector<std::uint8_t> dcx_directory(
    const std::vector<std::uint32_t>& offsets) {
  // Zero-filled, so the last four bytes are already the ending 0.
  std::vector<std::uint8_t> bytes(
      static_cast<std::size_t>(dcx_directory_size(offsets.size())), 0);
  store_u32le(bytes.data(), kDcxMagic);
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    store_u32le(bytes.data() + 4 + 4 * i, offsets[i]);
  }
  return bytes;
}

}  // namespace edgecut
