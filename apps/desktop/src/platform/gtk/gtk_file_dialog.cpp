// The GTK file chooser, shown modal to the calling window without blocking
// the event loop: the answer comes back through its response signal.
#include "platform/gtk/gtk_desktop.hpp"

namespace corvalen::desktop::gtk {
namespace {

using DialogDone = std::function<void(std::vector<std::string>)>;

// Falls back to a display name when the bytes do not convert to UTF-8. That name may hold
// replacement characters, so it need not lead back to the file.
std::string utf8_path(const char* filename) {
  gchar* text = g_filename_to_utf8(filename, -1, nullptr, nullptr, nullptr);
  if (!text) text = g_filename_display_name(filename);
  std::string out = text;
  g_free(text);
  return out;
}

// Answers exactly once, with an empty list for anything but acceptance, then frees the callback
// and drops the reference that open() left with the dialog.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* done = static_cast<DialogDone*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) paths.push_back(utf8_path(static_cast<char*>(f->data)));
    // Both the list and its strings belong to us, and utf8_path has copied each name.
    g_slist_free_full(files, g_free);
  }
  (*done)(std::move(paths));
  delete done;
  g_object_unref(dialog);
}

// The counterpart for saving: an empty string means that no file was chosen.
void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* done = static_cast<std::function<void(std::string)>*>(data);
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = utf8_path(file);
      g_free(file);
    }
  }
  (*done)(std::move(path));
  delete done;
  g_object_unref(dialog);
}

// Keeps no record of dialogs on screen: each one carries its own callback and is released by its
// response handler.
class GtkFileDialog final : public platform::FileDialog {
 public:
  explicit GtkFileDialog(WindowList windows) : windows_(std::move(windows)) {}

  void open(const platform::FileDialogRequest& request, DialogDone done) override {
    GtkWindow* parent = nullptr;
    // The windows are asked for anew with each request, as they come and go. If no label matches,
    // the parent stays null and the dialog opens without one.
    for (const auto& w : windows_()) {
      if (w.label == request.parent) parent = w.window;
    }
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(request.multiple ? "Open Files" : "Open File", parent,
                                    GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(files, request.multiple);
    // Limits the choice to local files, because the answer is given as file names.
    gtk_file_chooser_set_local_only(files, TRUE);
    for (const auto& filter : request.filters) {
      // A new filter has a floating reference that the chooser takes over, so it is not released
      // here.
      GtkFileFilter* f = gtk_file_filter_new();
      gtk_file_filter_set_name(f, filter.name.c_str());
      for (const auto& pattern : filter.patterns) gtk_file_filter_add_pattern(f, pattern.c_str());
      gtk_file_chooser_add_filter(files, f);
    }
    // From here the response handler owns the copied callback and the chooser; `done` is empty
    // after the move.
    g_signal_connect(chooser, "response", G_CALLBACK(on_response), new DialogDone(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  // Only asks for a path; creating and writing the file is left to the caller.
  void save(const platform::FileSaveRequest& request,
            std::function<void(std::string)> done) override {
    GtkWindow* parent = nullptr;
    for (const auto& w : windows_()) {
      if (w.label == request.parent) parent = w.window;
    }
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_local_only(files, TRUE);
    // The question about replacing an existing file is asked inside the dialog, so an accepted
    // name has already been confirmed there.
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    if (request.in_downloads) {
      // The system may have no downloads folder set; the chooser then keeps its own starting
      // folder.
      if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
        gtk_file_chooser_set_current_folder(files, folder);
    }
    // For a save dialog this fills in the name field and does not require the file to exist.
    if (!request.suggested_name.empty())
      gtk_file_chooser_set_current_name(files, request.suggested_name.c_str());
    g_signal_connect(chooser, "response", G_CALLBACK(on_save_response),
                     new std::function<void(std::string)>(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

 private:
  WindowList windows_;
};

}  // namespace

std::unique_ptr<platform::FileDialog> make_file_dialog(WindowList windows) {
  return std::make_unique<GtkFileDialog>(std::move(windows));
}

}  // namespace corvalen::desktop::gtk
