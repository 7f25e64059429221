#include "LoopbackServer.h"

LoopbackServer::LoopbackServer()
{
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle kept-alive connection holds a worker until this time-out, and stop() waits for the
    // workers: with the default of 5 s every test that used a client would take 5 s to end.
    server_.set_keep_alive_timeout(0);
}

LoopbackServer::~LoopbackServer()
{
    server_.stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackServer::start()
{
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
        std::this_thread::yield();
    }
}

QUrl LoopbackServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path));
}
