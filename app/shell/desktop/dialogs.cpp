/*
 * Shows GTK message, open and save dialogs without blocking and reports the choice to a DialogDone
 * callback, with null when nothing usable was chosen. Each show function moves the callback to the
 * heap, connects a response handler and returns; the handler takes that memory back, runs the
 * callback and then lets go of the dialog. The text handed over lives only during the callback, so
 * a callback that needs it later must copy it.
 */
#include "dialogs.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace zpos::desktop {

namespace {

// Holds its own copy of the labels, since the request is only borrowed and the answer comes after
// show_message_dialog has returned.
struct MessageState {
    std::vector<std::string> labels;
    DialogDone done;
};

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    // Owning the state here frees it on return, after `done` has used the label inside it.
    std::unique_ptr<MessageState> state(static_cast<MessageState*>(data));
    // Buttons answer with their index; closing the box answers a negative id.
    if (response >= 0 && static_cast<std::size_t>(response) < state->labels.size())
        state->done(&state->labels[static_cast<std::size_t>(response)]);
    else state->done(nullptr);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogDone> done(static_cast<DialogDone*>(data));
    char* path = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
            path = g_file_get_path(file);  // null for a location that is not a local file
            g_object_unref(file);
        }
    }
    if (path) {
        // Copied so that GLib's string is freed before the callback runs.
        const std::string text = path;
        g_free(path);
        (*done)(&text);
    } else {
        (*done)(nullptr);
    }
    // A native dialog is not a widget; this drops the reference its creation gave.
    g_object_unref(dialog);
}

void add_filters(GtkFileChooser* chooser, const std::vector<shell::FileFilter>& filters) {
    for (const shell::FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        // Extensions come without a dot: "zpos" becomes "*.zpos".
        for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
        // The chooser takes over the filter's floating reference, so no unref follows.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

void show_chooser(GtkFileChooserNative* chooser, DialogDone done) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    g_signal_connect(chooser, "response", G_CALLBACK(on_file_response), new DialogDone(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const shell::MessageRequest& request, DialogDone done) {
    // The message goes through "%s" so that a percent sign in it is shown, not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", request.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
    for (std::size_t i = 0; i < request.buttons.size(); ++i) {
        // The index is the response id: two buttons answer 0 and 1, which on_message_response uses
        // to find the label.
        GtkWidget* button = gtk_dialog_add_button(GTK_DIALOG(dialog), request.buttons[i].c_str(), static_cast<gint>(i));
        gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);  // a label is shown as the page wrote it
    }
    auto* state = new MessageState{request.buttons, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), state);
    gtk_widget_show(dialog);
}

void show_open_dialog(GtkWindow* parent, const shell::OpenRequest& request, DialogDone done) {
    const GtkFileChooserAction action =
        request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, parent, action, nullptr, nullptr);
    if (!request.directory) add_filters(GTK_FILE_CHOOSER(chooser), request.filters);
    show_chooser(chooser, std::move(done));
}

void show_save_dialog(GtkWindow* parent, const shell::SaveRequest& request, DialogDone done) {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    // Saving over an existing file is the user's decision, asked in the dialog.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    add_filters(GTK_FILE_CHOOSER(chooser), request.filters);
    if (!request.default_path.empty()) {
        const std::filesystem::path suggested(request.default_path);
        // "/tmp/x.zpos" gives the folder "/tmp" and the name "x.zpos"; a bare "x.zpos" has no
        // parent, so only the name is suggested.
        if (suggested.has_parent_path())
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), suggested.parent_path().c_str());
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested.filename().c_str());
    }
    show_chooser(chooser, std::move(done));
}

}  // namespace zpos::desktop
