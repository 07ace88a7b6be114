// The window's edges, run under xvfb-run inside a private session bus, each on a fresh data
// folder, driving the real window's page with scripted calls. Exits 0 when every check holds.
//
//   window_edges calls            the start removes a leftover update; every call settles:
//                                 unreadable bodies are rejected with the test host's text, a
//                                 message without the key is ignored
//   window_edges restart          app_restart's answer reaches the page before the window goes,
//                                 and the new window takes over the data folder
//   window_edges second PROGRAM   a second start of PROGRAM on the same data folder brings this
//                                 window to the front and exits 0 without a word

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

#include "json/parse.hpp"
#include "json/write.hpp"
#include "platform/invoke_request.hpp"
#include "platform/window/window_application.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kTimeoutMs = 150'000;
constexpr std::string_view kRestartedMark = "restarted";

struct Edges {
  fs::path xdg_data_home;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool loaded = false;
  std::function<void(WebKitWebView*)> on_load;
  std::string page_result;
  bool page_answered = false;
  bool presented = false;
};

Edges& edges() {
  static Edges state;
  return state;
}

[[noreturn]] void finish(bool ok, const std::string& message) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", message.c_str());
  std::fflush(stdout);
  std::error_code ignored;
  fs::remove_all(edges().xdg_data_home, ignored);
  std::_Exit(ok ? EXIT_SUCCESS : EXIT_FAILURE);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the main loop until `done` holds; false when the time ran out first.
bool spin_until(const std::function<bool()>& done) {
  bool expired = false;
  const guint timer = g_timeout_add(
      kTimeoutMs,
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  if (!expired) g_source_remove(timer);
  return done();
}

void page_answered(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) finish(false, std::string("the page script failed: ") + error->message);
  char* text = jsc_value_to_string(value);
  edges().page_result = text;
  g_free(text);
  g_object_unref(value);
  edges().page_answered = true;
}

void run_in_page(const char* script) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert_value(&arguments, "timeout", g_variant_new_int32(kTimeoutMs));
  webkit_web_view_call_async_javascript_function(edges().view, script, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, page_answered, nullptr);
}

std::string page_result_now() {
  if (!spin_until([] { return edges().page_answered; })) finish(false, "the page never answered");
  return edges().page_result;
}

void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || edges().loaded) return;
  edges().loaded = true;
  edges().on_load(view);
}

kestrune::WindowHooks hooks_with(std::function<void(WebKitWebView*)> on_load) {
  edges().on_load = std::move(on_load);
  kestrune::WindowHooks hooks;
  hooks.opened = [](GtkWindow* window, WebKitWebView* view) {
    edges().window = window;
    edges().view = view;
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), nullptr);
  };
  hooks.presented = [] { edges().presented = true; };
  return hooks;
}

const kestrune::json::Value* member(const kestrune::json::Value& object, std::string_view name) {
  return object.kind() == kestrune::json::Kind::object ? object.find(name) : nullptr;
}

// ---- calls ----

// Each case's call is made with the bridge; `body` is what the page sends for it (left out when
// large). The key never leaves the bridge's closure, so the forged messages carry a wrong one.
constexpr const char* kCallsScript = R"js(
const k = window.__kestrune;
const post = (message) => window.webkit.messageHandlers.kestrune.postMessage(message);
const strategy = await k.invoke("default_strategy");
const intruder = { ...strategy, name: "intruder" };
const forgedBody = JSON.stringify({ cmd: "save_strategy", args: { spec: intruder } });
post({ key: "0".repeat(64), id: 1, body: forgedBody });
post({ id: 2, body: forgedBody });
post(JSON.stringify({ key: "0".repeat(64), id: 3, cmd: "save_strategy", args: { spec: intruder } }));

