// This product's descriptive record and the program-wide copy of it.
#include "app/meta.h"

namespace corvane::app {
namespace {

// Builds the product's record by value and keeps one shared copy in a function-local static, which
// starts with empty strings on first use. The product's values reach CurrentMeta only after a
// caller passes them to SetCurrentMeta.
Meta& current() {
  static Meta meta;
  return meta;
}

}  // namespace

Meta ProductMeta() {
  return Meta{
      .Name = "Corvane Meal Planner",
      .Version = "3.0",
      .Description = "Free meal planner with food database, daily menus, and macro totals.",
      .Copyright = "Copyright \u00a9 2025 Corvane Connection. All rights reserved.",
      .Website = "https://corvane.example/",
      .WebsiteLabel = "corvane.example",
      .SuiteTagline = "Corvane Connection Suite",
      .DonateURL = "https://donate.corvane.example/meal-planner",
      .DonateInvite =
          "If this app is helpful to you, a small donation\u2014by card or PayPal\u2014helps us keep "
          "improving it and keep it free for everyone.",
      .DonateButtonLabel = "Make a donation",
      .ProductPage = "https://corvane.example/meal-planner",
  };
}

// Assigns into the same object, so a reference obtained earlier from CurrentMeta stays valid and
// shows the new values.
void SetCurrentMeta(const Meta& meta) { current() = meta; }

const Meta& CurrentMeta() { return current(); }

}  // namespace corvane::app
