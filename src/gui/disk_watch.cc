// Watches the foods and menus folders with GIO file monitors (inotify underneath).
#include "gui/disk_watch.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "base/text.h"

namespace corvane::gui {

// A watched folder: its path, the identity of the folder the monitor was made on (none: missing),
// and the monitors on it and on its parent (the parent's tells when the folder is replaced).
struct Watched {
  std::string path;
  std::uint64_t dev = 0, ino = 0;
  bool present = false;
  GFileMonitor* monitor = nullptr;
  GFileMonitor* parentMonitor = nullptr;
};

struct DiskWatch::State {
  std::function<std::vector<std::string>()> folders;
  std::function<void()> notify;
  int quiet = 300, maxWait = 2000;
  std::vector<Watched> watched;
  guint quietTimer = 0, maxTimer = 0, pollTimer = 0;

  static void onEvent(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent, gpointer self) {
    auto* s = static_cast<State*>(self);
    if (s->relevant(file) || (other != nullptr && s->relevant(other))) s->burst();
  }

  // Data files (*.xml) and the watched folders themselves; temporaries of atomic writes are not.
  bool relevant(GFile* file) {
    char* base = g_file_get_basename(file);
    std::string name = base ? base : "";
    g_free(base);
    if (text::ToLower(name).ends_with(".xml") && !name.starts_with(".")) return true;
    char* full = g_file_get_path(file);
    std::string path = full ? full : "";
    g_free(full);
    for (const auto& w : watched) {
      if (w.path == path) return true;
    }
    return false;
  }

  void burst() {
    if (quietTimer != 0) g_source_remove(quietTimer);
    quietTimer = g_timeout_add(quiet, &State::onQuiet, this);
    if (maxTimer == 0) maxTimer = g_timeout_add(maxWait, &State::onQuiet, this);
  }

  static gboolean onQuiet(gpointer self) {
    auto* s = static_cast<State*>(self);
    if (s->quietTimer != 0) g_source_remove(s->quietTimer);
    if (s->maxTimer != 0) g_source_remove(s->maxTimer);
    s->quietTimer = s->maxTimer = 0;
    s->rearm();
    s->notify();
    // The source that called is already removed above (g_source_remove of the running source is
    // allowed); answering G_SOURCE_REMOVE as well would remove it twice.
    return G_SOURCE_CONTINUE;
  }

  // A folder replaced (synced tools rename folders), gone or back gets its monitors made again.
  static gboolean onPoll(gpointer self) {
    auto* s = static_cast<State*>(self);
    if (s->rearm()) s->burst();
    return G_SOURCE_CONTINUE;
  }

  static void drop(Watched& w) {
    for (GFileMonitor** m : {&w.monitor, &w.parentMonitor}) {
      if (*m == nullptr) continue;
      g_file_monitor_cancel(*m);
      g_object_unref(*m);
      *m = nullptr;
    }
  }

  GFileMonitor* monitorOn(const std::string& path) {
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    GFileMonitor* m = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    g_object_unref(file);
    if (m == nullptr) {
      LogStartup(std::string("disk watch: cannot watch ") + path + ": " + (error ? error->message : "?"));
      if (error) g_error_free(error);
      return nullptr;
    }
    g_signal_connect(m, "changed", G_CALLBACK(&State::onEvent), this);
    return m;
  }

  // Makes the monitors again for each folder whose identity changed; true when any did.
  bool rearm() {
    std::vector<std::string> wanted = folders();
    bool changed = wanted.size() != watched.size();
    if (changed) {
      for (auto& w : watched) drop(w);
      watched.assign(wanted.size(), Watched{});
    }
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      Watched& w = watched[i];
      struct stat st {};
      const bool present = ::stat(wanted[i].c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      const bool same = w.path == wanted[i] && w.present == present &&
                        (!present || (w.dev == static_cast<std::uint64_t>(st.st_dev) &&
                                      w.ino == static_cast<std::uint64_t>(st.st_ino)));
      if (same && (w.monitor != nullptr || !present)) continue;
      const bool wasArmed = !w.path.empty();
      drop(w);
      w.path = wanted[i];
      w.present = present;
      w.dev = present ? static_cast<std::uint64_t>(st.st_dev) : 0;
      w.ino = present ? static_cast<std::uint64_t>(st.st_ino) : 0;
      if (present) w.monitor = monitorOn(w.path);
      if (auto parent = std::string_view(w.path).substr(0, w.path.find_last_of('/')); !parent.empty()) {
        struct stat pst {};
        if (::stat(std::string(parent).c_str(), &pst) == 0) w.parentMonitor = monitorOn(std::string(parent));
      }
      if (wasArmed) changed = true;
    }
    return changed;
  }
};

DiskWatch::DiskWatch(std::function<std::vector<std::string>()> folders, std::function<void()> notify,
                     int quiet, int maxWait)
    : state_(std::make_unique<State>()) {
  state_->folders = std::move(folders);
  state_->notify = std::move(notify);
  state_->quiet = quiet;
  state_->maxWait = maxWait;
  state_->rearm();
  state_->pollTimer = g_timeout_add(2000, &State::onPoll, state_.get());
}

DiskWatch::~DiskWatch() {
  for (guint* t : {&state_->quietTimer, &state_->maxTimer, &state_->pollTimer}) {
    if (*t != 0) g_source_remove(*t);
  }
  for (auto& w : state_->watched) State::drop(w);
}

}  // namespace corvane::gui
