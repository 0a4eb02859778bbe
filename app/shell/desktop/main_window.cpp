/*
 * Serves the embedded interface to a web view under its own scheme, keeps the view on that
 * interface and answers the messages its script posts. A message enters at on_script_message, is
 * vetted and parsed in handle, then goes either to the worker, whose answer comes back through
 * send_on_main_thread, or to answer_on_window, which stays on the main thread because it uses GTK.
 * Refusals travel as ordinary JSON answers through the same PendingReply as results. The scheme
 * handler and the worker's jobs both point into page_, so it must stay in place while either can
 * run.
 */
#include "main_window.h"

#include <optional>

#include <libsoup/soup.h>

#include "dialogs.h"
#include "icon.h"

namespace zpos::desktop {

namespace {

using shell::reply_json;
using shell::Route;
using Refusal = std::unexpected<std::string>;

// Wraps the body in a stream and hands it to WebKit with status, type and policy. The unrefs at
// the end drop this function's own references; WebKit keeps what it still needs to read.
void finish(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body,
            const std::string& policy) {
    // Copies the bytes, so the stream stays valid after `body` goes out of scope.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_set_content_type(headers, mime.c_str(), nullptr);
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Serves the interface's files, each with its type and the page's security
// policy; any other address gets a 404.
void serve_file(WebKitURISchemeRequest* request, gpointer page) {
    const PageSetup& setup = *static_cast<const PageSetup*>(page);
    if (!is_embedded_page(webkit_uri_scheme_request_get_uri(request)))
        return finish(request, 404, "text/plain", "not found", setup.content_security_policy);
    // The result has three outcomes: an error becomes a 500 carrying its text, nullopt a 404, and
    // a file a 200. The outer test must come first, since *file may be read only when there is no
    // error.
    auto file = setup.files(asset_path(webkit_uri_scheme_request_get_path(request)));
    if (!file) return finish(request, 500, "text/plain", file.error(), setup.content_security_policy);
    if (!*file) return finish(request, 404, "text/plain", "not found", setup.content_security_policy);
    finish(request, 200, (*file)->mime, std::move((*file)->body), setup.content_security_policy);
}

// Valid only for navigation decisions, because of the cast. The string belongs to the request and
// must not be freed.
const char* request_uri(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// The page holds the command bridge, so the view never shows anything but
// the embedded interface: links, dropped files, frames and new windows that
// lead elsewhere are refused.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // TRUE tells WebKit the decision has been made here; the FALSE at the end leaves an unlisted
    // type to WebKit's default handling.
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            const char* uri = request_uri(decision);
            if (uri && is_embedded_page(uri)) webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            // What the view cannot show would become a download; the program has none.
            if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
                webkit_policy_decision_use(decision);
            else webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

// Files reach the disk only through the program's own commands.
void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// Carries the reply and any failure text between the print signals. It lives on the heap because
// printing can outlast print_page.
struct PrintJob {
    ReplyPtr reply;
    std::string error;
};

// Only records the text: WebKit emits "finished" after "failed", and answering or freeing the job
// here would leave on_print_finished with a dead pointer.
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    static_cast<PrintJob*>(data)->error = error->message;
}

// Ends a job that was really started: sends null if no error was recorded, otherwise the error,
// then frees the job and drops the operation reference taken in print_page.
void on_print_finished(WebKitPrintOperation* operation, gpointer data) {
    std::unique_ptr<PrintJob> job(static_cast<PrintJob*>(data));
    job->reply->send(reply_json(job->error.empty() ? shell::Answer("null") : Refusal(job->error)));
    g_object_unref(operation);
}

}  // namespace

MainWindow::MainWindow(const shell::WindowConfig& w, PageSetup page, Worker& worker)
    : page_(std::move(page)), worker_(worker) {
    // An ephemeral context: the page keeps nothing in the browser's storage.
    context_ = webkit_web_context_new_ephemeral();
    const std::string scheme(kPageScheme);
    // WebKit stores the bare address of page_ and passes it to serve_file on each request; the
    // class cannot be copied, so the address stays good for the object's life.
    webkit_web_context_register_uri_scheme(context_, scheme.c_str(), serve_file, &page_, nullptr);
    // Secure and CORS-enabled, or the module script would not load.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    g_signal_connect(context_, "download-started", G_CALLBACK(cancel_download), nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The detail after "::" must equal the name registered on the next line, which is also the
    // name the script uses under window.webkit.messageHandlers. Connecting before registering
    // leaves no moment when a message could arrive unheard.
    g_signal_connect(content, "script-message-with-reply-received::zpos", G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "zpos", nullptr);

    // The context and content manager can be set only while the view is being constructed, hence
    // g_object_new. The view takes its own reference to the manager, so ours is dropped straight
    // after.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    webkit_settings_set_default_charset(webkit_web_view_get_settings(view_), "utf-8");
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), nullptr);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(window_), std::string(w.label).c_str());
    gtk_window_set_role(window_, std::string(w.label).c_str());
    gtk_window_set_title(window_, std::string(w.title).c_str());
    gtk_window_set_default_size(window_, w.width, w.height);
    // The minimum is set on the view, not the window: GTK will not shrink a window below what its
    // child requests.
    gtk_widget_set_size_request(GTK_WIDGET(view_), w.min_width, w.min_height);
    if (w.centred) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    GdkPixbuf* icon = app_icon();
    gtk_window_set_icon(window_, icon);
    g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // Closing the window destroys it, which makes gtk_main return to its caller.
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

