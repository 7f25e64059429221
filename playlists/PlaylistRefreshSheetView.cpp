#include "playlists/PlaylistRefreshSheetView.h"

#include "app/AppTheme.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/Theme.h"
#include "playlists/PlaylistViewModel.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace platform::ui;

namespace {

const QString table = QStringLiteral("PlaylistChannels");

QLabel* makeLabel(const char* objectName, QFont font, const QColor& color)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setForeground(label, color);
    return label;
}

QVBoxLayout* stack(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    return layout;
}

} // namespace

PlaylistRefreshSheetView::PlaylistRefreshSheetView(PlaylistViewModel* viewModel, QWidget* parent)
    : QWidget(parent), viewModel(viewModel), texts_(new LocalizedTexts(this))
{
    setObjectName(QStringLiteral("playlistRefreshSheet"));
    pages_ = new QStackedWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    pages_->addWidget(new QWidget); // idle: nothing

    auto* working = new QWidget;
    QVBoxLayout* workingLayout = stack(working);
    workingTitle_ = makeLabel("refreshWorkingTitle", Theme::font(TextStyle::headline), Theme::primaryText());
    bar_ = new ProgressBar;
    bar_->setObjectName(QStringLiteral("refreshProgressBar"));
    bar_->setTint(AppTheme::accent());
    progress_ = makeLabel("refreshProgress", Theme::monospacedDigitFont(TextStyle::subheadline), Theme::secondaryText());
    newChannels_ = makeLabel("refreshNewChannels", Theme::font(TextStyle::title3, QFont::DemiBold), Theme::primaryText());
    for (QWidget* item : {static_cast<QWidget*>(workingTitle_), static_cast<QWidget*>(bar_),
                          static_cast<QWidget*>(progress_), static_cast<QWidget*>(newChannels_)}) {
        workingLayout->addWidget(item);
    }
    workingLayout->addStretch(1);
    pages_->addWidget(working);

    auto* done = new QWidget;
    QVBoxLayout* doneLayout = stack(done);
    checkmark_ = new SymbolImage(QStringLiteral("checkmark.circle.fill"), 44);
    checkmark_->setColor(AppTheme::accent());
    doneTitle_ = makeLabel("refreshDoneTitle", Theme::font(TextStyle::headline), Theme::primaryText());
    summary_ = makeLabel("refreshSummary", Theme::font(TextStyle::subheadline), Theme::secondaryText());
    close_ = new Button(QString(), ButtonStyle::borderedProminent);
    close_->setObjectName(QStringLiteral("refreshClose"));
    close_->setTint(AppTheme::accent());
    close_->setMinimumHeight(44);
    close_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    doneLayout->addWidget(checkmark_, 0, Qt::AlignHCenter);
    doneLayout->addWidget(doneTitle_);
    doneLayout->addWidget(summary_);
    doneLayout->addWidget(close_);
    doneLayout->addStretch(1);
    pages_->addWidget(done);

    connect(close_, &QPushButton::clicked, this, [this] {
        this->viewModel->setPlaylistRefreshSheetState(PlaylistRefreshSheetState::idle());
        Environment::dismiss(this);
    });
    connect(viewModel, &PlaylistViewModel::playlistRefreshSheetStateChanged, this, &PlaylistRefreshSheetView::sync);
    connect(texts_, &LocalizedTexts::changed, this, &PlaylistRefreshSheetView::sync);
    sync();
}

QString PlaylistRefreshSheetView::summaryText(const PlaylistRefreshSummary& summary, const QLocale& locale)
{
    if (summary.failedPlaylists >= 1) {
        return platform::localizedFormat(QStringLiteral("playlist.refresh.summary_with_failures"), table, locale,
                                         {summary.newChannelsTotal, summary.skippedPlaylists, summary.failedPlaylists});
    }
    if (summary.newChannelsTotal != 0) {
        return platform::localizedFormat(QStringLiteral("playlist.refresh.summary_ok"), table, locale,
                                         {summary.newChannelsTotal, summary.skippedPlaylists});
    }
    return platform::localizedFormat(QStringLiteral("playlist.refresh.summary_none"), table, locale,
                                     {summary.skippedPlaylists});
}

int PlaylistRefreshSheetView::sheetHeight(const PlaylistRefreshSheetState& state)
{
    if (std::holds_alternative<PlaylistRefreshSheetState::Working>(state.value)) {
        return 220;
    }
    if (std::holds_alternative<PlaylistRefreshSheetState::Done>(state.value)) {
        return 300;
    }
    return 200;
}

void PlaylistRefreshSheetView::sync()
{
    const PlaylistRefreshSheetState& state = viewModel->playlistRefreshSheetState();
    if (const auto* working = std::get_if<PlaylistRefreshSheetState::Working>(&state.value)) {
        pages_->setCurrentIndex(1);
        workingTitle_->setText(texts_->text(QStringLiteral("playlist.refresh.dialog_title"), table));
        bar_->setValue(double(working->processed), double(working->total));
        progress_->setText(
            texts_->format(QStringLiteral("playlist.refresh.progress"), table, {working->processed, working->total}));
        newChannels_->setText(
            texts_->format(QStringLiteral("playlist.refresh.new_channels"), table, {working->newChannelsTotal}));
    } else if (const auto* done = std::get_if<PlaylistRefreshSheetState::Done>(&state.value)) {
        pages_->setCurrentIndex(2);
        doneTitle_->setText(texts_->text(QStringLiteral("playlist.refresh.done_title"), table));
        summary_->setText(summaryText(done->summary, texts_->locale()));
        close_->setText(texts_->text(QStringLiteral("common.close")));
    } else {
        pages_->setCurrentIndex(0);
    }
}

void PlaylistRefreshSheetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sync();
}
