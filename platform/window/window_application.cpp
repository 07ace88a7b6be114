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
#include "platform/updater/updater.hpp"
#include "platform/window/file_save_dialog.hpp"
#include "platform/window/page_scheme.hpp"
#include "platform/window/view_lockdown.hpp"
#include "platform/window/window_bridge.hpp"

namespace kestrune {
namespace {

constexpr std::string_view kProgram = "kestrune";

GtkWindow* make_main_window() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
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
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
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

}  // namespace

void run_window_application(int argc, char** argv, WindowHooks hooks) {
  // Recorded before gtk_init_check, which edits argv.
  std::expected<RestartTarget, std::string> restart_target = record_restart_target(argc, argv);
  if (!restart_target) fail_startup(kProgram, restart_target.error());
  std::expected<UpdaterSettings, std::string> update_settings =
      product_update_settings(restart_target->program);
  if (!update_settings) fail_startup(kProgram, update_settings.error());
  g_set_prgname(std::string(AppConfig::identifier).c_str());
  g_set_application_name(std::string(AppConfig::product_name).c_str());
  if (!gtk_init_check(&argc, &argv)) fail_startup(kProgram, "cannot open a display");

  std::expected<PageAssets, std::string> assets = decode_page_files(embedded_page_files());
  if (!assets) fail_startup(kProgram, assets.error());
  std::expected<std::string, std::string> key = make_bridge_key();
  if (!key) fail_startup(kProgram, key.error());
  std::optional<std::filesystem::path> data_dir = resolve_data_dir();
  if (!data_dir) fail_startup(kProgram, "cannot resolve the application data folder");

  // All of these live until the process ends with _Exit below.
  std::unique_ptr<AppState> state = make_app_state(*data_dir);
  MainQueue queue;
  MainLoopSaveDialog save_dialog(queue, native_save_dialog());
  queue.set_save_dialog(&save_dialog);
  Updater updater(std::move(*update_settings));
  queue.set_updates(&updater);
  ProcessRestarter restarter(std::move(*restart_target),
                             [&queue] { queue.post_to_main([] { gtk_main_quit(); }); });
  queue.set_restarter(&restarter);
  BlockingPool pool;
  WindowBridge bridge(CoreParts{*state, queue, pool, shell_commands()}, std::move(*key));

  // Ephemeral: the engine keeps no cache or storage on disk, so a start leaves nothing behind.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_page_scheme(context, *assets);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitWebView* view = make_web_view(context, manager);
  bridge.attach(view, manager);

  GtkWindow* window = make_main_window();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  const std::string page_url = std::string(kPageOrigin) + "/" + std::string(AppConfig::window_page);
  webkit_web_view_load_uri(view, page_url.c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  if (hooks.opened) hooks.opened(window, view);

  gtk_main();
  std::_Exit(EXIT_SUCCESS);
}

}  // namespace kestrune
