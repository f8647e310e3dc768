// Test support for the bridge: a scratch data folder, calls through the script contract, a fake window.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/binding.h"
#include "app/bridge.h"
#include "app/meta.h"
#include "app/script_api.h"
#include "apppaths/paths.h"
#include "base/fileio.h"
#include "base/temp_dir_for_test.h"

namespace corvane::app::testing {

// A window whose save dialog answers what the test says, recording what it was asked.
class FakeWindow : public WindowHost {
 public:
  std::function<Result<std::string>(const std::string& proposed)> answer = [](const std::string&) {
    return Result<std::string>(std::unexpected(Error("Cancelled")));
  };
  std::vector<std::string> proposedNames;  // guarded by mu
  std::vector<std::string> titles;         // guarded by mu
  std::atomic<int> reveals{0};
  std::mutex mu;

  void RunOnUIThread(std::function<void()> job) override { job(); }
  Result<std::string> SaveFileDialog(const std::string& title, const std::string& proposedName) override {
    {
      std::lock_guard lock(mu);
      titles.push_back(title);
      proposedNames.push_back(proposedName);
    }
    return answer(proposedName);
  }
  // The filtered dialog records its filter's name and the "All files" name, then answers as above.
  std::vector<std::string> filterNames;  // guarded by mu
  Result<std::string> SaveFileDialogFiltered(const std::string& title, const std::string& proposedName,
                                             const FileFilter& filter) override {
    {
      std::lock_guard lock(mu);
      filterNames.push_back(filter.name);
      filterNames.push_back(filter.allName);
    }
    return SaveFileDialog(title, proposedName);
  }
  // The open dialog's answer (cancelled unless the test says otherwise).
  std::function<Result<std::string>()> openAnswer = [] {
    return Result<std::string>(std::unexpected(CancelledError()));
  };
  Result<std::string> OpenFileDialog(const std::string&, const FileFilter&) override { return openAnswer(); }
  // The print's outcome (printed unless the test says otherwise) and how often the page printed.
  std::function<Result<void>()> printAnswer = [] { return Result<void>(); };
  std::atomic<int> prints{0};
  Result<void> PrintPage() override {
    ++prints;
    return printAnswer();
  }
  void StartReveal() override { ++reveals; }
  void AnswerClose(CloseAnswer answer) override { closeAnswers.push_back(answer); }
  std::vector<CloseAnswer> closeAnswers;
};

// Each test gets an application folder of its own in portable mode, so the data folder is that folder
// (no template archives there: it starts empty). Calls go through the bound operations as JSON text.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    apppaths::SetAppDirOverride(dir_.string());
    SetCurrentMeta(ProductMeta());  // what the entry point does before any bridge exists
    Open(/*debug=*/false);
  }

  void TearDown() override {
    ops_.clear();
    bridge_.reset();
    apppaths::SetAppDirOverride("");
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
  }

  // (Re)creates the bridge on the same data folder.
  void Open(bool debug) {
    ops_.clear();
    bridge_.reset();
    auto bridge = Bridge::New(debug);
    ASSERT_TRUE(bridge) << bridge.error().message;
    bridge_ = std::move(*bridge);
    ops_ = BoundOperations(*bridge_, &window_);
  }

  // Calls `name` with the JSON array `args` as text; answers the raw status and JSON text.
  CallResult Raw(const std::string& name, const std::string& args) {
    for (const auto& op : ops_) {
      if (op.name == name) return op.handler(args);
    }
    ADD_FAILURE() << "no operation " << name;
    return {-1, "\"no such operation\""};
  }

  // Calls `name` and answers its parsed result; a failed call fails the test.
  nlohmann::json Call(const std::string& name, const nlohmann::json& args = nlohmann::json::array()) {
    CallResult r = Raw(name, args.dump());
    EXPECT_EQ(r.status, 0) << name << " " << args.dump() << " -> " << r.json;
    return nlohmann::json::parse(r.json);
  }

  std::filesystem::path DataDir() const { return dir_; }
  std::filesystem::path FoodsDir() const { return dir_ / "Foods"; }
  std::filesystem::path MenusDir() const { return dir_ / "Menus"; }
  std::filesystem::path SettingsFile() const { return dir_ / "CorvaneMealPlanner.settings.json"; }

  // The settings file as JSON; null when it does not exist.
  nlohmann::json Settings() const {
    auto text = ReadFile(SettingsFile().string());
    if (!text) return nullptr;
    return nlohmann::json::parse(*text);
  }
  void WriteSettings(const nlohmann::json& settings) const {
    ASSERT_TRUE(WriteFileAtomic(SettingsFile().string(), settings.dump()));
  }

  // The number of files in a folder.
  static size_t CountFiles(const std::filesystem::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      ++n;
    }
    return n;
  }

  // A food object with an English name and some values.
  static nlohmann::json Food(const std::string& nameEn, double kcal = 100, const std::string& id = "") {
    nlohmann::json f = {{"name_en", nameEn}, {"kcal", kcal}, {"proteins", 2.5}, {"salt", 0.1}};
    if (!id.empty()) f["id"] = id;
    return f;
  }

  // A menu object whose breakfast and lunch use the given food ids at the given grams.
  static nlohmann::json Menu(const std::string& name, const std::vector<std::pair<std::string, int>>& lines,
                             const nlohmann::json& foods = nlohmann::json::array()) {
    nlohmann::json breakfast = nlohmann::json::array();
    for (const auto& [id, grams] : lines) breakfast.push_back({{"food_id", id}, {"quantity", grams}});
    return {
        {"name", name}, {"date", "2024-06-30"}, {"meals", {{"mtBreakfast", breakfast}}}, {"foods", foods}};
  }

  TempDir tmp_;
  std::filesystem::path dir_ = tmp_.Dir();
  FakeWindow window_;
  std::unique_ptr<Bridge> bridge_;
  std::vector<BoundOperation> ops_;
};

}  // namespace corvane::app::testing
