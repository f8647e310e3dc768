// Tests of the desktop windows on a virtual X server: splash, host window, placement, dialogs.
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/temp_dir_for_test.h"
#include "splash/art.h"
#include "splash/fatal_dialog.h"
#include "splash/host_window.h"
#include "splash/save_dialog.h"
#include "splash/splash_screen.h"
#include "splash/window_ops.h"

namespace corvane::splash {
namespace {

// Runs the main loop until `done` or a time limit (a broken window must fail the test, not hang it).
template <class Pred>
bool spinUntil(Pred done, int ms = 3000) {
  // The monotonic clock counts microseconds, so the default 3000 ms becomes 3,000,000. Setting the
  // system time during a run cannot stretch or cut the wait.
  gint64 end = g_get_monotonic_time() + ms * 1000LL;
  while (!done() && g_get_monotonic_time() < end) {
    if (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
    } else {
      // A short sleep when nothing is pending keeps the wait from using a whole core, and timers
      // are still noticed within about 2 ms.
      g_usleep(2000);
    }
  }
  // The condition is asked once more, so one met by the last event still counts after the
  // deadline. `done` must therefore bear being called repeatedly.
  return done();
}

// The pixel of the screen at (x, y) as 0xRRGGBB.
unsigned screenPixel(int x, int y) {
  // Reading from the root window gives what is visible on the screen, so the result also shows
  // which window is on top.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  // A real colour has a zero top byte, so this value equals none of them.
  if (shot == nullptr) return 0xFFFFFFFF;
  const guchar* p = gdk_pixbuf_get_pixels(shot);
  unsigned rgb = (p[0] << 16) | (p[1] << 8) | p[2];
  g_object_unref(shot);
  return rgb;
}

// Answers the next dialog that appears as a user would: `inspect` looks at it (and may fill it in), then
// a moment later the button of `response` is clicked.
void answerNextDialog(std::function<void(GtkDialog*)> inspect, int response) {
  // The job lives on the heap because answerNextDialog returns before the dialog exists. The timer
  // owns it, and its destroy callback frees it.
  struct Job {
    std::function<void(GtkDialog*)> inspect;
    int response;
    GtkDialog* dialog = nullptr;
    int ticks = 0;
  };
  // Arm this before the call that opens the dialog: that call returns only once it has an answer,
  // so the answer must come from a main-loop callback. Whatever `inspect` captures by reference
  // must live until then.
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 30,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        // First phase: each tick looks for a mapped dialog. Once one is found, it is inspected a
        // single time and later ticks only count down.
        if (job->dialog == nullptr) {
          GList* tops = gtk_window_list_toplevels();
          for (GList* l = tops; l; l = l->next) {
            if (GTK_IS_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
              job->dialog = GTK_DIALOG(l->data);
          }
          // The list belongs to the caller but the windows in it do not, so only the list is
          // freed.
          g_list_free(tops);
          if (job->dialog != nullptr && job->inspect) job->inspect(job->dialog);
          return G_SOURCE_CONTINUE;
        }
        // The tenth tick after the inspection goes on, which is about 10 * 30 = 300 ms later.
        if (++job->ticks < 10) return G_SOURCE_CONTINUE;  // let the chooser settle its folder
        // Clicking the real button takes the user's path through the dialog. The bare response is
        // for dialogs without a button of that code.
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(job->dialog, job->response)) {
          gtk_button_clicked(GTK_BUTTON(button));
        } else {
          gtk_dialog_response(job->dialog, job->response);
        }
        return G_SOURCE_REMOVE;
      },
      new Job{std::move(inspect), response}, [](gpointer data) { delete static_cast<Job*>(data); });
}

TEST(SplashTest, TextFromTitle) {
  // Spaces and tabs are trimmed at both ends, and a title of spaces alone gives the same text as
  // an empty one.
  const std::pair<const char*, const char*> cases[] = {
      {"Corvane Meal Planner", "Loading Corvane Meal Planner..."},
      {"  Corvane \t", "Loading Corvane..."},
      {"   ", "Loading..."},
      {"", "Loading..."},
  };
  for (auto [title, want] : cases) EXPECT_EQ(SplashText(title), want) << '"' << title << '"';
}