const nested = (depth) => {
  let value = [];
  for (let level = 1; level < depth; ++level) value = [value];
  return value;
};
// The body's own object and "args" hold two levels, so the body is nested `depth` deep.
const deep = (depth) => ["engine_version", { deep: nested(depth - 2) }];
const cases = [
  ["strategy name, lone high surrogate", "save_strategy", { spec: { ...strategy, name: "Iron \ud83d condor" } }],
  ["strategy name, lone low surrogate", "save_strategy", { spec: { ...strategy, name: "\ude00" } }],
  ["underlying, lone high surrogate", "run_synthetic_backtest", { req: { spec: { ...strategy, underlying: "SPX\udbff" } } }],
  ["underlying, lone low surrogate", "run_synthetic_backtest", { req: { spec: { ...strategy, underlying: "\udc00SPX" } } }],
  ["series key, lone high surrogate", "clear_cached_series", { key: "SPX\ud800" }],
  ["series key, lone low surrogate", "clear_cached_series", { key: "SPX\udfff" }],
  ["Databento key, lone high surrogate", "save_databento_key", { key: "db-\ud800abc" }],
  ["Databento key, lone low surrogate", "save_databento_key", { key: "db-\udc00abc" }],
  ["nested 127 deep", ...deep(127)],
  ["nested 128 deep", ...deep(128)],
  ["nested 1000 deep", ...deep(1000)],
  ["a 20 MB body", "delete_strategy", { name: "x".repeat(20 << 20) }],
  ["a well-formed surrogate pair", "clear_cached_series", { key: "SPX\ud83d\ude00" }],
];
const settled = await Promise.all(
  cases.map(async ([name, cmd, args]) => {
    const body = JSON.stringify({ cmd, args });
    const outcome = await Promise.race([
      k.invoke(cmd, args).then((val) => ({ ok: true, val }), (val) => ({ ok: false, val })),
      new Promise((resolve) => setTimeout(() => resolve({ hung: true }), timeout)),
    ]);
    return { name, ...outcome, body: body.length < 1 << 20 ? body : null };
  }),
);
const saved = await k.invoke("saved_strategies");
return JSON.stringify({ settled, saved });
)js";

// The cases whose body the core cannot read.
constexpr std::string_view kUnreadable[] = {
    "strategy name, lone high surrogate",
    "strategy name, lone low surrogate",
    "underlying, lone high surrogate",
    "underlying, lone low surrogate",
    "series key, lone high surrogate",
    "series key, lone low surrogate",
    "Databento key, lone high surrogate",
    "Databento key, lone low surrogate",
    "nested 128 deep",
    "nested 1000 deep",
};

bool unreadable(std::string_view name) {
  for (std::string_view listed : kUnreadable) {
    if (listed == name) return true;
  }
  return false;
}

void judge_calls(const std::string& result) {
  using kestrune::json::Kind;
  auto parsed = kestrune::json::parse(result);
  if (!parsed) finish(false, "the page's result is not JSON: " + parsed.error().text());
  const kestrune::json::Value* settled = member(*parsed, "settled");
  if (settled == nullptr || settled->kind() != Kind::array) finish(false, result);
  for (const kestrune::json::Value& outcome : settled->as_array()) {
    const std::string name = member(outcome, "name")->as_string();
    if (member(outcome, "hung") != nullptr) finish(false, name + ": the call was never answered");
    const bool ok = member(outcome, "ok")->as_bool();
    const kestrune::json::Value* val = member(outcome, "val");
    const kestrune::json::Value* body = member(outcome, "body");
    if (unreadable(name)) {
      // The test host reads the same body with the same reader and answers its text with 400.
      auto read =
          kestrune::read_invoke_request(kestrune::BodyKind::json, body->as_string(), std::nullopt);
      if (read) finish(false, name + ": the core reads this body");
      if (ok || val->kind() != Kind::string || val->as_string() != read.error()) {
        finish(false, name + ": expected the rejection \"" + read.error() + "\", got " +
                          kestrune::json::to_text(*val));
      }
      continue;
    }
    if (val->kind() == Kind::string && val->as_string().starts_with("the body is not JSON")) {
      finish(false, name + ": refused as unreadable: " + val->as_string());
    }
    if (name == "a 20 MB body" && !(ok && val->kind() == Kind::array)) {
      finish(false, name + ": expected the (empty) list, got " + kestrune::json::to_text(*val));
    }
  }
  const kestrune::json::Value* saved = member(*parsed, "saved");
  if (saved == nullptr || saved->kind() != Kind::array || !saved->as_array().empty()) {
    finish(false, "a refused or forged call saved a strategy: " + result.substr(0, 2000));
  }
  const fs::path data_folder = edges().xdg_data_home / "it.tarvon.kestrune";
  if (fs::exists(data_folder / "data-settings.json")) finish(false, "a refused key was stored");
  finish(true, std::to_string(settled->as_array().size()) +
                   " calls settled; unreadable bodies rejected as the test host does");
}

