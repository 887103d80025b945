/*
 * Answers the page's dialog commands with native GTK dialogs, or with the next scripted answer
 * when a script is set. serve picks the path by command; choose_file and show_message only show
 * the dialog and return, and the reply is sent later from its "response" handler. What the handler
 * needs is therefore on the heap, and the handler frees it together with the dialog. A cancelled
 * dialog is an ordinary reply (null for files, false for messages), not an error.
 */
#include <memory>

#include "tv_shell/services.hpp"

namespace shell {

namespace {

// Owns a native dialog until it answers.
struct PendingChoice {
    // The reference gtk_file_chooser_native_new returned; on_choice drops it.
    GtkFileChooserNative* dialog;
    // Decides the shape of the reply: an array of paths when true, one path when false.
    bool multiple;
    Respond respond;
};

// Takes ownership of the PendingChoice behind data, so it must run once for each dialog. Any
// response but ACCEPT leaves the answer null.
void on_choice(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingChoice> pending(static_cast<PendingChoice*>(data));
    nlohmann::json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The list and the names in it belong to the caller; push_back copies each name before
        // both are freed.
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        nlohmann::json paths = nlohmann::json::array();
        for (GSList* it = files; it; it = it->next)
            paths.push_back(static_cast<const char*>(it->data));
        g_slist_free_full(files, g_free);
        // One file chosen with multiple set still answers an array, ["/tmp/a.csv"]; without it the
        // answer is the string "/tmp/a.csv".
        if (pending->multiple)
            answer = std::move(paths);
        else if (!paths.empty())
            answer = paths.front();
    }
    pending->respond(ok_reply(answer));
    // GTK does not own a native dialog as it owns a top-level widget, so it would leak without
    // this. The PendingChoice itself goes at the end of the scope.
    g_object_unref(pending->dialog);
}

// Extensions come without their dot: "csv" and "Csv" both give the patterns "*.csv" and "*.CSV".
void add_filter(GtkFileChooser* chooser, const FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
        // Patterns are case-sensitive; "CSV" files are as common as "csv" ones.
        std::string lower, upper;
        for (char c : extension) {
            // The ASCII versions ignore the locale and leave the bytes of other UTF-8 characters
            // as they are.
            lower += g_ascii_tolower(c);
            upper += g_ascii_toupper(c);
        }
        gtk_file_filter_add_pattern(gtk_filter, ("*." + lower).c_str());
        // An extension without letters, such as "001", is the same in both cases and needs one
        // pattern.
        if (upper != lower)
            gtk_file_filter_add_pattern(gtk_filter, ("*." + upper).c_str());
    }
    // The chooser takes over the new filter's reference, so there is nothing to release here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
}

// "/tmp/out/list.csv" opens the dialog in /tmp/out with the name list.csv; a bare "list.csv" sets
// the name and leaves the folder to GTK.
void suggest_path(GtkFileChooser* chooser, const std::string& default_path) {
    if (default_path.empty())
        return;
    const std::filesystem::path path(default_path);
    if (path.has_parent_path())
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
}

}  // namespace

// True means the command belongs to this service, even if its reply is still to come; false means
// respond was not called and another service may take the command.
bool DialogService::serve(std::string_view command, const nlohmann::json& args, Respond respond) {
    if (command == "message") {
        show_message(args, std::move(respond));
        return true;
    }
    if (command != "open" && command != "save")
        return false;
    auto options = read_dialog_options(args);
    // Checked before the script, so malformed options give an error reply in a scripted run too
    // and use up no answer.
    if (!options) {
        respond(error_reply(options.error()));
        return true;
    }
    if (script_) {
        respond(ok_reply(script_->next()));
        return true;
    }
    choose_file(command == "save", *options, std::move(respond));
    return true;
}

void DialogService::choose_file(bool save, const DialogOptions& options, Respond respond) {
    // save is tested first and wins over directory.
    const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                        : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
    // Points into options or at a literal; both outlive the call below that reads it.
    const char* title = !options.title.empty() ? options.title.c_str()
                        : save                 ? "Save File"
                        : options.directory    ? "Choose Folder"
                                               : "Open File";
    // Null labels leave the wording of the two buttons to GTK.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(title, parent_(), action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        suggest_path(chooser, options.default_path);
    } else {
        gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    }
    // Filters match file names, which a folder dialog does not offer for choice.
    if (!options.directory) {
        for (const FileFilter& filter : options.filters)
            add_filter(chooser, filter);
    }
    // A save dialog yields one path, so multiple is ignored for it. on_choice deletes this object.
    auto* pending = new PendingChoice{dialog, !save && options.multiple, std::move(respond)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_choice), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Replies true for OK and false for every other way the dialog ends.
void DialogService::show_message(const nlohmann::json& args, Respond respond) {
    // A missing key or a value of another type gives the fallback, so odd arguments still show a
    // dialog.
    const auto text = [&](const char* key, const char* fallback) {
        return args.is_object() && args.contains(key) && args[key].is_string()
                   ? args[key].get<std::string>()
                   : std::string(fallback);
    };
    if (script_) {
        const nlohmann::json answer = script_->next();
        // A scripted answer that is not a boolean, such as the null after the script's end, counts
        // as Cancel.
        respond(ok_reply(answer.is_boolean() && answer.get<bool>()));
        return;
    }
    const std::string kind = text("kind", "info");
    const bool ask = text("buttons", "Ok") == "OkCancel";
    // The kind goes before the buttons: a "warning" with "OkCancel" keeps the warning type and
    // still has both buttons.
    const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                : kind == "warning" ? GTK_MESSAGE_WARNING
                                : ask               ? GTK_MESSAGE_QUESTION
                                                    : GTK_MESSAGE_INFO;
    // The message is passed as an argument to "%s", so a percent sign in it is not read as a
    // format.
    GtkWidget* dialog = gtk_message_dialog_new(parent_(), GTK_DIALOG_MODAL, type,
                                               ask ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
                                               text("message", "").c_str());
    const std::string title = text("title", "");
    if (!title.empty())
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // The handler below captures nothing, as a C callback requires, so the responder reaches it
    // through the data pointer.
    auto* pending = new Respond(std::move(respond));
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         // Closing the window also arrives here, with a response other than OK.
                         std::unique_ptr<Respond> respond(static_cast<Respond*>(data));
                         (*respond)(ok_reply(response == GTK_RESPONSE_OK));
                         gtk_widget_destroy(GTK_WIDGET(self));
                     }),
                     pending);
    gtk_widget_show(dialog);
}

}  // namespace shell
