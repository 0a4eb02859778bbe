// Test program: builds the real main window over a small page of its own
// and drives it through JavaScript, checking what the window does with the
// page's calls and where it lets the view go. Needs a display and a private
// session bus (it plays the desktop portal there); exits 0 when every check
// passes, 1 at the first failure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "color_scheme.h"
#include "config.h"
#include "main_window.h"
#include "worker.h"

namespace zpos::desktop {
namespace {

using nlohmann::json;

constexpr auto kStepLimit = std::chrono::seconds(60);

[[noreturn]] void fail(const std::string& what) {
    fmt::print(stderr, "FAIL: {}\n", what);
    std::exit(1);
}

int checks = 0;

void check(bool ok, const std::string& what) {
    if (!ok) fail(what);
    ++checks;
}

// Runs the main loop until `done` holds, failing after the step limit.
void spin_until(const std::function<bool()>& done, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kStepLimit;
    // A tick, so the loop wakes to look at the clock even when nothing happens.
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) fail("timed out waiting for " + what);
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
}

// An async JavaScript function body run in the page; its result as JSON.
class Script {
public:
    Script(WebKitWebView* view, const std::string& body) : body_(body) {
        webkit_web_view_call_async_javascript_function(view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                       finished, this);
    }
    json result() {
        spin_until([this] { return done_; }, "the script: " + body_);
        if (!error_.empty()) fail(fmt::format("script failed: {}: {}", error_, body_));
        return json::parse(text_);
    }

private:
    static void finished(GObject* view, GAsyncResult* result, gpointer data) {
        auto* self = static_cast<Script*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) {
            char* text = jsc_value_is_undefined(value) ? g_strdup("null") : jsc_value_to_json(value, 0);
            self->text_ = text ? text : "null";
            g_free(text);
            g_object_unref(value);
        } else {
            self->error_ = error ? error->message : "no result";
            if (error) g_error_free(error);
        }
        self->done_ = true;
    }
    std::string body_;
    bool done_ = false;
    std::string text_;
    std::string error_;
};

json run_script(WebKitWebView* view, const std::string& body) { return Script(view, body).result(); }

std::string post(const std::string& cmd, const std::string& args_js) {
    return fmt::format("return await window.webkit.messageHandlers.zpos.postMessage({{cmd: '{}', args: {}}});", cmd,
                       args_js);
}

// What the page's commands reached, in order, with the thread they ran on.
struct CommandLog {
    std::mutex mutex;
    std::vector<json> calls;
    bool ran_on_main_thread = false;
};

// The visible top-level window that passes `is`, if any.
GtkWidget* find_shown(gboolean (*is)(gpointer)) {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (is(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) found = GTK_WIDGET(w->data);
    g_list_free(windows);
    return found;
}

gboolean is_message_box(gpointer w) { return GTK_IS_MESSAGE_DIALOG(w); }
gboolean is_file_chooser(gpointer w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); }
gboolean is_print_dialog(gpointer w) { return GTK_IS_PRINT_UNIX_DIALOG(w); }

// Plays the user at the print dialog, which the view may run in a loop of
// its own: cancels it, or prints to a PDF file once that printer is chosen.
struct PrintUser {
    std::string pdf_uri;  // empty: cancel
    bool printer_asked = false;
    bool answered = false;

    static gboolean act(gpointer data) {
        auto* self = static_cast<PrintUser*>(data);
        GtkWidget* dialog = find_shown(is_print_dialog);
        if (!dialog) return G_SOURCE_CONTINUE;
        if (self->pdf_uri.empty()) {
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
            self->answered = true;
            return G_SOURCE_REMOVE;
        }
        if (!self->printer_asked) {
            GtkPrintSettings* settings = gtk_print_settings_new();
            gtk_print_settings_set_printer(settings, "Print to File");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, self->pdf_uri.c_str());
            gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(dialog), settings);
            g_object_unref(settings);
            self->printer_asked = true;
            return G_SOURCE_CONTINUE;
        }
        // Printers are found in the background; wait for the one asked for.
        GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(dialog));
        if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File") return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        self->answered = true;
        return G_SOURCE_REMOVE;
    }
};

