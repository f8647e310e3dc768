// The XML layer of the data files: a document as a tree of element nodes, typed lookups of child
// values, and the indented text-element writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace corvane::storage {

// One element of a parsed document. Attributes are not kept.
struct xmlNode {
  std::string Tag;                // local name, namespace prefix removed, case preserved
  std::string Text;               // character data directly inside, concatenated, trimmed
  std::vector<xmlNode> Children;  // child elements in document order

  // The first direct child named exactly `tag`, or nullptr.
  const xmlNode* Child(std::string_view tag) const;
};

// Parses a whole document (strict XML 1.0, UTF-8) into its root node. When several top-level elements
// follow one another, the last one is the root; a document without any element gives a root with an
// empty Tag. Fails on malformed markup, mismatched tags, undefined entities, an unclosed root,
// characters XML 1.0 forbids, elements nested deeper than 256 levels, a declared encoding other
// than UTF-8, a version other than 1.0, and entity declarations.
Result<xmlNode> parseXMLRoot(std::string_view document);

// Typed values of the first child named `tag`:
// a decimal number (0 when missing, empty or unreadable);
double floatText(const xmlNode& node, std::string_view tag);
// a whole number (`def` when missing, empty or not a whole number, "2.5" included);
std::int64_t intText(const xmlNode& node, std::string_view tag, std::int64_t def);
// a truth value (true only for "true" in any letter case; false when missing).
bool boolText(const xmlNode& node, std::string_view tag);
// the trimmed text ("" when missing).
std::string stringText(const xmlNode& node, std::string_view tag);

// Appends "<tag>escaped text</tag>\n" indented by two spaces per depth.
void writeTextElem(std::string& buf, std::string_view tag, std::string_view text, int depth);

// Appends a structural line ("<Food>", "</Food>") indented by two spaces per depth.
void writeTagLine(std::string& buf, std::string_view tag, int depth, bool closing);

// Element content: "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;". Characters XML 1.0 does not allow
// (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF) are dropped and
// invalid UTF-8 bytes become U+FFFD, so whatever is written reads back.
std::string escapeXML(std::string_view text);

// Text forms of values in the data files.
std::string formatInt(std::int64_t v);  // plain decimal
std::string formatBool(bool v);         // "True" / "False"

}  // namespace corvane::storage
