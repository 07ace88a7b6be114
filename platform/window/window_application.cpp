#include "platform/window/window_application.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "app/blocking_pool.hpp"
#include "app/data_dir.hpp"
#include "platform/brand_mark.hpp"
#include "platform/bridge_key.hpp"
#include "platform/gobject_ref.hpp"
#include "platform/host_commands.hpp"
#include "platform/main_queue.hpp"
#include "platform/page_assets.hpp"
#include "platform/restart.hpp"
#include "platform/startup_failure.hpp"
#include "platform/startup_thread.hpp"
#include "platform/updater/update_install.hpp"
#include "platform/updater/updater.hpp"
#include "platform/window/file_save_dialog.hpp"
#include "platform/window/page_scheme.hpp"
#include "platform/window/view_lockdown.hpp"
#include "platform/window/window_bridge.hpp"
#include "platform/window_instance.hpp"

namespace kestrune {
namespace {

constexpr std::string_view kProgram = "kestrune";

GtkWindow* make_main_window(GtkApplication* application) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_widget_set_name(GTK_WIDGET(window), std::string(AppConfig::window_label).c_str());
  gtk_window_set_title(window, std::string(AppConfig::product_name).c_str());
  gtk_window_set_default_size(window, AppConfig::window_width, AppConfig::window_height);
  GdkGeometry geometry{};
  geometry.min_width = AppConfig::window_min_width;
  geometry.min_height = AppConfig::window_min_height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  CairoSurface mark = draw_brand_mark(128);
  auto icon = adopt(gdk_pixbuf_get_from_surface(mark.get(), 0, 0, 128, 128));
  gtk_window_set_icon(window, icon.get());
  return window;
}

WebKitWebView* make_web_view(WebKitWebContext* context, WebKitUserContentManager* manager) {
  GObjectRef<WebKitSettings> settings = locked_down_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, "settings",
                                            settings.get(), nullptr));
  lock_down(view);
  return view;
}

// The product's update server, when this build has one.
std::expected<UpdaterSettings, std::string> product_update_settings(std::filesystem::path program) {
  std::string manifest_url;
  if (!AppConfig::update_origin.empty()) {
    manifest_url =
        std::string(AppConfig::update_origin) + std::string(AppConfig::update_manifest_path);
  }
  return make_updater_settings(std::move(manifest_url), AppConfig::update_public_key,
                               std::move(program));
}

// What start-up builds on its own thread: the configuration's parts and the page files.
struct WindowContext {
  PageAssets assets;
  UpdaterSettings update_settings;
  std::string key;
};

std::expected<WindowContext, std::string> build_context(const std::filesystem::path& program) {
  std::expected<PageAssets, std::string> assets = decode_page_files(embedded_page_files());
  if (!assets) return std::unexpected(std::move(assets.error()));
  std::expected<UpdaterSettings, std::string> update_settings = product_update_settings(program);
  if (!update_settings) return std::unexpected(std::move(update_settings.error()));
  std::expected<std::string, std::string> key = make_bridge_key();
  if (!key) return std::unexpected(std::move(key.error()));
  return WindowContext{std::move(*assets), std::move(*update_settings), std::move(*key)};
}

// Everything the window needs, made by the first activation; lives until the process ends with
// _Exit.
struct WindowRun {
  WindowContext context;
  RestartTarget restart_target;
  std::filesystem::path data_dir;
  WindowHooks hooks;
  GtkApplication* application = nullptr;
  GtkWindow* window = nullptr;

  std::unique_ptr<AppState> state;
  std::unique_ptr<MainQueue> queue;
  std::unique_ptr<MainLoopSaveDialog> save_dialog;
  std::unique_ptr<Updater> updater;
  std::unique_ptr<BlockingPool> pool;
  std::unique_ptr<WindowBridge> bridge;
  std::unique_ptr<ProcessRestarter> restarter;
};

[[noreturn]] void end_process(GtkWidget*, gpointer) {
  std::_Exit(EXIT_SUCCESS);
}

void leave_window(WindowRun& run) {
  if (run.hooks.leaving) run.hooks.leaving();
  gtk_widget_destroy(GTK_WIDGET(run.window));
}

