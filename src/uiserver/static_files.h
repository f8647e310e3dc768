// How the page server answers one request from the built-in page tree: status, headers and body.
#pragma once

#include <string>
#include <string_view>

#include "embed/embed.h"

namespace corvane::uiserver {

// The answer to one GET for `path` (URL path, already decoded, without the query string).
// `body` points into the tree's read-only bytes, which live as long as the program.
struct StaticAnswer {
  int status = 200;
  std::string contentType;
  std::string cacheControl;
  std::string location;  // set for redirects
  std::string_view body;
};

StaticAnswer AnswerStatic(const embed::Bundle& tree, std::string_view path);

// The type the page rules give a path by its ending (case-sensitive), or "" when they leave it open.
std::string_view PathRuleContentType(std::string_view path);

// The file handler's own choice: by extension (any case), else from the bytes themselves.
std::string FileContentType(std::string_view path, std::string_view bytes);

}  // namespace corvane::uiserver
