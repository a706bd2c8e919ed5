#ifndef EDGECUT_APP_BASE64_H_
#define EDGECUT_APP_BASE64_H_

#include <string>

namespace edgecut {

// The bytes in standard base64, padded with '=': a name that is not text in
// a JSON line, a thumbnail in a data: URI.
std::string base64(const std::string& bytes);

// The bytes of standard base64 text, padded as base64() writes it; false
// for any other text.
bool from_base64(const std::string& text, std::string* bytes);

}  // namespace edgecut

#endif  // EDGECUT_APP_BASE64_H_
