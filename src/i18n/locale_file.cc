// Reading one locale file with expat.
#include "i18n/locale_file.h"

#include <algorithm>
#include <climits>

#include <expat.h>

#include "base/ascii.h"
#include "base/trim.h"

namespace corvane::i18n {
namespace {

std::string lower(std::string s) { return AsciiLower(s); }

// Expat passes attributes as name, value, name, value and a closing null, hence the step of two.
// The result points into expat's memory and holds only during the callback, so onStart copies it
// into strings.
const char* attribute(const XML_Char** atts, std::string_view name) {
  for (int i = 0; atts[i] != nullptr; i += 2) {
    if (name == atts[i]) return atts[i + 1];
  }
  return nullptr;
}

// Parser state shared with the expat callbacks; lives on the stack of one ParseLocaleFile call.
struct Reader {
  XML_Parser parser = nullptr;
  std::string refusal;  // why the document was refused beyond expat's own checks
  // 1 inside the root, 2 inside its direct children; onStart raises it first and onEnd lowers it
  // last, so both see the same depth for one element.
  int depth = 0;
  bool inString = false;
  std::string stringId;
  std::string text;
  std::string code;
  std::string label;
  std::vector<std::pair<std::string, std::string>> strings;

  // Keeps the first reason, because expat may still deliver some callbacks after it is told to
  // stop. XML_FALSE makes the stop final, so XML_Parse returns an error.
  void refuse(std::string why) {
    if (refusal.empty()) refusal = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }
};

// Both pointers may be null: a declaration without an encoding passes. The encoding is compared
// without regard to case, so "UTF-8" and "utf-8" are both accepted.
void XMLCALL onXmlDecl(void* data, const XML_Char* version, const XML_Char* encoding, int) {
  auto* r = static_cast<Reader*>(data);
  if (version != nullptr && std::string_view(version) != "1.0") {
    r->refuse(std::string("unsupported XML version ") + version);
  } else if (encoding != nullptr && lower(encoding) != "utf-8") {
    r->refuse(std::string("unsupported encoding ") + encoding);
  }
}

// Runs while the DTD is read, before the root element, so parsing stops before a reference to the
// entity could be expanded.
void XMLCALL onEntityDecl(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<Reader*>(data)->refuse(std::string("entity declarations are not allowed: ") + name);
}

// Without a DTD expat itself reports an undefined entity. This handler catches the references it
// would otherwise pass over, as when the DTD names an external subset that is not read.
void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int) {
  static_cast<Reader*>(data)->refuse(std::string("undefined entity ") + name);
}

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* r = static_cast<Reader*>(data);
  ++r->depth;
  if (r->depth == 1) {
    // The root's name is not checked: only its attributes matter.
    if (const char* v = attribute(atts, "code")) r->code = v;
    if (const char* v = attribute(atts, "label")) r->label = v;
  } else if (r->depth == 2 && std::string_view(name) == "string") {
    r->inString = true;
    const char* id = attribute(atts, "id");
    // A missing id becomes "", and ParseLocaleFile drops it together with the blank ones.
    r->stringId = id != nullptr ? id : "";
    r->text.clear();
  }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* r = static_cast<Reader*>(data);
  // The depth test keeps the end tag of a nested element, at depth 3, from closing the string
  // early.
  if (r->depth == 2 && r->inString) {
    r->inString = false;
    r->strings.emplace_back(std::string(TrimChars(r->stringId)), std::string(TrimChars(r->text)));
  }
  --r->depth;
}

void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto* r = static_cast<Reader*>(data);
  // Only the string element's own character data (CDATA sections included), not that of nested elements.
  if (r->inString && r->depth == 2) r->text.append(s, static_cast<size_t>(len));
}

}  // namespace

Result<LocaleEntry> ParseLocaleFile(std::string_view xml, std::vector<std::string>* idOrder) {
  // XML_Parse takes its length as an int, so a larger size would not survive the cast below.
  if (xml.size() > static_cast<size_t>(INT_MAX)) return Fail(std::string("locale xml: file too large"));
  Reader r;
  // Forcing UTF-8 makes expat ignore the declaration; onXmlDecl refuses any other declared encoding.
  r.parser = XML_ParserCreate("UTF-8");
  if (r.parser == nullptr) return Fail(std::string("locale xml: out of memory"));
  XML_SetUserData(r.parser, &r);
  XML_SetXmlDeclHandler(r.parser, onXmlDecl);
  XML_SetEntityDeclHandler(r.parser, onEntityDecl);
  XML_SetSkippedEntityHandler(r.parser, onSkippedEntity);
  XML_SetElementHandler(r.parser, onStart, onEnd);
  XML_SetCharacterDataHandler(r.parser, onText);
  // The whole document goes in as one final piece, so a root left open is reported as an error
  // instead of waiting for more input.
  XML_Status status = XML_Parse(r.parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
  std::string failure;
  // The refusal is looked at first: after a stop, expat's own error says only that parsing was
  // aborted.
  if (!r.refusal.empty()) {
    failure = "locale xml: " + r.refusal;
  } else if (status != XML_STATUS_OK) {
    failure = std::string("locale xml: ") + XML_ErrorString(XML_GetErrorCode(r.parser)) + " at line " +
              std::to_string(XML_GetCurrentLineNumber(r.parser));
  }
  // The error text and line number must be read before this call, and every path after
  // XML_ParserCreate succeeds passes through it.
  XML_ParserFree(r.parser);
  if (!failure.empty()) return Fail(failure);

  LocaleEntry entry;
  entry.Code = lower(std::string(TrimChars(r.code)));
  if (entry.Code.empty()) return Fail(std::string("locale xml requires code attribute"));
  entry.Label = std::string(TrimChars(r.label));
  if (entry.Label.empty()) entry.Label = entry.Code;
  // Runs in document order, so a repeated id ends with its later text while `idOrder` lists it
  // each time. All failures return earlier, so `idOrder` is appended to only on success.
  for (auto& [id, text] : r.strings) {
    if (id.empty()) continue;
    if (idOrder != nullptr) idOrder->push_back(id);
    entry.Strings[id] = std::move(text);
  }
  return entry;
}

}  // namespace corvane::i18n