TEST(SplashTest, ShowsPaintedAtItsPlaceAndClosesOnce) {
  auto close = ShowStartupSplashPlaced("Corvane Meal Planner", 100, 60, 1000, 700);
  GtkWindow* window = CurrentSplashWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
  EXPECT_TRUE(gtk_window_get_skip_taskbar_hint(window));
  auto placed = GetWindowClientPlacement(window);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->X, 100);
  EXPECT_EQ(placed->Y, 60);
  EXPECT_EQ(placed->Width, 1000);
  EXPECT_EQ(placed->Height, 700);

  // A host window mapped later stays below the splash.
  HostWindow host = CreateWebViewHostWindowPlaced("host", 100, 60, 1000, 700);
  // The condition is never true, so this just runs the loop for 200 ms. That is about six ticks of
  // the splash's 33 ms timer, enough to raise it over the host window before pixels are read.
  spinUntil([] { return false; }, 200);
  // Top edge: the gradient's top colour (11, 31, 115); bottom edge: close to (2, 11, 46).
  EXPECT_EQ(screenPixel(100 + 500, 60 + 1), 0x0B1F73u);
  unsigned bottom = screenPixel(100 + 500, 60 + 698);
  // Row 698 of 700 lies about 0.998 down the gradient: blue is 115 - 69 * 0.998, about 46, and red
  // is about 2. The limits leave a little room for rounding.
  EXPECT_LE(bottom >> 16, 3u);
  EXPECT_LE(bottom & 0xFF, 48u);
  // The logo's white card sits above the middle of the block.
  EXPECT_GT(screenPixel(100 + 500 - 120, 60 + 350 - 60) & 0xFF, 200u);

  // This destroys the window, so `window` must not be used from here on; only CurrentSplashWindow
  // may be asked.
  close();
  EXPECT_EQ(CurrentSplashWindow(), nullptr);
  close();  // a second call has no effect
  host.close();
}

TEST(SplashTest, NegativeCoordinatesCentreOnThePrimaryScreen) {
  int sw = 0, sh = 0;
  // The positions expected below hold only for a 1920 x 1080 screen, so its size is checked first.
  PrimaryScreenSize(&sw, &sh);
  EXPECT_EQ(sw, 1920);
  EXPECT_EQ(sh, 1080);
  auto close = ShowStartupSplashPlaced("", -1, -1, 1280, 800);
  HostWindow host = CreateWebViewHostWindowPlaced("Corvane Meal Planner", -1, -1, 1280, 800);
  for (GtkWindow* w : {CurrentSplashWindow(), host.window}) {
    ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(w)); }));
    auto placed = GetWindowClientPlacement(w);
    ASSERT_TRUE(placed);
    // Centred: (1920 - 1280) / 2 = 320 across and (1080 - 800) / 2 = 140 down. Both windows have
    // the same size, so the splash covers the host window exactly.
    EXPECT_EQ(placed->X, 320);
    EXPECT_EQ(placed->Y, 140);
  }
  host.close();
  close();
}

TEST(WindowOpsTest, WorkAreaIsTheMonitorUnderThePointer) {
  // No panel reserves space on the virtual screen, so the work area is the whole monitor.
  windowgeom::WorkArea area = CursorMonitorWorkArea();
  EXPECT_EQ(area.Left, 0);
  EXPECT_EQ(area.Top, 0);
  EXPECT_EQ(area.Width, 1920);
  EXPECT_EQ(area.Height, 1080);
  EXPECT_FALSE(GetWindowClientPlacement(nullptr));
  SetWindowClientPlacement(nullptr, 1, 2, 3, 4);  // nothing happens
  ShowNativeWindow(nullptr);
}

