// The serve command: starts the session thread and the HTTP server, prints
// the address with the token, and serves until SIGINT or SIGTERM.
#include "app/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "app/module_path.h"
#include "web/served_session.h"
#include "web/web_server.h"

namespace emu {

namespace {

struct ServeCommandOptions {
    std::string scene;
    int port = 0;
    std::string host = "127.0.0.1";
    bool allowRemote = false;
    std::string content;
    bool verbose = false;
};

bool serve(const ServeCommandOptions &options, std::string &error) {
    // A name counts as loopback only when every address it resolves to is one.
    if (!isLoopbackHost(options.host)) {
        if (!options.allowRemote) {
            error = "--host " + options.host +
                    " is not (or does not resolve only to) a loopback address: it may let other machines reach "
                    "your files; add --allow-remote to do so";
            return false;
        }
        std::fprintf(stderr,
                     "tessarune serve: warning: listening on %s; anyone who reaches it and learns the token can "
                     "read and write files under the content directory\n",
                     options.host.c_str());
    }
    if (options.port < 0 || options.port > 65535) {
        error = "--port must lie between 0 and 65535";
        return false;
    }
    // The signals are taken by this thread alone: every thread started
    // from here on inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    ServedSession session(
        ServeOptions{.scenePath = options.scene, .contentDir = options.content, .modulePath = defaultModulePath()});
    if (!session.start(error)) return false;
    WebServer server(session, WebServerOptions{.host = options.host, .port = options.port, .verbose = options.verbose});
    if (!server.bind(error)) return false;
    std::thread listening([&server] { server.serve(); });
    std::printf("%s\n", server.url().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    session.stop();
    server.stop();
    listening.join();
    return true;
}

} // namespace

void addServeCommand(CLI::App &app, int &exitCode) {
    auto *command = app.add_subcommand(
        "serve", "Serve one Layout session on SCENE to a browser page: the Schematic view, the item list, the "
                 "master instances and the editor panel. The first line printed is the address to open (it holds "
                 "the access token). Serves until Ctrl-C or SIGTERM.");
    static ServeCommandOptions options;
    command->add_option("SCENE", options.scene, "Layout scene file, either form")->required();
    command->add_option("--port", options.port, "port to listen on (default 0: a free one)");
    command->add_option("--host", options.host, "address to listen on (default 127.0.0.1; others need --allow-remote)");
    command->add_flag("--allow-remote", options.allowRemote, "allow a --host that other machines can reach");
    command->add_option("--content", options.content,
                        "folder the page may open scenes from and export into (default: the scene's folder)");
    command->add_flag("--verbose,-v", options.verbose, "print one line per request");
    command->callback([&exitCode] {
        std::string error;
        if (serve(options, error)) return;
        std::fprintf(stderr, "tessarune serve: %s\n", error.c_str());
        exitCode = 1;
    });
}

} // namespace emu
