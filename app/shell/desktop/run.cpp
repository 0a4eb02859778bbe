#include "run.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "app_state.h"
#include "color_scheme.h"
#include "config.h"
#include "embedded_assets.h"
#include "main_window.h"
#include "router.h"
#include "worker.h"

namespace zpos::desktop {

namespace {

// The embedded interface, unpacked as each file is asked for.
std::expected<std::optional<PageFile>, std::string> embedded_file(std::string_view path) {
    const ui::Asset* asset = ui::find_asset(path);
    if (!asset) return std::nullopt;
    std::optional<std::string> body = ui::decompress(*asset);
    if (!body) return std::unexpected(fmt::format("the embedded file {} could not be read", path));
    return PageFile{std::string(asset->mime), std::move(*body)};
}

int fail(const std::string& reason) {
    fmt::print(stderr, "error while running ZAVRELO POS: {}\n", reason);
    return 1;
}

}  // namespace

int run(int argc, char** argv) {
    const shell::AppConfig& config = shell::app_config();
    g_set_prgname(std::string(config.program_name).c_str());
    g_set_application_name(std::string(config.product_name).c_str());
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = gdk_get_display_arg_name();
        if (!display) display = g_getenv("DISPLAY");
        return fail(display && *display ? fmt::format("cannot open display {}", display) : "cannot open display");
    }

    shell::AppState state;
    std::filesystem::path data_dir = shell::application_data_dir();
    if (data_dir.empty())
        return fail("no data folder: XDG_DATA_HOME is not an absolute path and no home directory is known");
    state.set_data_dir(std::move(data_dir));
    shell::Router router(state);
    Worker worker;
    {
        MainWindow window(config.main_window,
                          {.files = embedded_file,
                           .content_security_policy = config.content_security_policy,
                           .commands = [&router](std::string_view command,
                                                 const nlohmann::json& args) { return router.call(command, args); }},
                          worker);
        follow_desktop_color_scheme();
        window.show();
        gtk_main();
        // The window has closed. A call still running finishes (its reply goes
        // nowhere) and waiting ones are dropped; nothing else is done at exit,
        // since every command has already committed its own work.
        worker.stop();
    }
    return 0;
}

}  // namespace zpos::desktop
