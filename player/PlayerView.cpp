#include "player/PlayerView.h"

#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/Theme.h"
#include "player/PlayerViewModel.h"

#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

using namespace platform::ui;

PlayerView::PlayerView(PlayerViewModel* viewModel, std::shared_ptr<AdsService> adsService,
                       std::shared_ptr<PreferencesRepository> preferences, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      adsService(std::move(adsService)),
      preferences(std::move(preferences)),
      texts_(new LocalizedTexts(this))
{
    setObjectName(QStringLiteral("playerView"));
    viewModel->setParent(this);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    close_ = new Button(QString(), ButtonStyle::bordered);
    close_->setObjectName(QStringLiteral("playerClose"));
    close_->setTint(QColor(255, 255, 255));
    layout->addWidget(close_, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("playerChannelTitle"));
    title_->setFont(Theme::font(TextStyle::title2, QFont::DemiBold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    setForeground(title_, QColor(255, 255, 255));
    layout->addWidget(title_);
    layout->addStretch(2);

    connect(close_, &QPushButton::clicked, this, [this] { Environment::dismiss(this); });
    connect(texts_, &LocalizedTexts::changed, this, &PlayerView::sync);
    sync();
}

void PlayerView::sync()
{
    const std::optional<Channel>& channel = viewModel_->currentChannel();
    title_->setText(channel ? channel->name : QString());
    close_->setText(texts_->text(QStringLiteral("common.close")));
}

void PlayerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}
