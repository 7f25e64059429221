#include "LoopbackServer.h"

LoopbackServer::LoopbackServer()
{
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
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
