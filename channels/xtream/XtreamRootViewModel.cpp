#include "channels/xtream/XtreamRootViewModel.h"

#include "platform/async/Background.h"

#include <QPointer>

XtreamRootViewModel::XtreamRootViewModel(QString link, QObject* parent) : QObject(parent), link_(std::move(link)) {}

QCoro::Task<void> XtreamRootViewModel::loadCredentials()
{
    QPointer<XtreamRootViewModel> self(this);
    const quint64 load = ++lastLoad_;
    if (!credentials_) {
        isLoading_ = true;
        errorText_.reset();
        emit changed();
    }
    auto work = [link = link_] { return XtreamStoredCredentials::fromLink(link); };
    std::optional<XtreamStoredCredentials> read = co_await platform::runInBackground(std::move(work));
    if (!self || load != lastLoad_) {
        co_return;
    }
    if (read) {
        credentials_ = std::move(read);
        errorText_.reset();
    } else {
        errorText_ = invalidCredentialsText();
    }
    isLoading_ = false;
    emit changed();
}
