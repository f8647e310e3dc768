/*
 * Exercises extraction with archives written on the spot, first the cleaning of stored names
 * alone, then whole runs on disk. Each extraction test builds its archive in a scratch folder and
 * expands it into a "data" folder beside it. The target's temporary sibling is made inside "data"
 * too, so listing that folder shows both the result and anything a failed run left behind.
 * Failures are told apart by their error code, since callers act on it.
 */
#include "seed/archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "base/fileio.h"
#include "base/temp_dir_for_test.h"
#include "seed/test_archive.h"

namespace corvane::seed {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

// Parts are resolved before the name is judged: "a/../b.xml" stays inside as "b.xml", while in
// "a/../../x.xml" the first ".." removes "a" and the second has nothing left to remove, so the
// result begins with ".." and is refused. "a/.." cleans to nothing, which would be the target
// folder itself.
TEST(EntryTargetPathTest, CleansNamesAndRefusesThoseLeavingTheFolder) {
  struct Case {
    const char* stored;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"Apple_17.xml", "Apple_17.xml"},
      {"./Apple_17.xml", "Apple_17.xml"},
      {"sub\\Apple_17.xml", "sub/Apple_17.xml"},
      {".\\sub\\Apple_17.xml", "sub/Apple_17.xml"},
      {"a//b/./c.xml", "a/b/c.xml"},
      {"a/../b.xml", "b.xml"},
      {"Caffè_ö_7.xml", "Caffè_ö_7.xml"},
      {"", std::nullopt},
      {"./", std::nullopt},
      {"sub/", std::nullopt},
      {"sub\\", std::nullopt},
      {".", std::nullopt},
      {"a/..", std::nullopt},
      {"../x.xml", std::nullopt},
      {"..\\x.xml", std::nullopt},
      {"a/../../x.xml", std::nullopt},
      {"./../x.xml", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\etc\\passwd", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntryTargetPath(c.stored), c.want) << "stored name: " << c.stored;
  }
}

class ExtractArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "data"); }

  // Each call overwrites the same t.7z, so a path from an earlier call then leads to the newer
  // archive. EXPECT is used because ASSERT cannot return from a function with a result.
  std::string archive(const std::vector<ArchiveEntry>& entries) {
    std::string path = (dir_ / "t.7z").string();
    EXPECT_EQ(testing::WriteArchive(path, entries), "");
    return path;
  }
  // A missing file reads as "<missing>", so a comparison fails with a clear message.
  static std::string read(const fs::path& p) { return ReadFile(p.string()).value_or("<missing>"); }
  static unsigned mode(const fs::path& p) {
    // lstat does not follow links, so a link would show its own mode; 0 means the path is not
    // there.
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Everything below the data folder, to show that nothing else (temporary folders) was left.
  std::vector<std::string> dataEntries() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data")) {
      out.push_back(e.path().lexically_relative(dir_ / "data").string());
    }
    // Directory iteration has no fixed order, so the comparisons need a sorted list.
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDir tmp_;
  // Must stay below tmp_, from which it is initialised.
  fs::path dir_ = tmp_.Dir();
};

TEST_F(ExtractArchiveTest, WritesEntriesInsideTheTargetOnly) {
  std::string outside = (dir_ / "outside.xml").string();
  // The order matters twice. The link comes before "link/through.xml": had it been created, the
  // file would land in dir_ outside the target, but as it is skipped, "link" becomes a plain
  // folder. The second "dup.xml" truncates and rewrites the first.
  auto path = archive({
      {"./Apple_17.xml", "apple"},
      {"sub\\Pear_2.xml", "pear"},
      {"Caffè_ö_3.xml", "caffè"},
      {"folder-by-name/", "", Kind::kFolder},
      {"../escape.xml", "x"},
      {"..\\escape.xml", "x"},
      {"a/../../escape.xml", "x"},
      {outside, "x"},
      {"link", dir_.string(), Kind::kSymlink},
      {"link/through.xml", "through"},
      {"dup.xml", "first"},
      {"dup.xml", "second"},
  });
  fs::path target = dir_ / "data" / "Foods";
  ASSERT_TRUE(ExtractArchive(path, target.string()));

  EXPECT_EQ(read(target / "Apple_17.xml"), "apple");
  EXPECT_EQ(read(target / "sub" / "Pear_2.xml"), "pear");
  EXPECT_EQ(read(target / "link" / "through.xml"), "through");
  EXPECT_EQ(read(target / "dup.xml"), "second");
  EXPECT_EQ(read(target / "Caffè_ö_3.xml"), "caffè");
  EXPECT_FALSE(fs::exists(dir_ / "escape.xml"));
  EXPECT_FALSE(fs::exists(dir_ / "data" / "escape.xml"));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(dir_ / "through.xml"));
  EXPECT_FALSE(fs::is_symlink(target / "link"));
  // "folder-by-name" is absent because a stored name ending in a slash is skipped; folders appear
  // only when a file needs them or a folder entry has no such slash.
  EXPECT_EQ(dataEntries(), (std::vector<std::string>{"Foods", "Foods/Apple_17.xml", "Foods/Caffè_ö_3.xml",
                                                     "Foods/dup.xml", "Foods/link", "Foods/link/through.xml",
                                                     "Foods/sub", "Foods/sub/Pear_2.xml"}));

  // The expected modes hold under a umask of 022. The target starts as a 0700 temporary folder, so
  // 0755 also shows that its mode was widened before the rename.
  EXPECT_EQ(mode(target), 0755u);
  for (const char* folder : {"sub", "link"}) EXPECT_EQ(mode(target / folder), 0755u) << folder;
  for (const char* file : {"Apple_17.xml", "sub/Pear_2.xml", "dup.xml"})
    EXPECT_EQ(mode(target / file), 0644u) << file;
}