TEST(HostWindowTest, IconsPlacementAndCloseHook) {
  HostWindow host = CreateWebViewHostWindowPlaced("Corvane Meal Planner", 50, 40, 1100, 720);
  ASSERT_NE(host.window, nullptr);
  // The icons stay owned by the window; only the list is freed. The sizes are compared in order,
  // largest first.
  GList* icons = gtk_window_get_icon_list(host.window);
  std::vector<int> sizes;
  for (GList* l = icons; l; l = l->next) sizes.push_back(gdk_pixbuf_get_width(GDK_PIXBUF(l->data)));
  g_list_free(icons);
  EXPECT_THAT(sizes, ::testing::ElementsAre(256, 128, 64, 48, 32, 24, 16));

  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(host.window)); }));
  SetWindowClientPlacement(host.window, 210, 130, 1000, 650);
  // The X server carries out moves and resizes later, so the placement is polled until all four
  // numbers match.
  ASSERT_TRUE(spinUntil([&] {
    auto p = GetWindowClientPlacement(host.window);
    return p && p->X == 210 && p->Y == 130 && p->Width == 1000 && p->Height == 650;
  }));
  ShowNativeWindow(host.window);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(host.window)));

  std::optional<windowgeom::Placement> seenOnClose;
  int destroyed = 0;
  // GetWindowClientPlacement returns nothing for a window in destruction, so a value here proves
  // that the hook ran before the destruction began.
  SetHostCloseHandler([&](GtkWindow* w) { seenOnClose = GetWindowClientPlacement(w); });
  SetHostDestroyedHandler([&] { ++destroyed; });
  // GTK delivers this close request from the main loop, so nothing has happened yet when the call
  // returns.
  gtk_window_close(host.window);  // as the close button does
  spinUntil([&] { return destroyed > 0; });
  ASSERT_TRUE(seenOnClose) << "the close hook runs while the window still exists";
  EXPECT_EQ(seenOnClose->X, 210);
  EXPECT_EQ(seenOnClose->Width, 1000);
  EXPECT_EQ(destroyed, 1);
  host.close();  // already gone: nothing happens
  EXPECT_EQ(destroyed, 1);

  // Closing from code must also report the destruction, and two calls must count once: `destroyed`
  // goes from 1 to 2, not 3.
  HostWindow second = CreateWebViewHostWindowPlaced("x", 0, 0, 500, 400);
  second.close();
  second.close();
  EXPECT_EQ(destroyed, 2);
  // The handlers hold references to this test's locals and are not tied to one window, so they
  // must be cleared before the test returns.
  SetHostCloseHandler(nullptr);
  SetHostDestroyedHandler(nullptr);
}

