// Test support: writes small 7z archives with exactly the entry names a test asks for.
#include "seed/test_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>
#include <memory>

namespace corvane::seed::testing {
namespace {

// Returns "" only after the close has succeeded too; every earlier failure leaves through fail().
std::string writeArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), archive_write_free);
  // The message is copied into a string before the writer that owns it is freed, and it may be
  // null.
  auto fail = [&] {
    const char* msg = archive_error_string(a.get());
    return std::string(msg ? msg : "archive write failed");
  };
  if (archive_write_set_format_7zip(a.get()) != ARCHIVE_OK) return fail();
  if (archive_write_open_filename(a.get(), path.c_str()) != ARCHIVE_OK) return fail();
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), e.name.c_str());
    switch (e.kind) {
      case ArchiveEntry::Kind::kFile:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        // The size has to be set before the header is written, since libarchive accepts no more
        // data than the entry declares.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
        break;
      case ArchiveEntry::Kind::kFolder:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        archive_entry_set_perm(entry.get(), 0700);
        break;
      case ArchiveEntry::Kind::kSymlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_perm(entry.get(), 0777);
        // For a link, content is the target and travels in the header; no data follows.
        archive_entry_set_symlink_utf8(entry.get(), e.content.c_str());
        break;
    }
    // Warnings count as failures too, so an entry that was stored only in part cannot pass
    // unnoticed.
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) return fail();
    // archive_write_data returns a byte count, or a negative value on error, hence the test
    // against zero rather than ARCHIVE_OK.
    if (e.kind == ArchiveEntry::Kind::kFile && !e.content.empty() &&
        archive_write_data(a.get(), e.content.data(), e.content.size()) < 0) {
      return fail();
    }
  }
  // The 7z writer finishes the file on close, so errors can first appear here. Leaving the close
  // to the deleter would lose them.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return fail();
  return "";
}

}  // namespace

std::string WriteArchive(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  // Names pass through the thread's character set on their way to UTF-16: make it UTF-8.
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // uselocale changes the calling thread only. The previous locale must be back in place before
  // utf8 is freed, so the result is kept in a variable instead of being returned directly.
  locale_t previous = ::uselocale(utf8);
  std::string result = writeArchive(path, entries);
  ::uselocale(previous);
  ::freelocale(utf8);
  return result;
}

}  // namespace corvane::seed::testing