TEST_F(ExtractArchiveTest, EmptyArchiveGivesAnEmptyFolder) {
  fs::path target = dir_ / "data" / "Menus";
  // No entries is a success: the empty temporary folder is renamed into place.
  ASSERT_TRUE(ExtractArchive(archive({}), target.string()));
  EXPECT_EQ(dataEntries(), std::vector<std::string>{"Menus"});
}

TEST_F(ExtractArchiveTest, UnreadableArchiveFailsAndLeavesNoFolder) {
  // Big enough that the compressed data spans many bytes we can damage.
  std::string body;
  // The multiplier and 10007 share no factor and i stays below 10007, so the 4000 ids all differ,
  // which keeps the text from shrinking to almost nothing.
  for (int i = 0; i < 4000; ++i) body += "<Food><Id>" + std::to_string(i * 7919 % 10007) + "</Id></Food>\n";
  std::string good = archive({{"Apple_17.xml", body}, {"Pear_2.xml", body + "pear"}});
  std::string bytes = read(good);
  // Keeps the fixed offsets damaged below inside the file.
  ASSERT_GT(bytes.size(), 200u);

  struct Case {
    const char* what;
    std::string content;  // "<none>": no file at all
  };
  std::string flippedData = bytes;
  // A 7z file begins with a 32-byte signature header followed by the packed data, so bytes 40 to
  // 119 hit the data.
  for (size_t i = 40; i < 120; ++i) flippedData[i] = static_cast<char>(flippedData[i] ^ 0x5a);
  std::string flippedHeader = bytes;
  // The header describing the entries sits at the end of a 7z file.
  for (size_t i = bytes.size() - 30; i < bytes.size() - 10; ++i)
    flippedHeader[i] = static_cast<char>(~flippedHeader[i]);
  const Case cases[] = {
      {"damaged data", flippedData},
      {"damaged header", flippedHeader},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"not an archive", "just some text, not 7z at all"},
      {"empty file", ""},
      {"missing file", "<none>"},
  };
  for (const auto& c : cases) {
    fs::path archivePath = dir_ / "bad.7z";
    fs::remove(archivePath);
    if (c.content != "<none>") {
      ASSERT_TRUE(WriteFileAtomic(archivePath.string(), c.content));
    }
    fs::path target = dir_ / "data" / "Foods";
    auto r = ExtractArchive(archivePath.string(), target.string());
    ASSERT_FALSE(r) << c.what;
    EXPECT_FALSE(r.error().message.empty()) << c.what;
    EXPECT_TRUE(dataEntries().empty()) << c.what << ": " << r.error().message;
  }
}

TEST_F(ExtractArchiveTest, ExistingTargetIsLeftAlone) {
  fs::path target = dir_ / "data" / "Foods";
  fs::create_directories(target);
  ASSERT_TRUE(WriteFileAtomic((target / "mine.xml").string(), "mine"));
  auto r = ExtractArchive(archive({{"mine.xml", "template"}, {"t.xml", "t"}}), target.string());
  ASSERT_FALSE(r);
  // ExtractMissing treats this code as already seeded and carries on, so it must not change.
  EXPECT_EQ(r.error().code, std::errc::file_exists);
  EXPECT_EQ(dataEntries(), (std::vector<std::string>{"Foods", "Foods/mine.xml"}));
  EXPECT_EQ(read(target / "mine.xml"), "mine");
}

TEST_F(ExtractArchiveTest, EntryThatCannotBeWrittenFailsAndLeavesNoFolder) {
  // "a" is a file, so "a/b.xml" needs a folder where a file already stands.
  auto path = archive({{"first.xml", "1"}, {"a", "file"}, {"a/b.xml", "b"}});
  auto r = ExtractArchive(path, (dir_ / "data" / "Foods").string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::not_a_directory) << r.error().message;
  // The message must name the final folder; the temporary one is called ".Foods.seed-" plus a
  // suffix and would not match "Foods/a".
  EXPECT_NE(r.error().message.find("Foods/a"), std::string::npos) << r.error().message;
  EXPECT_TRUE(dataEntries().empty());
}

// A small archive holding a huge entry (or many large ones) fails before it fills the disk, and
// leaves nothing behind.
TEST_F(ExtractArchiveTest, EntriesBeyondTheLimitsFailAndLeaveNoFolder) {
  // A size equal to a limit still passes: 1000 bytes are accepted and 1001 are not. In the last
  // case no entry is too large, but two of 1000 leave 500 of the 2500 and the third needs 501.
  const ExtractLimits limits{.entryBytes = 1000, .totalBytes = 2500};
  struct Case {
    std::vector<ArchiveEntry> entries;
    bool ok;
  } cases[] = {
      {{{"a.xml", std::string(1000, 'a')}, {"b.xml", std::string(1000, 'b')}}, true},
      {{{"a.xml", std::string(1001, 'a')}}, false},
      {{{"a.xml", std::string(1000, 'a')},
        {"b.xml", std::string(1000, 'b')},
        {"c.xml", std::string(501, 'c')}},
       false},
  };
  for (const auto& c : cases) {
    // The first case succeeds and leaves its folder, which would make the next one fail with
    // file_exists instead.
    fs::remove_all(dir_ / "data" / "Foods");
    auto r = ExtractArchive(archive(c.entries), (dir_ / "data" / "Foods").string(), limits);
    EXPECT_EQ(r.has_value(), c.ok) << c.entries.size();
    if (!c.ok) {
      EXPECT_EQ(r.error().code, std::errc::file_too_large) << r.error().message;
      EXPECT_TRUE(dataEntries().empty());
    }
  }
}

}  // namespace
}  // namespace corvane::seed
