// How the page server answers one request from the built-in page tree: status, headers and body.
#include "uiserver/static_files.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii.h"
#include "base/text.h"

namespace corvane::uiserver {
namespace {

// Every answer is revalidated: the addresses carry no version, and the web view's disk cache outlives
// the program, so a script kept from an older build under a reused port would run against a newer
// page and native side. The files come from memory, so asking again costs little.
constexpr std::string_view kNoCache = "no-cache";
constexpr std::string_view kNotFoundBody = "404 page not found\n";

// Checked in order; the first ending that matches wins. Case-sensitive on purpose.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kPathRules{{
    {".css", "text/css; charset=utf-8"},
    {".js", "application/javascript; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
}};

// The file handler's table, looked up with the extension in lower case.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kExtensionTypes{{
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".webp", "image/webp"},
    {".xml", "text/xml; charset=utf-8"},
}};

// Sniffs the bytes when the extension says nothing: markup, text, or opaque data.
std::string sniffContentType(std::string_view bytes) {
  std::string_view head = bytes.substr(0, 512);
  while (!head.empty() && IsAsciiSpace(head.front())) head.remove_prefix(1);
  const std::string lower = AsciiLower(head.substr(0, 14));
  if (lower.starts_with("<!doctype html") || lower.starts_with("<html")) return "text/html; charset=utf-8";
  if (head.find('\0') != std::string_view::npos || !text::IsUTF8Prefix(bytes.substr(0, 512))) {
    return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

StaticAnswer notFound() {
  StaticAnswer answer;
  answer.status = 404;
  answer.contentType = "text/plain; charset=utf-8";
  answer.body = kNotFoundBody;
  return answer;
}

// Status, type and body of the file a path names; headers that depend on the path alone come later.
StaticAnswer answerFile(const embed::Bundle& tree, std::string_view path) {
  if (!path.starts_with('/')) return notFound();
  if (path.ends_with("/index.html")) {
    // The page is shown under its folder's address, so relative references resolve there.
    StaticAnswer redirect;
    redirect.status = 301;
    redirect.location = "./";
    return redirect;
  }
  std::string key(path.substr(1));
  if (key.empty() || key.ends_with('/')) key += "index.html";
  const auto bytes = tree.Find(key);
  if (!bytes) return notFound();
  StaticAnswer answer;
  answer.contentType = FileContentType(key, *bytes);
  answer.body = *bytes;
  return answer;
}

}  // namespace

std::string_view PathRuleContentType(std::string_view path) {
  for (const auto& [ending, type] : kPathRules) {
    if (path.ends_with(ending)) return type;
  }
  return {};
}

std::string FileContentType(std::string_view path, std::string_view bytes) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string ext = AsciiLower(path.substr(dot));
    for (const auto& [known, type] : kExtensionTypes) {
      if (ext == known) return std::string(type);
    }
  }
  return sniffContentType(bytes);
}

StaticAnswer AnswerStatic(const embed::Bundle& tree, std::string_view path) {
  StaticAnswer answer = answerFile(tree, path);
  answer.cacheControl = kNoCache;
  if (const auto ruled = PathRuleContentType(path); !ruled.empty() && answer.status == 200) {
    answer.contentType = ruled;
  }
  return answer;
}

}  // namespace corvane::uiserver
