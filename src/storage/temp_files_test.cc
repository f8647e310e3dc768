#include "storage/temp_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/temp_dir_for_test.h"

namespace corvane::storage {
namespace {

namespace fs = std::filesystem;

TEST(TempFilesTest, NamesOfAtomicWriteTemporaries) {
  struct Case {
    const char* name;
    bool temp;
  } cases[] = {
      {".Apple_5.xml.tmp-a1B2c3", true}, {".x.tmp-XXXXXX", true},     {"Apple_5.xml", false},
      {".Apple_5.xml.tmp-abc", false},   {"Apple.tmp-abcdef", false}, {".tmp-abcdef", false},
      {".settings.json", false},         {".a.tmp-abcdefg", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAtomicWriteTempName(c.name), c.temp) << c.name;
}

// A write killed before its rename leaves its temporary file: an old one goes, a young one (a write
// that may still be running) and everything else stays.
TEST(TempFilesTest, RemovesOnlyStaleTemporaries) {
  TempDir d;
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {".Apple_5.xml.tmp-aaaaaa", ".Lunch_ab12cd34.xml.tmp-bbbbbb", "Apple_5.xml",
                           ".hidden.xml", ".young.xml.tmp-cccccc"}) {
    d.Write(name, "x");
    if (std::string(name) != ".young.xml.tmp-cccccc") fs::last_write_time(d / name, old);
  }
  fs::create_directories(d / ".folder.xml.tmp-dddddd");
  fs::last_write_time(d / ".folder.xml.tmp-dddddd", old);

  EXPECT_EQ(RemoveStaleTempFiles(d.path()), 2);
  EXPECT_EQ(d.List(), ".folder.xml.tmp-dddddd .hidden.xml .young.xml.tmp-cccccc Apple_5.xml");
  EXPECT_EQ(RemoveStaleTempFiles(d / "missing"), 0);
}

}  // namespace
}  // namespace corvane::storage
