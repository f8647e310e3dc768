// The product's descriptive record: name, version, links and donation texts.
#pragma once

#include <string>

namespace corvane::app {

struct Meta {
  std::string Name;
  std::string Version;
  std::string Description;
  std::string Copyright;
  std::string Website;
  std::string WebsiteLabel;
  std::string SuiteTagline;
  std::string DonateURL;
  std::string DonateInvite;
  std::string DonateButtonLabel;
  std::string ProductPage;
};

// This product's values.
Meta ProductMeta();

// The program-wide record. Set once by Execute before any other thread exists, read-only after
// that (window titles, about box, fatal report); lives until exit.
void SetCurrentMeta(const Meta& meta);
const Meta& CurrentMeta();

}  // namespace corvane::app