void open_main_window(WindowRun& run) {
  // Only the window that owns the data folder gets here, so no install of another is running.
  remove_update_leftover(run.context.update_settings.program);
  run.state = make_app_state(run.data_dir);
  run.queue = std::make_unique<MainQueue>();
  run.save_dialog = std::make_unique<MainLoopSaveDialog>(*run.queue, native_save_dialog());
  run.queue->set_save_dialog(run.save_dialog.get());
  run.updater = std::make_unique<Updater>(std::move(run.context.update_settings));
  run.queue->set_updates(run.updater.get());
  run.pool = std::make_unique<BlockingPool>();
  run.bridge = std::make_unique<WindowBridge>(
      CoreParts{*run.state, *run.queue, *run.pool, shell_commands()}, std::move(run.context.key));
  // The restart's answer is handed to the page before the window goes.
  run.restarter = std::make_unique<ProcessRestarter>(std::move(run.restart_target), [&run] {
    run.queue->post_to_main([&run] { run.bridge->flush_then([&run] { leave_window(run); }); });
  });
  run.queue->set_restarter(run.restarter.get());

  // Ephemeral: the engine keeps no cache or storage on disk, so a start leaves nothing behind.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_page_scheme(context, run.context.assets);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitWebView* view = make_web_view(context, manager);
  run.bridge->attach(view, manager);

  run.window = make_main_window(run.application);
  // The process ends with its window, at once (see the header).
  g_signal_connect(run.window, "destroy", G_CALLBACK(end_process), nullptr);
  gtk_container_add(GTK_CONTAINER(run.window), GTK_WIDGET(view));
  const std::string page_url = std::string(kPageOrigin) + "/" + std::string(AppConfig::window_page);
  webkit_web_view_load_uri(view, page_url.c_str());
  gtk_widget_show_all(GTK_WIDGET(run.window));
  if (run.hooks.opened) run.hooks.opened(run.window, view);
}

// The first activation opens the window; a later one is a second start on the same data
// folder, which brings this window to the front.
void activate(GtkApplication*, gpointer data) {
  auto& run = *static_cast<WindowRun*>(data);
  if (run.window == nullptr) return open_main_window(run);
  gtk_window_present(run.window);
  if (run.hooks.presented) run.hooks.presented();
}

// The new window of a restart took the id over; this one leaves by itself once the restart's
// answer is out, so the default (quit at once) would lose it.
gboolean name_lost(GApplication*, gpointer) {
  return TRUE;
}

}  // namespace

void run_window_application(int argc, char** argv, WindowHooks hooks) {
  const bool replacing = take_replace_request();
  // Recorded before gtk_init_check, which edits argv.
  std::expected<RestartTarget, std::string> restart_target = record_restart_target(argc, argv);
  if (!restart_target) fail_startup(kProgram, restart_target.error());
  restart_target->added_environment.push_back(std::string(kReplaceWindowVariable) + "=1");

  std::expected<WindowContext, std::string> context = std::unexpected(std::string());
  std::expected<void, std::string> built = run_on_thread_with_stack(
      kStartupStackBytes, [&] { context = build_context(restart_target->program); });
  if (!built) fail_startup(kProgram, "unable to create thread with 8MiB stack: " + built.error());
  if (!context) {
    fail_startup(kProgram,
                 "the generated application context failed during creation: " + context.error());
  }

  g_set_prgname(std::string(AppConfig::identifier).c_str());
  g_set_application_name(std::string(AppConfig::product_name).c_str());
  if (!gtk_init_check(&argc, &argv)) fail_startup(kProgram, "cannot open a display");
  std::optional<std::filesystem::path> data_dir = resolve_data_dir();
  if (!data_dir) fail_startup(kProgram, "cannot resolve the application data folder");

  const std::string id = window_application_id(*data_dir, usual_data_dir());
  auto flags =
      static_cast<GApplicationFlags>(G_APPLICATION_DEFAULT_FLAGS | G_APPLICATION_ALLOW_REPLACEMENT);
  if (replacing) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_REPLACE);
  WindowRun run;
  run.context = std::move(*context);
  run.restart_target = std::move(*restart_target);
  run.data_dir = std::move(*data_dir);
  run.hooks = std::move(hooks);
  run.application = gtk_application_new(id.c_str(), flags);
  g_signal_connect(run.application, "activate", G_CALLBACK(activate), &run);
  g_signal_connect(run.application, "name-lost", G_CALLBACK(name_lost), nullptr);
  // No arguments: the window takes none, and GApplication would otherwise add options of its own.
  const int status = g_application_run(G_APPLICATION(run.application), 0, nullptr);
  std::_Exit(status);
}

}  // namespace kestrune