struct LoadWatch {
    std::vector<std::string> uris;  // every address the view started to show or fetch
    std::string finished;           // the address of the last completed load
};

void on_uri(GObject* view, GParamSpec*, gpointer data) {
    if (const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view)))
        static_cast<LoadWatch*>(data)->uris.push_back(uri);
}

void on_resource(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer data) {
    static_cast<LoadWatch*>(data)->uris.push_back(webkit_uri_request_get_uri(request));
}

void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadWatch*>(data)->finished = webkit_web_view_get_uri(view);
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fputs(text.c_str(), file) < 0 || std::fclose(file) != 0) fail("cannot write " + path.string());
}

std::string read_text(const std::filesystem::path& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// A stand-in for the desktop portal's settings on the test's private
// session bus: the colour scheme is "prefer dark".
constexpr const char* kPortalXml = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
  </interface>
</node>)";

void portal_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* args,
                 GDBusMethodInvocation* invocation, gpointer) {
    const char* ns = nullptr;
    const char* key = nullptr;
    g_variant_get(args, "(&s&s)", &ns, &key);
    if (std::string(method) == "Read" && std::string(ns) == "org.freedesktop.appearance" &&
        std::string(key) == "color-scheme") {
        // Read answers the value inside a second variant.
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(1))));
    } else {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such key");
    }
}

// Serves the stand-in portal; false when the test has no session bus.
bool serve_portal() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kPortalXml, nullptr);
    static const GDBusInterfaceVTable vtable{portal_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, nullptr,
                                      nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 reply = 0;
    if (owned) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
    }
    return reply == 1;  // primary owner
}

// A stand-in for the desktop's handler of sms: links: a script that writes
// the link it is given to `opened` in the scratch folder.
void install_sms_handler(const std::filesystem::path& scratch) {
    const char* data = g_getenv("XDG_DATA_HOME");
    const char* config = g_getenv("XDG_CONFIG_HOME");
    check(data && *data && config && *config, "XDG_DATA_HOME and XDG_CONFIG_HOME must name scratch folders");
    const std::filesystem::path script = scratch / "sms-handler.sh";
    write_text(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"" +
                           (scratch / "opened").string() + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(std::filesystem::path(data) / "applications");
    write_text(std::filesystem::path(data) / "applications" / "zpos-probe-sms.desktop",
               "[Desktop Entry]\nType=Application\nName=Probe SMS\nNoDisplay=true\nExec=" + script.string() +
                   " %u\nMimeType=x-scheme-handler/sms;\n");
    std::filesystem::create_directories(config);
    write_text(std::filesystem::path(config) / "mimeapps.list",
               "[Default Applications]\nx-scheme-handler/sms=zpos-probe-sms.desktop\n");
}

// Presses and releases a key as the keyboard would, through GTK's own
// delivery: the toplevel window first, then its focus widget.
void press_key(GtkWindow* window, guint keyval) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint found = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &found);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.hardware_keycode = found > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
        event->key.group = found > 0 ? static_cast<guint8>(keys[0].group) : 0;
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    g_free(keys);
}

gboolean prefers_dark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

