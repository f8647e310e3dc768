// Saves cut short by kill -9 at random moments: every data file left is whole, every save that was
// acknowledged is on disk, and each food is listed once.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "storage/food_files.h"
#include "storage/xml.h"

namespace corvane::storage {
namespace {

// The built-in catalogue: these tests have no Nations.json.
const nations::Catalog& kNations = nations::BuiltInCatalog();

constexpr int kRounds = 50;
constexpr int kIds = 20;

// In a child process: saves the foods 1..kIds in turn (each round starting elsewhere), over and over
// under new names (so each save writes a new file and removes the old one), and after each save
// writes "<id> <kcal>\n" to `ack`.
[[noreturn]] void saveForever(const std::string& dir, int round, int ack) {
  for (long long i = 0;; ++i) {
    const long long kcal = round * 10'000'000LL + i;
    models::FoodItem food{.Id = std::to_string((round * 7 + i) % kIds + 1),
                          .NameEN = "Food " + std::to_string(kcal),
                          .Kcal = static_cast<double>(kcal)};
    if (!SaveFoodItemToDir(dir, food, "en", kNations)) ::_exit(1);
    const std::string line = food.Id + " " + std::to_string(kcal) + "\n";
    if (::write(ack, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
  }
}

TEST(CrashSafetyTest, SavesKilledMidwayLoseNothingAcknowledged) {
  TempDir dir;
  std::mt19937 random(20261216);
  std::map<std::string, long long> acknowledged;  // id -> kcal of its last acknowledged save
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int ack[2];
    ASSERT_EQ(::pipe(ack), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ack[0]);
      saveForever(dir.path(), round + 1, ack[1]);
    }
    ::close(ack[1]);
    // The first save is waited for, so every round saves something however slow the build is; the
    // kill then comes at a random moment of the saves that follow.
    std::string acks;
    char buf[4096];
    for (ssize_t n; acks.find('\n') == std::string::npos && (n = ::read(ack[0], buf, sizeof buf)) > 0;) {
      acks.append(buf, static_cast<std::size_t>(n));
    }
    ::usleep(random() % 30000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process failed on its own";
    for (ssize_t n; (n = ::read(ack[0], buf, sizeof buf)) > 0;) acks.append(buf, static_cast<std::size_t>(n));
    ::close(ack[0]);
    for (std::size_t at = 0, end; (end = acks.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = acks.substr(at, end - at);
      const std::size_t space = line.find(' ');
      acknowledged[line.substr(0, space)] = std::stoll(line.substr(space + 1));
    }

    // Every data file is whole.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().extension() != ".xml") continue;
      auto text = ReadFile(entry.path().string());
      ASSERT_TRUE(text);
      EXPECT_TRUE(parseXMLRoot(*text)) << entry.path() << " is cut short";
    }
    // Each id once, holding at least its last acknowledged save (a later one may have landed).
    auto foods = LoadFoodsFromDir(dir.path(), kNations);
    ASSERT_TRUE(foods);
    std::map<std::string, long long> listed;
    for (const auto& food : *foods) {
      EXPECT_TRUE(listed.emplace(food.Id, static_cast<long long>(food.Kcal)).second)
          << "id " << food.Id << " listed twice";
    }
    for (const auto& [id, kcal] : acknowledged) {
      ASSERT_TRUE(listed.contains(id)) << "acknowledged food " << id << " is gone";
      EXPECT_GE(listed[id], kcal) << "acknowledged save of food " << id << " is lost";
    }
  }
  EXPECT_EQ(acknowledged.size(), static_cast<std::size_t>(kIds)) << "some food was never saved";
}

}  // namespace
}  // namespace corvane::storage
