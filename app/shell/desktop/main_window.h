// The one window: a web view showing the embedded interface, its command
// bridge, and the calls that need the window (dialogs, links, printing).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge.h"
#include "config.h"
#include "reply.h"
#include "router.h"
#include "worker.h"

namespace zpos::desktop {

class MainWindow {
public:
    // Builds the window hidden; closing it ends the main loop.
    MainWindow(const shell::AppConfig& config, shell::Router& router, Worker& worker);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Shows the window and starts loading the page.
    void show();

private:
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    void handle(JSCValue* value, ReplyPtr reply);
    void answer_on_window(Call call, ReplyPtr reply);
    void print_page(ReplyPtr reply);

    shell::Router& router_;
    Worker& worker_;
    WebKitWebContext* context_ = nullptr;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

}  // namespace zpos::desktop
