// The one window: a web view showing the embedded interface, its command
// bridge, and the calls that need the window (dialogs, links, printing).
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "answer.h"
#include "bridge.h"
#include "config.h"
#include "reply.h"
#include "worker.h"

namespace zpos::desktop {

// One file of the interface as it is served.
struct PageFile {
    std::string mime;
    std::string body;
};

// The interface's files by asset path ("/index.html", "/assets/..."): the
// file, nullopt when there is none, or why it cannot be read.
using PageFiles = std::function<std::expected<std::optional<PageFile>, std::string>(std::string_view path)>;

// The commands the window does not answer itself; called on the worker.
using Commands = std::function<shell::Answer(std::string_view command, const nlohmann::json& args)>;

struct PageSetup {
    PageFiles files;
    std::string content_security_policy;  // sent with every file
    Commands commands;
};

class MainWindow {
public:
    // Builds the window hidden; closing it ends the main loop. The worker
    // runs the page's commands, so it must be stopped before this goes.
    MainWindow(const shell::WindowConfig& config, PageSetup page, Worker& worker);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and starts loading the page.
    void show();

    GtkWindow* window() const { return window_; }
    WebKitWebView* view() const { return view_; }

private:
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    void handle(JSCValue* value, ReplyPtr reply);
    void answer_on_window(Call call, ReplyPtr reply);
    void print_page(ReplyPtr reply);

    PageSetup page_;
    Worker& worker_;
    WebKitWebContext* context_ = nullptr;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

}  // namespace zpos::desktop