// What an install cut short leaves beside the program; the window's start removes it.
fs::path update_leftover() {
  return fs::read_symlink("/proc/self/exe").string() + ".update";
}

void calls(int argc, char** argv) {
  std::ofstream(update_leftover()) << "half of an update";
  kestrune::run_window_application(
      argc, argv, hooks_with([](WebKitWebView*) {
        if (fs::exists(update_leftover())) {
          finish(false, "the window's start left " + update_leftover().string());
        }
        run_in_page(kCallsScript);
        judge_calls(page_result_now());
      }));
}

// ---- restart ----

constexpr const char* kRestartScript = R"js(
const k = window.__kestrune;
const inFlight = k.invoke("detect_terminal").catch(() => null);
const answer = await k.invoke("app_restart").then((val) => ({ ok: true, val }),
                                                  (val) => ({ ok: false, val }));
return JSON.stringify(answer);
)js";

fs::path restarted_mark() {
  return edges().xdg_data_home / std::string(kRestartedMark);
}

void restart(int argc, char** argv) {
  kestrune::WindowHooks hooks = hooks_with([](WebKitWebView*) { run_in_page(kRestartScript); });
  hooks.leaving = [] {
    const std::string answer = page_result_now();
    if (answer != R"({"ok":true,"val":null})") finish(false, "app_restart answered " + answer);
    if (!spin_until([] { return fs::exists(restarted_mark()); })) {
      finish(false, "the restarted window never took over");
    }
    finish(true, "app_restart answered null before the window went; the new window took over");
  };
  kestrune::run_window_application(argc, argv, std::move(hooks));
}

// The copy a restart started: it must get its own window on the same data folder.
void restarted(int argc, char** argv) {
  kestrune::run_window_application(argc, argv, hooks_with([](WebKitWebView*) {
                                     std::ofstream(restarted_mark()) << "window opened\n";
                                     gtk_window_close(edges().window);
                                   }));
}

// ---- second start ----

void second(int argc, char** argv, std::string program) {
  kestrune::run_window_application(
      argc, argv, hooks_with([program](WebKitWebView*) {
        // Busy with a sweep on the pool and the page while the second start arrives.
        run_in_page(R"js(
const k = window.__kestrune;
k.invoke("default_sweep").then((sweep) => k.invoke("run_synthetic_sweep", { req: { sweep } }));
return "started";
)js");
        const fs::path out = edges().xdg_data_home / "second.out";
        const fs::path err = edges().xdg_data_home / "second.err";
        const pid_t child = ::fork();
        if (child == 0) {
          ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
          ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
          ::execl(program.c_str(), program.c_str(), nullptr);
          std::_Exit(127);
        }
        int status = -1;
        bool ended = false;
        g_child_watch_add(
            child,
            [](GPid, gint wait_status, gpointer data) {
              auto* seen = static_cast<std::pair<int*, bool*>*>(data);
              *seen->first = wait_status;
              *seen->second = true;
              delete seen;
            },
            new std::pair<int*, bool*>(&status, &ended));
        if (!spin_until([&ended] { return ended; })) finish(false, "the second start did not end");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          finish(false, "the second start ended with status " + std::to_string(status) +
                            "; stderr: " + file_text(err));
        }
        if (!file_text(out).empty() || !file_text(err).empty()) {
          finish(false, "the second start printed: " + file_text(out) + file_text(err));
        }
        if (!spin_until([] { return edges().presented; })) {
          finish(false, "the first window was not brought to the front");
        }
        finish(true,
               "a second start on the same data folder brought the window forward and exited 0");
      }));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (std::getenv("KESTRUNE_REPLACE_WINDOW") != nullptr) {
    edges().xdg_data_home = std::getenv("XDG_DATA_HOME");
    restarted(argc, argv);
  }
  char folder[] = "/tmp/kestrune-edges-XXXXXX";
  if (mkdtemp(folder) == nullptr) finish(false, "cannot make a temporary folder");
  edges().xdg_data_home = folder;
  setenv("XDG_DATA_HOME", folder, 1);
  if (mode == "calls") calls(argc, argv);
  if (mode == "restart") restart(argc, argv);
  if (mode == "second" && argc > 2) second(argc, argv, argv[2]);
  finish(false, "usage: window_edges calls | restart | second PROGRAM");
}
