#include "platform/ui/Device.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {
namespace {

std::optional<Idiom> fixedIdiom;
QPointer<QWidget> mainWindow;

} // namespace

Idiom Device::idiom()
{
    if (fixedIdiom) {
        return *fixedIdiom;
    }
    if (mainWindow && mainWindow->width() >= padMinimumWidth) {
        return Idiom::pad;
    }
    return Idiom::phone;
}

void Device::setFixedIdiom(std::optional<Idiom> idiom)
{
    fixedIdiom = idiom;
}

void Device::setMainWindow(QWidget* window)
{
    mainWindow = window;
}

std::optional<Idiom> Device::idiomNamed(QStringView name)
{
    if (name == u"phone") {
        return Idiom::phone;
    }
    if (name == u"pad") {
        return Idiom::pad;
    }
    return std::nullopt;
}

} // namespace platform::ui
