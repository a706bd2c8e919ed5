#ifndef EDGECUT_APP_JSON_REPORT_H_
#define EDGECUT_APP_JSON_REPORT_H_

#include <cstdint>
#include <string>

#include "app/run_one.h"

namespace edgecut {

// One line of --json, without its line end: for a file that was read
//   {"file":NAME,"left":L,"top":T,"width":W,"height":H,
//    "image_width":IW,"image_height":IH,"content":BOOL}
// with "cut":true after it for a page whose content beyond the book's box
// was cut (-u --outliers),
// and for a refused one {"file":NAME,"status":S,"error":MESSAGE}, with
// "page":N after the name when a page of a DCX file was refused. A name
// that is not valid UTF-8 goes as "file_base64", its bytes in base64.
std::string json_record(const std::string& name, const FileRun& run);

// The line of page N of a DCX file: as above, with "page":N after the name.
std::string json_page_record(const std::string& name, std::uint32_t page,
                             const PageRun& run);

}  // namespace edgecut

#endif  // EDGECUT_APP_JSON_REPORT_H_
