#include "LoopbackServer.h"

LoopbackServer::LoopbackServer()
{
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection: an idle kept-alive connection would hold a worker, and stop()
    // waits for the workers. The time-out is then only how long a new connection may take to send
    // its request; a loaded machine needs more than a moment for that.
    server_.set_keep_alive_max_count(1);
    server_.set_keep_alive_timeout(5);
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

void LoopbackServer::serveAnnouncedLength(const std::string& path, size_t length)
{
    server_.Get(path, [length](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(length, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            return offset == 0 && sink.write("0123456789", 10);
        });
    });
}
