#include "guide/EPGRefreshSheetView.h"

#include "app/AppTheme.h"
#include "guide/EPGViewModel.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Environment.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/Theme.h"
#include "playlists/PlaylistSheetLook.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace platform::ui;

namespace {

const QString table = QStringLiteral("EPG");

QLabel* makeLabel(const char* name, const QFont& font, const QColor& color)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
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

EPGRefreshSheetView::EPGRefreshSheetView(EPGViewModel* viewModel, QWidget* parent)
    : QWidget(parent), viewModel(viewModel), texts_(new LocalizedTexts(this))
{
    setObjectName(QStringLiteral("epgRefreshSheet"));
    pages_ = new QStackedWidget;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    pages_->addWidget(new QWidget); // idle: nothing

    auto* working = new QWidget;
    QVBoxLayout* workingLayout = stack(working);
    workingTitle_ = makeLabel("epgRefreshWorkingTitle", Theme::font(TextStyle::headline), Theme::primaryText());
    bar_ = new ProgressBar;
    bar_->setObjectName(QStringLiteral("epgRefreshProgressBar"));
    bar_->setTint(AppTheme::accent());
    progress_ = makeLabel("epgRefreshProgress", Theme::monospacedDigitFont(TextStyle::subheadline), Theme::secondaryText());
    channels_ = makeLabel("epgRefreshChannels", Theme::font(TextStyle::title3, QFont::DemiBold), Theme::primaryText());
    for (QWidget* item : {static_cast<QWidget*>(workingTitle_), static_cast<QWidget*>(bar_),
                          static_cast<QWidget*>(progress_), static_cast<QWidget*>(channels_)}) {
        workingLayout->addWidget(item);
    }
    workingLayout->addStretch(1);
    pages_->addWidget(working);

    auto* done = new QWidget;
    QVBoxLayout* doneLayout = stack(done);
    auto* checkmark = new SymbolImage(QStringLiteral("checkmark.circle.fill"), 44);
    checkmark->setColor(AppTheme::accent());
    doneTitle_ = makeLabel("epgRefreshDoneTitle", Theme::font(TextStyle::headline), Theme::primaryText());
    summary_ = makeLabel("epgRefreshSummary", Theme::font(TextStyle::subheadline), Theme::secondaryText());
    close_ = PlaylistSheetLook::makeConfirmButton(QStringLiteral("epgRefreshClose"));
    doneLayout->addWidget(checkmark, 0, Qt::AlignHCenter);
    doneLayout->addWidget(doneTitle_);
    doneLayout->addWidget(summary_);
    doneLayout->addWidget(close_);
    doneLayout->addStretch(1);
    pages_->addWidget(done);

    connect(close_, &QPushButton::clicked, this, &EPGRefreshSheetView::close);
    connect(viewModel, &EPGViewModel::epgRefreshSheetStateChanged, this, &EPGRefreshSheetView::sync);
    connect(texts_, &LocalizedTexts::changed, this, &EPGRefreshSheetView::sync);
    sync();
}

QString EPGRefreshSheetView::summaryText(const EPGRefreshSummary& summary, const QLocale& locale)
{
    if (summary.failedSources >= 1) {
        return platform::localizedFormat(QStringLiteral("epg.refresh.summary_with_failures"), table, locale,
                                         {summary.channelsInGuidesTotal, summary.failedSources});
    }
    return platform::localizedFormat(QStringLiteral("epg.refresh.summary_ok"), table, locale,
                                     {summary.channelsInGuidesTotal});
}

int EPGRefreshSheetView::sheetHeight(const EPGRefreshSheetState& state)
{
    if (std::holds_alternative<EPGRefreshSheetState::Working>(state.value)) {
        return 220;
    }
    if (std::holds_alternative<EPGRefreshSheetState::Done>(state.value)) {
        return 280;
    }
    return 200;
}

void EPGRefreshSheetView::close()
{
    viewModel->dismissRefreshSheet();
    Environment::dismiss(this);
}

void EPGRefreshSheetView::sync()
{
    const EPGRefreshSheetState& state = viewModel->epgRefreshSheetState();
    if (const auto* working = std::get_if<EPGRefreshSheetState::Working>(&state.value)) {
        pages_->setCurrentIndex(1);
        workingTitle_->setText(texts_->text(QStringLiteral("epg.refresh.dialog_title"), table));
        bar_->setValue(double(working->processed), double(working->total));
        progress_->setText(texts_->format(QStringLiteral("epg.refresh.progress"), table, {working->processed, working->total}));
        channels_->setText(
            texts_->format(QStringLiteral("epg.refresh.channels_in_guides"), table, {working->channelsInGuidesSoFar}));
    } else if (const auto* done = std::get_if<EPGRefreshSheetState::Done>(&state.value)) {
        pages_->setCurrentIndex(2);
        doneTitle_->setText(texts_->text(QStringLiteral("epg.refresh.done_title"), table));
        summary_->setText(summaryText(done->summary, texts_->locale()));
        close_->setText(texts_->text(QStringLiteral("common.close")));
    } else {
        pages_->setCurrentIndex(0);
    }
}
