// The XML layer on expat: reading a document into nodes, typed lookups and the element writer.
#include "storage/xml.h"

#include <expat.h>

#include <memory>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"

namespace corvane::storage {
namespace {

// Data files nest three or four levels deep. A deeper document is refused while it is read, so a
// hand-made file nested a million levels never becomes a tree whose destruction recurses that deep.
constexpr std::size_t kMaxDepth = 256;

// Parse state shared by the handlers of one document (one thread, lives for one parseXMLRoot call).
struct Builder {
  xmlNode root;
  std::vector<xmlNode*> stack;  // open elements; pointers stay valid since only the top gains children
  std::string error;            // our own refusal, set before stopping the parser
  XML_Parser active = nullptr;  // the parser currently running, for stopping it
  bool sawElement = false;
};

std::string_view LocalName(const XML_Char* name) {
  std::string_view s(name);
  auto colon = s.find(':');
  if (colon != std::string_view::npos && colon > 0 && colon + 1 < s.size()) s.remove_prefix(colon + 1);
  return s;
}

void Refuse(Builder* b, std::string message);

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  auto* b = static_cast<Builder*>(data);
  b->sawElement = true;
  if (b->stack.size() >= kMaxDepth) {
    Refuse(b, fmt::format("xml: elements nested deeper than {} levels", kMaxDepth));
    return;
  }
  if (b->stack.empty()) {
    b->root = xmlNode{std::string(LocalName(name)), {}, {}};
    b->stack.push_back(&b->root);
    return;
  }
  auto& children = b->stack.back()->Children;
  children.push_back(xmlNode{std::string(LocalName(name)), {}, {}});
  b->stack.push_back(&children.back());
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  if (b->stack.empty()) return;
  xmlNode* top = b->stack.back();
  if (!top->Text.empty()) top->Text = text::TrimSpace(top->Text);
  b->stack.pop_back();
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
  auto* b = static_cast<Builder*>(data);
  if (!b->stack.empty()) b->stack.back()->Text.append(s, static_cast<std::size_t>(len));
}

void Refuse(Builder* b, std::string message) {
  if (b->error.empty()) b->error = std::move(message);
  XML_StopParser(b->active, XML_FALSE);
}

void XMLCALL OnDecl(void* data, const XML_Char* version, const XML_Char* encoding, int) {
  auto* b = static_cast<Builder*>(data);
  if (version && std::string_view(version) != "1.0") {
    Refuse(b, fmt::format("xml: unsupported version \"{}\"; only version=\"1.0\" is supported", version));
  } else if (encoding && !text::EqualFold(encoding, "utf-8")) {
    Refuse(b, fmt::format("xml: unsupported encoding \"{}\"; only UTF-8 is supported", encoding));
  }
}

// Entities declared in a document type are not ours to expand: references to them stay undefined.
void XMLCALL OnEntityDecl(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  auto* b = static_cast<Builder*>(data);
  Refuse(b, fmt::format("xml: entity declaration \"{}\" is not supported", name));
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

ParserPtr NewParser(Builder* b) {
  ParserPtr p(XML_ParserCreate("UTF-8"));
  if (!p) return p;
  XML_SetUserData(p.get(), b);
  XML_SetElementHandler(p.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(p.get(), OnText);
  XML_SetXmlDeclHandler(p.get(), OnDecl);
  XML_SetEntityDeclHandler(p.get(), OnEntityDecl);
  return p;
}

std::size_t LineAt(std::string_view doc, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < doc.size(); ++i) line += doc[i] == '\n';
  return line;
}

// Runs `p` over doc[offset..]; returns the expat status. `errorAt` receives the absolute offset.
XML_Status Run(XML_Parser p, Builder& b, std::string_view doc, std::size_t offset, std::size_t& errorAt) {
  b.active = p;
  std::string_view rest = doc.substr(offset);
  XML_Status st = XML_Parse(p, rest.data(), static_cast<int>(rest.size()), XML_TRUE);
  if (st != XML_STATUS_OK) {
    XML_Index at = XML_GetCurrentByteIndex(p);
    errorAt = offset + (at > 0 ? static_cast<std::size_t>(at) : 0);
  }
  return st;
}

}  // namespace

const xmlNode* xmlNode::Child(std::string_view tag) const {
  for (const auto& c : Children) {
    if (c.Tag == tag) return &c;
  }
  return nullptr;
}

Result<xmlNode> parseXMLRoot(std::string_view doc) {
  if (doc.size() > static_cast<std::size_t>(INT32_MAX)) return Fail("xml: document too large");
  Builder b;
  ParserPtr p = NewParser(&b);
  if (!p) return Fail("xml: out of memory");
  std::size_t errorAt = 0;
  XML_Status st = Run(p.get(), b, doc, 0, errorAt);
  XML_Error code = st == XML_STATUS_OK ? XML_ERROR_NONE : XML_GetErrorCode(p.get());

  // Further top-level elements after the first: read the rest as document content, where any number
  // of elements may follow one another; the last one becomes the root.
  ParserPtr parent, content;
  if (code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT && b.error.empty() && b.stack.empty() &&
      errorAt < doc.size() && doc[errorAt] == '<') {
    parent = NewParser(&b);
    if (parent) content.reset(XML_ExternalEntityParserCreate(parent.get(), "", nullptr));
    if (!content) return Fail("xml: out of memory");
    st = Run(content.get(), b, doc, errorAt, errorAt);
    code = st == XML_STATUS_OK ? XML_ERROR_NONE : XML_GetErrorCode(content.get());
  }
  if (!b.error.empty()) return Fail(b.error);
  // Only a declaration, comments or white space: no element at all, which is not an error.
  if (code == XML_ERROR_NO_ELEMENTS && !b.sawElement) return xmlNode{};
  if (code != XML_ERROR_NONE) {
    return Fail(fmt::format("xml: line {}: {}", LineAt(doc, errorAt), XML_ErrorString(code)));
  }
  if (!b.stack.empty()) return Fail(fmt::format("xml: line {}: unclosed element", LineAt(doc, doc.size())));
  return std::move(b.root);
}

double floatText(const xmlNode& node, std::string_view tag) {
  const xmlNode* c = node.Child(tag);
  if (!c) return 0;
  return text::ParseFloatText(text::TrimSpace(c->Text), /*allowSpecial=*/true).value_or(0);
}

std::int64_t intText(const xmlNode& node, std::string_view tag, std::int64_t def) {
  const xmlNode* c = node.Child(tag);
  if (!c) return def;
  return text::ParseIntText(text::TrimSpace(c->Text)).value_or(def);
}

bool boolText(const xmlNode& node, std::string_view tag) {
  const xmlNode* c = node.Child(tag);
  return c && text::EqualFold(text::TrimSpace(c->Text), "true");
}

std::string stringText(const xmlNode& node, std::string_view tag) {
  const xmlNode* c = node.Child(tag);
  return c ? text::TrimSpace(c->Text) : std::string();
}

std::string escapeXML(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        default:
          if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
          // other control characters are not allowed in XML 1.0: dropped
      }
      continue;
    }
    auto d = text::DecodeCodePoint(text, i);
    i += d.size;
    if (d.codePoint == 0xFFFE || d.codePoint == 0xFFFF) continue;
    text::AppendCodePoint(out, d.codePoint);
  }
  return out;
}

void writeTagLine(std::string& buf, std::string_view tag, int depth, bool closing) {
  buf.append(static_cast<std::size_t>(depth) * 2, ' ');
  buf += closing ? "</" : "<";
  buf += tag;
  buf += ">\n";
}

void writeTextElem(std::string& buf, std::string_view tag, std::string_view text, int depth) {
  buf.append(static_cast<std::size_t>(depth) * 2, ' ');
  buf += '<';
  buf += tag;
  buf += '>';
  buf += escapeXML(text);
  buf += "</";
  buf += tag;
  buf += ">\n";
}

std::string formatInt(std::int64_t v) { return std::to_string(v); }
std::string formatBool(bool v) { return v ? "True" : "False"; }

}  // namespace corvane::storage
