// Which addresses the web view may load, hand to the system browser, or trust for script messages.
#include "webview/origin_policy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>

namespace corvane::webview {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Strict UTF-8 without NUL bytes: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidText(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == 0) return false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t cp, min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// `part` with its %XX escapes decoded; nullopt when an escape is malformed or the result is not
// valid UTF-8 (such addresses are refused as a whole).
std::optional<std::string> decodePart(std::string_view part) {
  std::string out;
  out.reserve(part.size());
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] != '%') {
      out += part[i];
      continue;
    }
    if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2])) return std::nullopt;
    out += static_cast<char>(hexValue(part[i + 1]) * 16 + hexValue(part[i + 2]));
    i += 2;
  }
  if (!isValidText(out)) return std::nullopt;
  return out;
}

bool isIpAddress(const std::string& text) {
  unsigned char buffer[16];
  const int family = text.find(':') != std::string::npos ? AF_INET6 : AF_INET;
  return inet_pton(family, text.c_str(), buffer) == 1;
}

// "[v6address]" or "[v6address%25zone]": the address (with "%zone") without brackets.
std::optional<std::string> parseIpLiteral(std::string_view literal) {
  if (literal.size() < 2 || literal.back() != ']') return std::nullopt;
  std::string_view inner = literal.substr(1, literal.size() - 2);
  std::string_view zone;
  if (const size_t pct = inner.find('%'); pct != std::string_view::npos) {
    if (inner.size() - pct < 4 || inner.substr(pct, 3) != "%25") return std::nullopt;
    zone = inner.substr(pct + 3);
    inner = inner.substr(0, pct);
  }
  std::string address(inner);
  if (address.find(':') == std::string::npos || !isIpAddress(address)) return std::nullopt;
  if (zone.empty()) return address;
  auto decodedZone = decodePart(zone);
  if (!decodedZone) return std::nullopt;
  return address + "%" + *decodedZone;
}

std::optional<std::string> parseHost(std::string_view host) {
  if (!host.empty() && host.front() == '[') return parseIpLiteral(host);
  if (!host.empty() && isDigit(host.front()) && isIpAddress(std::string(host))) return std::string(host);
  auto decoded = decodePart(host);
  // An IP address may not be spelled with escapes.
  if (!decoded || isIpAddress(*decoded)) return std::nullopt;
  return decoded;
}

// A port of decimal digits only (leading zeros allowed), at most 65535.
std::optional<int> parsePort(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long port = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    port = std::min(port * 10 + (c - '0'), 65536L);
  }
  if (port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

struct WebParts {
  std::string scheme;               // lower case
  std::optional<std::string> host;  // present when the address has an authority
  int port = -1;                    // -1 when not given
};

// Splits an absolute address by the generic syntax of RFC 3986; nullopt when it is not absolute or
// one of its parts is malformed.
std::optional<WebParts> splitAddress(std::string_view uri) {
  WebParts parts;
  size_t p = 0;
  while (p < uri.size() &&
         (isAlpha(uri[p]) || (p > 0 && (isDigit(uri[p]) || uri[p] == '.' || uri[p] == '+' || uri[p] == '-'))))
    ++p;
  if (p == 0 || p >= uri.size() || uri[p] != ':') return std::nullopt;
  parts.scheme = asciiLower(uri.substr(0, p));
  std::string_view rest = uri.substr(p + 1);

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
      if (!decodePart(authority.substr(0, at))) return std::nullopt;
      authority.remove_prefix(at + 1);
    }
    // The port's colon follows the closing bracket of an IPv6 literal.
    size_t colon = std::string_view::npos;
    if (!authority.empty() && authority.front() == '[') {
      const size_t bracket = authority.find(']');
      if (bracket != std::string_view::npos && bracket + 1 < authority.size() &&
          authority[bracket + 1] == ':')
        colon = bracket + 1;
    } else {
      colon = authority.find(':');
    }
    parts.host = parseHost(authority.substr(0, colon));
    if (!parts.host) return std::nullopt;
    if (colon != std::string_view::npos && colon + 1 < authority.size()) {
      auto port = parsePort(authority.substr(colon + 1));
      if (!port) return std::nullopt;
      parts.port = *port;
    }
  }

  // Path, query and fragment must decode too, or the address is refused as a whole.
  const size_t hash = rest.find('#');
  if (hash != std::string_view::npos && !decodePart(rest.substr(hash + 1))) return std::nullopt;
  std::string_view beforeHash = rest.substr(0, hash);
  const size_t question = beforeHash.find('?');
  if (question != std::string_view::npos && !decodePart(beforeHash.substr(question + 1))) return std::nullopt;
  if (!decodePart(beforeHash.substr(0, question))) return std::nullopt;
  return parts;
}

}  // namespace

std::string OriginOf(std::string_view uri) {
  auto parts = splitAddress(uri);
  if (!parts || !parts->host || (parts->scheme != "http" && parts->scheme != "https")) return {};
  int port = parts->port;
  if (port < 0) port = parts->scheme == "https" ? 443 : 80;
  return parts->scheme + "://" + asciiLower(*parts->host) + ":" + std::to_string(port);
}

bool IsTrusted(std::string_view trustedOrigin, std::string_view uri) {
  return !trustedOrigin.empty() && OriginOf(uri) == trustedOrigin;
}

bool IsWebAddress(std::string_view uri) { return !OriginOf(uri).empty(); }

bool IsEmptyDocument(std::string_view uri) { return uri == "about:blank" || uri == "about:srcdoc"; }

bool MayLoadInView(std::string_view trustedOrigin, std::string_view uri) {
  return IsTrusted(trustedOrigin, uri) || IsEmptyDocument(uri);
}

bool OpensInSystemBrowser(std::string_view uri, bool userGesture) { return userGesture && IsWebAddress(uri); }

}  // namespace corvane::webview
