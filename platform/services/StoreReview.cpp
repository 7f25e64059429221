#include "platform/services/StoreReview.h"

#include "platform/foundation/WebAddress.h"
#include "platform/ui/Environment.h"

#include "BuildSettings.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace platform::services {
namespace {

constexpr int starCount = 5;

void showStars(QButtonGroup& stars, int rating)
{
    for (QAbstractButton* star : stars.buttons()) {
        star->setText(stars.id(star) <= rating ? QStringLiteral("\u2605") : QStringLiteral("\u2606"));
    }
}

QString orDefault(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

QDialog* makeReviewDialog(QWidget* window, const StoreReviewTexts& texts, const std::optional<QUrl>& storePage)
{
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("storeReviewDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(orDefault(texts.title, QStringLiteral("Enjoying %1?").arg(QGuiApplication::applicationDisplayName())));

    auto* layout = new QVBoxLayout(dialog);
    auto* prompt = new QLabel(orDefault(texts.prompt, QStringLiteral("Tap a star to rate it.")), dialog);
    prompt->setObjectName(QStringLiteral("storeReviewPrompt"));
    prompt->setAlignment(Qt::AlignCenter);
    layout->addWidget(prompt);

    auto* stars = new QButtonGroup(dialog);
    auto* starRow = new QHBoxLayout;
    for (int i = 1; i <= starCount; ++i) {
        auto* star = new QToolButton(dialog);
        star->setObjectName(QStringLiteral("storeReviewStar%1").arg(i));
        star->setAutoRaise(true);
        starRow->addWidget(star);
        stars->addButton(star, i);
    }
    showStars(*stars, 0);
    layout->addLayout(starRow);

    auto* buttons = new QHBoxLayout;
    auto* notNow = new QPushButton(orDefault(texts.notNow, QStringLiteral("Not Now")), dialog);
    notNow->setObjectName(QStringLiteral("storeReviewNotNowButton"));
    auto* submit = new QPushButton(orDefault(texts.submit, QStringLiteral("Submit")), dialog);
    submit->setObjectName(QStringLiteral("storeReviewSubmitButton"));
    submit->setEnabled(false);
    buttons->addWidget(notNow);
    buttons->addWidget(submit);
    layout->addLayout(buttons);

    QObject::connect(stars, &QButtonGroup::idClicked, dialog, [stars, submit](int rating) {
        showStars(*stars, rating);
        submit->setEnabled(true);
    });
    QObject::connect(notNow, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(submit, &QPushButton::clicked, dialog, [dialog, storePage] {
        if (storePage) {
            platform::ui::Environment::of(dialog)->openURL(*storePage);
        }
        dialog->accept();
    });
    return dialog;
}

} // namespace

std::optional<QUrl> storePageAddress(const QString& setting)
{
    const QUrl url(setting, QUrl::StrictMode);
    if (setting.isEmpty() || !isWebAddress(url)) {
        return std::nullopt;
    }
    return url;
}

void requestStoreReview(QWidget* window, const StoreReviewTexts& texts)
{
    requestStoreReview(window, texts, QString::fromUtf8(BuildSettings::storePageUrl));
}

void requestStoreReview(QWidget* window, const StoreReviewTexts& texts, const QString& storePage)
{
    if (window == nullptr || !window->isVisible()) {
        return;
    }
    // Like the system's request: a second one while the first is still up shows nothing more.
    if (window->findChild<QDialog*>(QStringLiteral("storeReviewDialog"), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    makeReviewDialog(window, texts, storePageAddress(storePage))->show();
}

} // namespace platform::services
