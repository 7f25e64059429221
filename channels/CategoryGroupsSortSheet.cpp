#include "channels/CategoryGroupsSortSheet.h"

#include "app/AppTheme.h"
#include "platform/ui/Button.h"
#include "platform/ui/DeferredSync.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Form.h"
#include "platform/ui/LocalizedTexts.h"
#include "platform/ui/NavigationStack.h"

#include <QVBoxLayout>

using namespace platform::ui;

CategoryGroupsSortSheet::CategoryGroupsSortSheet(ChannelSortOrderPickerSection::Binding sortOrder, QWidget* parent)
    : QWidget(parent), texts_(new LocalizedTexts(this))
{
    setObjectName(QStringLiteral("categoryGroupsSortSheet"));
    form_ = new Form;
    stack_ = new NavigationStack(form_, this);
    stack_->setTint(AppTheme::accent());
    close_ = new Button(QString(), ButtonStyle::plain);
    close_->setObjectName(QStringLiteral("groupSortClose"));
    close_->setTint(AppTheme::accent());
    connect(close_, &QPushButton::clicked, this, [this] { Environment::dismiss(this); });
    stack_->setTrailingItems(form_, {close_});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    sortSection_ = new ChannelSortOrderPickerSection(form_, std::move(sortOrder), texts_);
    auto* deferred = new DeferredSync(this, [this] { sync(); });
    connect(texts_, &LocalizedTexts::changed, deferred, &DeferredSync::invalidate);
    deferred->flush();
}

void CategoryGroupsSortSheet::sync()
{
    stack_->setTitle(form_, texts_->text(QStringLiteral("channels.filter.title"), QStringLiteral("Channels")));
    close_->setText(texts_->text(QStringLiteral("common.close")));
    sortSection_->sync();
}