// Only the context is owned here. GTK owns the top-level window, and the window owns the view, so
// neither pointer may be used once the window has been destroyed.
MainWindow::~MainWindow() { g_object_unref(context_); }

void MainWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
    webkit_web_view_load_uri(view_, std::string(kPageOrigin).c_str());
    // With the focus on the view, keystrokes go to the page without a click first.
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Both the reply and the context are borrowed for the call, so PendingReply takes references of
// its own. TRUE tells WebKit that the reply is handled here and may be sent later.
gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       gpointer self) {
    static_cast<MainWindow*>(self)->handle(value, std::make_shared<PendingReply>(reply, jsc_value_get_context(value)));
    return TRUE;
}

void MainWindow::handle(JSCValue* value, ReplyPtr reply) {
    // Only the embedded page may command the program.
    const char* uri = webkit_web_view_get_uri(view_);
    // Checked before the message is even read. The address is null until something has been
    // loaded, and that is refused too.
    if (!uri || !is_embedded_page(uri))
        return reply->send(reply_json(Refusal("commands are accepted only from the program's own page")));
    char* text = jsc_value_to_json(value, 0);
    // The conversion can yield null, for instance for undefined; empty text then stands in for it.
    auto call = read_call(text ? text : "");
    g_free(text);
    if (!call) return reply->send(reply_json(Refusal(call.error())));
    if (call->route != Route::Router) return answer_on_window(std::move(*call), std::move(reply));
    // The reply rides along untouched and comes back to the main thread.
    worker_.post([&commands = page_.commands, call = std::move(*call), reply = std::move(reply)]() mutable {
        // The command runs to its end here, on the worker, before its answer is queued. `commands`
        // refers into page_, so no job may outlive the window. The lambda is mutable so that the
        // reply can be moved out of its capture.
        send_on_main_thread(std::move(reply), reply_json(commands(call.cmd, call.args)));
    });
}

void MainWindow::answer_on_window(Call call, ReplyPtr reply) {
    // The callback holds its own share of the reply, keeping it alive if the dialog answers after
    // this function has returned. A dismissed dialog passes null, which the page sees as
    // {"ok":null}. When the arguments cannot be read, no dialog opens and the refusal is the one
    // answer sent.
    auto answer_with = [reply](const std::string* answer) {
        reply->send(reply_json(shell::optional_text_json(answer)));
    };
    switch (call.route) {
        case Route::DialogMessage: {
            auto request = shell::read_message_request(call.args);
            if (!request) return reply->send(reply_json(Refusal(request.error())));
            return show_message_dialog(window_, *request, answer_with);
        }
        case Route::DialogOpen: {
            auto request = shell::read_open_request(call.args);
            if (!request) return reply->send(reply_json(Refusal(request.error())));
            return show_open_dialog(window_, *request, answer_with);
        }
        case Route::DialogSave: {
            auto request = shell::read_save_request(call.args);
            if (!request) return reply->send(reply_json(Refusal(request.error())));
            return show_save_dialog(window_, *request, answer_with);
        }
        case Route::OpenUrl: {
            auto url = shell::read_open_url(call.args);
            if (!url) return reply->send(reply_json(Refusal(url.error())));
            GError* error = nullptr;
            if (!gtk_show_uri_on_window(window_, url->c_str(), GDK_CURRENT_TIME, &error)) {
                // Copied first, because g_error_free releases the text.
                const std::string message = error->message;
                g_error_free(error);
                return reply->send(reply_json(Refusal(message)));
            }
            return reply->send(reply_json(shell::Answer("null")));
        }
        case Route::PrintPage: return print_page(std::move(reply));
        // handle posts router calls to the worker, so they do not arrive here; this branch sends
        // nothing.
        case Route::Router: break;
    }
}

void MainWindow::print_page(ReplyPtr reply) {
    WebKitPrintOperation* operation = webkit_print_operation_new(view_);
    // The job has one owner at a time: on_print_finished frees it after printing, the cancel
    // branch below when the user backs out. After any other response, neither job nor operation
    // may be touched here.
    auto* job = new PrintJob{std::move(reply), {}};
    g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), job);
    // The dialog runs to its end here; printing itself finishes later.
    if (webkit_print_operation_run_dialog(operation, window_) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        // Disconnected before the delete, so no later signal can reach the freed job. Cancelling
        // answers null, just as a successful print does.
        g_signal_handlers_disconnect_by_data(operation, job);
        job->reply->send(reply_json(shell::Answer("null")));
        delete job;
        g_object_unref(operation);
    }
}

}  // namespace zpos::desktop