int probe(const std::filesystem::path& scratch) {
    const std::thread::id main_thread = std::this_thread::get_id();
    CommandLog log;
    const std::string policy = "default-src * 'unsafe-inline' data: file:";
    PageSetup page{
        .files = [](std::string_view path) -> std::expected<std::optional<PageFile>, std::string> {
            if (path == "/index.html") return PageFile{"text/html", "<!doctype html><title>probe</title><p>probe"};
            if (path == "/done.html") return PageFile{"text/html", "<!doctype html><title>done</title><p>done"};
            if (path == "/broken.js") return std::unexpected(std::string("the embedded file could not be read"));
            return std::nullopt;
        },
        .content_security_policy = policy,
        .commands = [&](std::string_view command, const json& args) -> shell::Answer {
            std::lock_guard lock(log.mutex);
            if (std::this_thread::get_id() == main_thread) log.ran_on_main_thread = true;
            log.calls.push_back(json{{"cmd", command}, {"args", args}});
            if (command == "fail") return std::unexpected(std::string("boom \"quoted\""));
            return json{{"cmd", command}, {"args", args}}.dump();
        },
    };
    auto calls_seen = [&] {
        std::lock_guard lock(log.mutex);
        return log.calls.size();
    };

    install_sms_handler(scratch);
    Worker worker;
    MainWindow window(shell::app_config().main_window, std::move(page), worker);
    WebKitWebView* view = window.view();
    LoadWatch watch;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), &watch);
    window.show();
    spin_until([&] { return watch.finished == "zpos://app/"; }, "the page to load");

    // The desktop's dark preference reaches GTK and the page.
    check(serve_portal(), "no private session bus to serve the stand-in portal on");
    check(!prefers_dark() && run_script(view, "return matchMedia('(prefers-color-scheme: dark)').matches;") == false,
          "dark before the portal answered");
    follow_desktop_color_scheme();
    spin_until([] { return prefers_dark(); }, "GTK to prefer the dark theme");
    spin_until([&] { return run_script(view, "return matchMedia('(prefers-color-scheme: dark)').matches;") == true; },
               "the page to prefer the dark scheme");

    // The till's keys reach the page: GTK hands F10 to a window's menu bar
    // and the view keeps some keys of its own; F10 pays and F7 holds a bill.
    run_script(view,
               "window.keysSeen = [];"
               "document.addEventListener('keydown', (e) => { window.keysSeen.push(e.key); e.preventDefault(); });"
               "return null;");
    gtk_widget_grab_focus(GTK_WIDGET(view));
    for (const guint keyval : {GDK_KEY_F10, GDK_KEY_F7}) press_key(window.window(), keyval);
    spin_until([&] { return run_script(view, "return window.keysSeen.length;") == 2; }, "F10 and F7 to reach the page");
    const json seen = run_script(view, "return window.keysSeen;");
    check(seen == json::array({"F10", "F7"}), "keys the page saw: " + seen.dump());

    // Router calls: answered off the main thread, the answer spliced in.
    json answer = run_script(view, post("pos", "{cmd: 'whoami', a: {}}"));
    check(answer == json::parse(R"({"ok":{"cmd":"pos","args":{"cmd":"whoami","a":{}}}})"),
          "pos answer: " + answer.dump());
    check(run_script(view, post("fail", "{}")) == json::parse(R"({"err":"boom \"quoted\""})"), "error reply");
    check(run_script(view, "return await window.webkit.messageHandlers.zpos.postMessage({cmd: 'bare'});") ==
              json::parse(R"({"ok":{"cmd":"bare","args":{}}})"),
          "a call without args gets an empty object");
    check(run_script(view, "return await window.webkit.messageHandlers.zpos.postMessage('pos');") ==
              json::parse(R"({"err":"invalid message: expected {cmd, args}"})"),
          "a message of another shape is refused");
    // A message nests at most 512 levels, itself the first and its args the
    // second, so `a` may take 510.
    const auto nested_a = [](int levels) {
        return fmt::format(
            "let a = 1; for (let i = 0; i < {}; i++) a = [a];"
            "return await window.webkit.messageHandlers.zpos.postMessage("
            "{{cmd: 'pos', args: {{cmd: 'whoami', a}}}});",
            levels);
    };
    check(run_script(view, nested_a(511)) == json::parse(R"({"err":"the request nests too deeply"})"),
          "a message that nests too deeply is refused");
    check(run_script(view, nested_a(2'000)) == json::parse(R"({"err":"the request nests too deeply"})"),
          "a message that nests far too deeply is refused");
    check(run_script(view, nested_a(510))["ok"]["args"]["a"].is_array(), "a message at the limit is answered");

    // Calls sent together run one at a time in the order sent.
    const std::size_t before = calls_seen();
    answer = run_script(view,
                        "const zpos = window.webkit.messageHandlers.zpos; const all = [];"
                        "for (let i = 0; i < 25; i++) all.push(zpos.postMessage({cmd: 'seq', args: {i}}));"
                        "return (await Promise.all(all)).map((r) => r.ok.args.i);");
    json expected = json::array();
    for (int i = 0; i < 25; ++i) expected.push_back(i);
    check(answer == expected, "replies out of order: " + answer.dump());
    {
        std::lock_guard lock(log.mutex);
        for (int i = 0; i < 25; ++i)
            check(log.calls[before + static_cast<std::size_t>(i)]["args"]["i"] == i, "calls ran out of order");
        check(!log.ran_on_main_thread, "a router call ran on the main thread");
    }

    // Window calls are answered by the window and never reach the router.
    const std::size_t routed = calls_seen();
    check(run_script(view, post("plugin:opener|open_url", "{url: 'https://example.com/'}")) ==
              json::parse(R"({"err":"not allowed to open url https://example.com/"})"),
          "an outside link is refused");
    check(run_script(view, post("plugin:opener|open_url", "{url: 'https://wa.me.evil.com/1'}")) ==
              json::parse(R"({"err":"not allowed to open url https://wa.me.evil.com/1"})"),
          "a look-alike chat link is refused");
    // An allowed link goes, unchanged, to the desktop's handler for it.
    const std::string sms = "sms:919876543210?body=Dues%20of%20%E2%82%B9500.00%20%26%20more";
    check(run_script(view, post("plugin:opener|open_url", "{url: '" + sms + "'}")) == json::parse(R"({"ok":null})"),
          "an sms: link is opened");
    spin_until([&] { return std::filesystem::exists(scratch / "opened"); }, "the sms: handler to run");
    check(read_text(scratch / "opened") == sms, "the handler got " + read_text(scratch / "opened"));
    check(run_script(view, post("plugin:dialog|open", "{}")) ==
              json{{"err",
                    "invalid args `options` for command `plugin:dialog|open`: command plugin:dialog|open "
                    "missing required key options"}},
          "dialog arguments are read by the bridge");

    // A message box answers the label of the button pressed.
    {
        Script asked(view, post("plugin:dialog|message", "{message: 'Close the day?', buttons: ['Yes', 'No']}"));
        GtkWidget* box = nullptr;
        spin_until([&] { return (box = find_shown(is_message_box)) != nullptr; }, "the message box");
        check(gtk_window_get_modal(GTK_WINDOW(box)), "the message box is modal");
        gtk_dialog_response(GTK_DIALOG(box), 1);
        check(asked.result() == json::parse(R"({"ok":"No"})"), "message box answer");
    }
    // A save dialog suggests the default name; cancelling answers null,
    // choosing answers the path.
    for (const bool accept : {false, true}) {
        Script asked(view, post("plugin:dialog|save",
                                "{options: {defaultPath: 'Demo Supermarket.zpos', filters: "
                                "[{name: 'ZAVRELO POS shop', extensions: ['zpos']}]}}"));
        GtkWidget* chooser = nullptr;
        spin_until([&] { return (chooser = find_shown(is_file_chooser)) != nullptr; }, "the save dialog");
        char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
        check(name && std::string(name) == "Demo Supermarket.zpos", "the save dialog suggests the default name");
        g_free(name);
        GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
        check(filter && std::string(gtk_file_filter_get_name(filter)) == "ZAVRELO POS shop", "the shop filter");
        if (accept) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), scratch.c_str());
            // The folder changes once it is read; only then does the dialog accept.
            spin_until(
                [&] {
                    char* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
                    const bool there = folder && scratch == folder;
                    g_free(folder);
                    return there;
                },
                "the save dialog to open the scratch folder");
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
            check(asked.result() == json{{"ok", (scratch / "Demo Supermarket.zpos").string()}},
                  "the save dialog answers the chosen path");
        } else {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            check(asked.result() == json::parse(R"({"ok":null})"), "a cancelled save dialog answers null");
        }
    }
    // Printing runs the view's own print dialog: cancelled it answers null;
    // printed, it answers null once the page is written.
    {
        PrintUser user;
        g_timeout_add(50, PrintUser::act, &user);
        check(run_script(view, post("print_page", "{}")) == json::parse(R"({"ok":null})"), "cancelled printing");
        check(user.answered, "the print dialog was not shown");
    }
    {
        const std::filesystem::path pdf = scratch / "page.pdf";
        char* uri = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
        PrintUser user{.pdf_uri = uri};
        g_free(uri);
        g_timeout_add(50, PrintUser::act, &user);
        check(run_script(view, post("print_page", "{}")) == json::parse(R"({"ok":null})"), "printing to a file");
        check(user.answered, "the print dialog was not shown");
        std::error_code ec;
        check(std::filesystem::file_size(pdf, ec) > 0 && !ec, "no page was printed to " + pdf.string());
    }
    check(calls_seen() == routed, "a window call reached the router");

    // The scheme serves the files with the policy; anything else is a 404.
    answer = run_script(view,
                        "const page = await fetch('/index.html'); const missing = await fetch('/assets/none.js');"
                        "const broken = await fetch('/broken.js');"
                        "return [page.status, page.headers.get('content-security-policy'), (await page.blob()).type,"
                        " missing.status, broken.status];");
    check(answer == json::array({200, policy, "text/html", 404, 500}), "served files: " + answer.dump());

    // The view goes nowhere outside the embedded interface: not the page, not
    // a frame, not a new window. An allowed move still works.
    const auto first_outside_uri = [&]() -> std::string {
        for (const auto& uri : watch.uris)
            if (!is_embedded_page(uri)) return uri;
        return "";
    };
    g_signal_connect(view, "notify::uri", G_CALLBACK(on_uri), &watch);
    g_signal_connect(view, "resource-load-started", G_CALLBACK(on_resource), &watch);
    run_script(view,
               "for (const src of ['https://example.com/frame', 'file:///etc/hostname', 'data:text/html,frame']) {"
               "  const f = document.createElement('iframe'); f.src = src; document.body.append(f); }"
               "window.open('https://example.com/new');"
               "window.open('zpos://app/done.html');"
               "location.href = 'file:///etc/hostname';"
               "setTimeout(() => { location.href = 'https://example.com/top'; }, 100);"
               "setTimeout(() => { location.href = 'zpos://app/done.html'; }, 400);"
               "return null;");
    spin_until([&] { return watch.finished == "zpos://app/done.html" || !first_outside_uri().empty(); },
               "the allowed move to done.html");
    check(first_outside_uri().empty(), "the view went outside the embedded page: " + first_outside_uri());
    GList* windows = gtk_window_list_toplevels();
    int shown = 0;
    for (GList* w = windows; w; w = w->next) shown += gtk_widget_get_visible(GTK_WIDGET(w->data)) ? 1 : 0;
    g_list_free(windows);
    check(shown == 1, fmt::format("{} windows are shown, not one", shown));

    // Should anything outside ever get into the view, it cannot command the
    // program: take the navigation guard away and show a foreign page.
    // (GLib disconnects only by closure, function or data: the guard's is null.)
    const guint removed = g_signal_handlers_disconnect_matched(
        view, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
        g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr, nullptr);
    check(removed == 1, fmt::format("{} navigation guards taken away, not one", removed));
    const std::size_t trusted = calls_seen();
    webkit_web_view_load_html(view, "<!doctype html><p>outside", "https://example.com/");
    spin_until([&] { return watch.finished == "https://example.com/"; }, "the foreign page");
    check(run_script(view, post("pos", "{cmd: 'whoami', a: {}}")) ==
              json::parse(R"({"err":"commands are accepted only from the program's own page"})"),
          "a foreign page's call is refused");
    check(calls_seen() == trusted, "a foreign page's call reached the router");

    worker.stop();
    fmt::print("window probe: {} checks passed\n", checks);
    return 0;
}

}  // namespace
}  // namespace zpos::desktop

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRATCH-DIR\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "FAIL: no display\n");
        return 1;
    }
    return zpos::desktop::probe(argv[1]);
}