TEST(SaveDialogTest, ProposesTheNameAndAnswersThePath) {
  char before[4096];
  // The working directory is compared before and after, because choosing another folder in the
  // dialog must not move the whole process there.
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  TempDir temp;
  const std::string dir = temp.path();

  answerNextDialog(
      [&](GtkDialog* d) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Save menu export");
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "Week_ Mon_Tue_menu.txt");
        g_free(name);
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        std::vector<std::string> filters;
        GSList* list = gtk_file_chooser_list_filters(chooser);
        for (GSList* l = list; l; l = l->next)
          filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(l->data)));
        g_slist_free(list);
        EXPECT_THAT(filters, ::testing::ElementsAre("Text files", "All files"));
        gtk_file_chooser_set_current_folder(chooser, dir.c_str());
        gtk_file_chooser_set_current_name(chooser, "plain");  // no extension is added
      },
      GTK_RESPONSE_ACCEPT);
  auto chosen = RunSaveFileDialog(nullptr, "Save menu export", "Week_ Mon_Tue_menu.txt");
  ASSERT_TRUE(chosen) << chosen.error().message;
  EXPECT_EQ(*chosen, dir + "/plain");

  // A null `inspect` is allowed: the timer then only presses the button.
  answerNextDialog(nullptr, GTK_RESPONSE_CANCEL);
  auto cancelled = RunSaveFileDialog(nullptr, "Save menu export", "x_menu.txt");
  ASSERT_FALSE(cancelled);
  // A cancel comes back as an error too, so callers tell it from a real failure by IsCancelled.
  EXPECT_TRUE(cancelled.error().IsCancelled());
  EXPECT_EQ(cancelled.error().message, "Cancelled");

  char after[4096];
  ASSERT_NE(getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

TEST(SaveDialogTest, WorkerWaitsForTheUIThread) {
  // The UI thread's dispatch: jobs run from the main loop.
  auto runOnUI = [](std::function<void()> job) {
    // The job is moved to the heap because it outlives this call. The destroy callback frees it
    // once the idle source is removed.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(job)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  };
  answerNextDialog(nullptr, GTK_RESPONSE_CANCEL);
  std::optional<Result<std::string>> answer;
  // The worker blocks until it has its answer, so this thread must keep turning the loop: it runs
  // both the posted job and the timer that presses Cancel.
  std::thread worker(
      [&] { answer = SaveFileDialogFromWorker(runOnUI, nullptr, "Save menu export", "a_menu.txt"); });
  spinUntil([&] { return answer.has_value(); }, 5000);
  worker.join();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->error().IsCancelled());
  EXPECT_EQ(answer->error().message, "Cancelled");

  // A dispatch that drops the job (the window is gone) answers with an error instead of waiting forever.
  auto dropped = SaveFileDialogFromWorker([](std::function<void()>) {}, nullptr, "t", "n");
  ASSERT_FALSE(dropped);
  EXPECT_THAT(dropped.error().message, ::testing::HasSubstr("closed"));
  EXPECT_FALSE(dropped.error().IsCancelled()) << "a closed window is a failure, not a cancel";
}

TEST(SaveDialogTest, LongNamesAreCutKeepingTheEnding) {
  // 300 + 9 bytes go in and 246 + 9 = 255 are expected back: the stem is shortened, never the
  // ending.
  const std::string longName = std::string(300, 'a') + "_menu.txt";
  // Each ä takes two bytes. After the 9-byte ending and the single x, 245 of 255 bytes remain, an
  // odd number, so a plain byte cut would split a character. Keeping 122 whole ones gives 1 + 244
  // + 9 = 254 bytes.
  const std::string umlauts = std::string(1, 'x') + [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "\xC3\xA4";  // ä
    return s;
  }() + "_menu.txt";
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"Week_ Mon_Tue_menu.txt", "Week_ Mon_Tue_menu.txt"},
      {longName, std::string(246, 'a') + "_menu.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(FitFileName(c.in), c.want);
  std::string cut = FitFileName(umlauts);
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  EXPECT_TRUE(cut.ends_with("\xC3\xA4_menu.txt")) << "cut between characters, ending kept";
}

TEST(FatalDialogTest, OfferOpensThePageOnlyOnYes) {
  struct Case {
    const char* error;
    int response;
    bool opens;
  } cases[] = {
      {"webview: failed to load native library: x.so: cannot open shared object file", GTK_RESPONSE_YES,
       true},
      {"webview: failed to load native library: x.so: cannot open shared object file", GTK_RESPONSE_NO,
       false},
      {"unknown flag: --bogus", GTK_RESPONSE_OK, false},
  };
  for (const Case& c : cases) {
    app::FatalReport report = app::BuildFatalReport("Corvane Meal Planner", c.error);
    std::vector<int> buttons;
    // Starts as a type the dialog must not have, so the later comparison also proves that the
    // inspection ran.
    GtkMessageType type = GTK_MESSAGE_INFO;
    answerNextDialog(
        [&](GtkDialog* d) {
          EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Corvane Meal Planner");
          g_object_get(d, "message-type", &type, nullptr);
          // `buttons` follows the order of this list, not the order on the screen.
          for (int r : {GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_OK}) {
            if (gtk_dialog_get_widget_for_response(d, r) != nullptr) buttons.push_back(r);
          }
        },
        c.response);
    // The opener only records the address, so no browser is started.
    std::vector<std::string> opened;
    // The result is true for No as well as Yes; only `opened` tells the answers apart.
    EXPECT_TRUE(ShowFatalReport(report, [&](const std::string& url) { opened.push_back(url); }));
    EXPECT_EQ(type, GTK_MESSAGE_ERROR);
    if (c.response == GTK_RESPONSE_OK) {
      EXPECT_THAT(buttons, ::testing::ElementsAre(GTK_RESPONSE_OK)) << c.error;
    } else {
      EXPECT_THAT(buttons, ::testing::ElementsAre(GTK_RESPONSE_YES, GTK_RESPONSE_NO)) << c.error;
    }
    EXPECT_EQ(opened,
              c.opens ? std::vector<std::string>{app::kWebKitInstallPage} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace corvane::splash

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // FALSE keeps a value already set in the environment. This must come before GTK starts reading
  // settings.
  g_setenv("GSETTINGS_BACKEND", "memory", FALSE);  // the file chooser would write the user's settings
  // Unlike gtk_init, this returns on failure, so a missing display gives a clear message and a
  // failing exit code.
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "splash_test: no display (run it under xvfb-run)\n");
    return 1;
  }
  return RUN_ALL_TESTS();
}
