// Window smoke test, run under xvfb-run: starts the real window host on a fresh data folder,
// waits until the page shows the core's answer (the engine version), checks that the content
// security policy blocks an inline script, that the start left the data folder absent, and
// that closing the window ends the program.
// Prints the start-up timings; exits 0 when every check holds.
//
// KESTRUNE_SMOKE_SCREENSHOT=FILE.png also saves what the view shows.

#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/app_config.hpp"
#include "app/data_dir.hpp"
#include "platform/window/window_application.hpp"

namespace {

using Clock = std::chrono::system_clock;

// The page check waits until the body text includes this version, so it must match what the core
// answers.
constexpr std::string_view kEngineVersion = "0.1.0";
// Passed to the page as timeout; each of its two waits may take up to this long.
constexpr int kTimeoutMs = 60'000;

// Runs in the page; answers a JSON text with what it saw.
constexpr const char* kPageCheck = R"js(
const shown = () => document.body !== null && document.body.textContent.includes(expected);
await new Promise((resolve, reject) => {
  if (shown()) return resolve();
  const observer = new MutationObserver(() => {
    if (!shown()) return;
    observer.disconnect();
    resolve();
  });
  observer.observe(document, { subtree: true, childList: true, characterData: true });
  setTimeout(() => reject(new Error("the engine version never showed")), timeout);
});
const answeredAt = Date.now();
const violated = await new Promise((resolve) => {
  document.addEventListener("securitypolicyviolation", (e) => resolve(e.effectiveDirective),
                            { once: true });
  const inline = document.createElement("script");
  inline.textContent = "document.documentElement.dataset.inlineRan = 'yes';";
  document.head.append(inline);
  setTimeout(() => resolve(null), timeout);
});
return JSON.stringify({
  answeredAt,
  violated,
  inlineRan: document.documentElement.dataset.inlineRan ?? null,
  bridge: typeof window.__kestrune,
});
)js";

// State shared by the GTK and WebKit callbacks, which get no user data; started is set when
// smoke() first runs, which in main is just after the temporary folder is made.
struct Smoke {
  Clock::time_point started = Clock::now();
  Clock::time_point opened;
  Clock::time_point loaded;
  std::filesystem::path xdg_data_home;
  GtkWindow* window = nullptr;
  // Set on the first finished load, so later loads never start a second page check.
  bool checking = false;
};

Smoke& smoke() {
  static Smoke state;
  return state;
}

long long ms_since_start(Clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at - smoke().started).count();
}

// Every report also removes the temporary data folder, ignoring errors, so it goes on success and
// failure alike.
void report(bool ok, const std::string& message) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", message.c_str());
  std::fflush(stdout);
  std::error_code ignored;
  std::filesystem::remove_all(smoke().xdg_data_home, ignored);
}

[[noreturn]] void finish(bool ok, const std::string& message) {
  report(ok, message);
  // _Exit ends at once without running destructors or exit handlers, with the status taken from
  // ok.
  std::_Exit(ok ? EXIT_SUCCESS : EXIT_FAILURE);
}

