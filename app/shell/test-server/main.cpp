// zavrelo-pos-test-server [--port N]: the program's commands over loopback
// HTTP, for tests and browser tests of the interface. It listens on
// 127.0.0.1 only, prints "listening on http://127.0.0.1:PORT/" as its first
// line, and runs until it is killed. Everything it decides is TestBridge's.
#include <sys/socket.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <httplib.h>

#include "app_state.h"
#include "config.h"
#include "embedded_assets.h"
#include "page_protocol.h"
#include "router.h"
#include "test_bridge.h"

namespace {

using namespace zpos::shell;

constexpr std::string_view kHost = "127.0.0.1";

std::optional<int> read_port(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg != "--port" || i + 1 == argc) return std::nullopt;
        const std::string_view value = argv[++i];
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (error != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) return std::nullopt;
    }
    return port;
}

FileSource embedded_files() {
    return [](std::string_view path) -> std::expected<std::optional<ServedFile>, std::string> {
        const zpos::ui::Asset* asset = zpos::ui::find_asset(path);
        if (!asset) return std::nullopt;
        auto bytes = zpos::ui::decompress(*asset);
        if (!bytes) return std::unexpected(fmt::format("the embedded file {} is damaged", asset->path));
        return ServedFile{std::string(asset->mime), std::move(*bytes)};
    };
}

std::string page_policy() { return app_config().content_security_policy; }

HttpRequest to_request(const httplib::Request& req) {
    HttpRequest request{.method = req.method, .path = req.path, .headers = {}, .body = req.body};
    request.headers.reserve(req.headers.size());
    for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
    return request;
}

void send(const HttpResponse& response, httplib::Response& res) {
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
    res.set_content(response.body, response.content_type);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> port_asked = read_port(argc, argv);
    if (!port_asked) {
        std::fputs("usage: zavrelo-pos-test-server [--port N]\n", stderr);
        return 2;
    }

    AppState state;
    state.set_data_dir(application_data_dir());
    Router router(state);

    httplib::Server server;
    // The library's default shares the port with any other listener
    // (SO_REUSEPORT), so a second server on a taken port would quietly get
    // half of the first one's connections. Reuse only lingering ports.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    const int port = *port_asked == 0 ? server.bind_to_any_port(std::string(kHost))
                                      : (server.bind_to_port(std::string(kHost), *port_asked) ? *port_asked : -1);
    if (port <= 0) {
        std::fputs(fmt::format("zavrelo-pos-test-server: cannot listen on {}:{}\n", kHost, *port_asked).c_str(),
                   stderr);
        return 1;
    }
    const std::string origin = fmt::format("http://{}:{}", kHost, port);

    TestBridge bridge(TestBridgeOptions{
        .router = [&router](std::string_view command,
                            const nlohmann::json& args) { return router.call(command, args); },
        .own_origin = origin,
        .files = embedded_files(),
        .content_security_policy = page_policy(),
        // A call the window would refuse is refused here in the same words.
        .check_args = check_window_args,
    });

    // Every method and path goes to the bridge, which owns the 404s and 405s.
    const auto handler = [&bridge](const httplib::Request& req, httplib::Response& res) {
        send(bridge.handle(to_request(req)), res);
    };
    constexpr const char* kAnyPath = ".*";
    server.Get(kAnyPath, handler);
    server.Post(kAnyPath, handler);
    server.Put(kAnyPath, handler);
    server.Patch(kAnyPath, handler);
    server.Delete(kAnyPath, handler);
    server.Options(kAnyPath, handler);
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("internal error", "text/plain; charset=utf-8");
    });

    // Tests wait for this line before they connect; the socket already
    // accepts connections, so none is lost in between.
    std::fputs(fmt::format("listening on {}/\n", origin).c_str(), stdout);
    std::fflush(stdout);

    return server.listen_after_bind() ? 0 : 1;
}
