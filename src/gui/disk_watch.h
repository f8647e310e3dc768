// Watches the foods and menus folders while the program runs and tells the page after a burst of
// changes, so it shows what another program (a sync tool, a text editor) changed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::gui {

class DiskWatch {
 public:
  // `folders` resolves the folders to watch (again whenever one may have been replaced); `notify`
  // runs after a burst of changes to their data files has been quiet for `quiet` ms, or at the latest
  // `maxWait` ms after the burst began. Everything runs on the UI thread (the GLib main loop);
  // construct and destroy it there.
  DiskWatch(std::function<std::vector<std::string>()> folders, std::function<void()> notify, int quiet = 300,
            int maxWait = 2000);
  ~DiskWatch();
  DiskWatch(const DiskWatch&) = delete;
  DiskWatch& operator=(const DiskWatch&) = delete;

  struct State;  // defined in disk_watch.cc

 private:
  std::unique_ptr<State> state_;
};

}  // namespace corvane::gui