// Closing the window must end the program with status 0.
void pass(const std::string& message) {
  report(true, message);
  // No exit here: if closing the window ends the window host's run, main falls off its end and the
  // status is 0.
  gtk_window_close(smoke().window);
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The JSON is our own script's, so plain text checks serve.
long long answered_at(std::string_view result) {
  // Reads the digits after the key: a result with "answeredAt":1234, gives 1234, a missing key
  // gives -1, and a non-digit right after the colon gives 0.
  const std::string_view key = "\"answeredAt\":";
  const auto at = result.find(key);
  if (at == std::string_view::npos) return -1;
  long long ms = 0;
  for (char c : result.substr(at + key.size())) {
    if (c < '0' || c > '9') break;
    ms = ms * 10 + (c - '0');
  }
  return ms;
}

// Called only when the screenshot variable is set, since its value is the PNG path; a failed
// snapshot ends the run.
void save_screenshot(WebKitWebView* view, GAsyncResult* result) {
  GError* error = nullptr;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(view, result, &error);
  if (surface == nullptr) finish(false, std::string("no screenshot: ") + error->message);
  cairo_surface_write_to_png(surface, std::getenv("KESTRUNE_SMOKE_SCREENSHOT"));
  cairo_surface_destroy(surface);
}

void judge(const std::string& result) {
  // The application's folder under the temporary XDG_DATA_HOME; start-up must not have created it.
  const auto data_folder = smoke().xdg_data_home / std::string(kestrune::AppConfig::identifier);
  const std::string title = gtk_window_get_title(smoke().window);
  // Checks run in order and the first that fails ends the run with its message.
  if (title != kestrune::AppConfig::product_name) finish(false, "window title is " + title);
  if (!contains(result, "\"bridge\":\"object\"")) finish(false, "no bridge: " + result);
  // The match has no closing quote, so script-src-elem passes as well as script-src.
  if (!contains(result, "\"violated\":\"script-src")) {
    finish(false, "no policy violation reported: " + result);
  }
  if (!contains(result, "\"inlineRan\":null")) finish(false, "an inline script ran: " + result);
  if (std::filesystem::exists(data_folder)) finish(false, data_folder.string() + " was created");
  // answeredAt is Date.now() in epoch milliseconds, which is why Clock is the system clock: with
  // started at epoch 1000 ms and answeredAt 1450, the core's answer showed at 450 ms.
  const long long answered_ms =
      answered_at(result) -
      std::chrono::duration_cast<std::chrono::milliseconds>(smoke().started.time_since_epoch())
          .count();
  pass("from start: window shown " + std::to_string(ms_since_start(smoke().opened)) +
       " ms, page loaded " + std::to_string(ms_since_start(smoke().loaded)) +
       " ms, core's first answer shown " + std::to_string(answered_ms) + " ms");
}

void checked(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  // A rejected page promise, such as the version never showing within the timeout, lands here as
  // an error.
  if (value == nullptr) finish(false, std::string("page check failed: ") + error->message);
  char* text = jsc_value_to_string(value);
  const std::string answer = text;
  g_free(text);
  g_object_unref(value);
  if (std::getenv("KESTRUNE_SMOKE_SCREENSHOT") == nullptr) judge(answer);
  // The snapshot callback is a captureless lambda, so the answer reaches it through a heap object
  // passed as user data.
  struct Pending {
    std::string answer;
  };
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        save_screenshot(WEBKIT_WEB_VIEW(source), result);
        judge(pending->answer);
      },
      new Pending{answer});
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || smoke().checking) return;
  smoke().checking = true;
  smoke().loaded = Clock::now();
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  // Entries of this dictionary become the function's named arguments, which is how kPageCheck sees
  // expected and timeout.
  g_variant_dict_insert_value(&arguments, "expected",
                              g_variant_new_string(std::string(kEngineVersion).c_str()));
  g_variant_dict_insert_value(&arguments, "timeout", g_variant_new_int32(kTimeoutMs));
  webkit_web_view_call_async_javascript_function(view, kPageCheck, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, checked, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp fills in the X's in place, making a new empty folder.
  char folder[] = "/tmp/kestrune-smoke-XXXXXX";
  if (mkdtemp(folder) == nullptr) finish(false, "cannot make a temporary folder");
  smoke().xdg_data_home = folder;
  // Set before the data folder is resolved and the window starts, so both use the empty folder.
  setenv("XDG_DATA_HOME", folder, 1);
  // The resolved folder must be the application's folder under XDG_DATA_HOME; only its path is
  // compared here, and judge checks later that it was never made.
  if (kestrune::resolve_data_dir() != smoke().xdg_data_home / "it.tarvon.kestrune") {
    finish(false, "the data folder does not follow XDG_DATA_HOME");
  }
  kestrune::WindowHooks hooks;
  // Runs once the window and view exist: records the time and the window and watches the page's
  // loads.
  hooks.opened = [](GtkWindow* window, WebKitWebView* view) {
    smoke().opened = Clock::now();
    smoke().window = window;
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
  };
  kestrune::run_window_application(argc, argv, std::move(hooks));
}
