/*
 * Shows a native GTK save chooser without blocking and answers the request's SaveDialogReply from
 * the dialog's response signal. Each shown dialog carries a heap-allocated OpenDialog holding the
 * chooser and the reply. responded answers once, then drops the chooser reference and deletes the
 * OpenDialog, so both live until the response arrives.
 */
#include "platform/window/file_save_dialog.hpp"

#include <gtk/gtk.h>

#include <string>

namespace kestrune {
namespace {

struct OpenDialog {
  GtkFileChooserNative* chooser;
  SaveDialogReply reply;
};

// A file with a local path is answered by that path, and a file without one is answered by its
// URI. No chosen file gives nothing.
std::optional<SaveLocation> chosen_location(GtkFileChooser* chooser) {
  GFile* file = gtk_file_chooser_get_file(chooser);
  if (file == nullptr) return std::nullopt;
  std::optional<SaveLocation> location;
  if (char* path = g_file_get_path(file)) {
    location = SaveLocation(std::filesystem::path(path));
    g_free(path);
  } else {
    char* uri = g_file_get_uri(file);
    location = SaveLocation(NonLocalLocation{uri});
    g_free(uri);
  }
  g_object_unref(file);
  return location;
}

void responded(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  // Any response other than accept, closing the dialog included, answers with no location.
  open->reply.answer(response == GTK_RESPONSE_ACCEPT ? chosen_location(GTK_FILE_CHOOSER(dialog))
                                                     : std::nullopt);
  // Drops the reference that gtk_file_chooser_native_new returned, which kept the dialog alive
  // while it was shown.
  g_object_unref(open->chooser);
  delete open;
}

void add_filters(GtkFileChooser* chooser, const std::vector<SaveDialogFilter>& filters) {
  for (const SaveDialogFilter& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const std::string& extension : wanted.extensions) {
      // Each extension becomes a glob pattern; for example, "png" gives "*.png".
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

}  // namespace

MainLoopSaveDialog::Show native_save_dialog() {
  return [](const SaveDialogRequest& request, SaveDialogReply reply) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    gtk_file_chooser_set_current_name(as_chooser, request.suggested_name.c_str());
    add_filters(as_chooser, request.filters);
    auto* open = new OpenDialog{chooser, std::move(reply)};
    g_signal_connect(chooser, "response", G_CALLBACK(responded), open);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  };
}

}  // namespace kestrune
