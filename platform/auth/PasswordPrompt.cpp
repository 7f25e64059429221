#include "platform/auth/PasswordPrompt.h"

#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace platform::auth {
namespace {

struct Prompt {
    QDialog* dialog;
    QLineEdit* field;
};

Prompt makePrompt(const PasswordPromptTexts& texts)
{
    // No parent: only this file deletes the dialog, so its `finished` always comes.
    auto* dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("passwordPromptDialog"));
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setWindowTitle(QObject::tr("Authentication"));

    auto* layout = new QVBoxLayout(dialog);
    auto* reason = new QLabel(texts.reason, dialog);
    reason->setObjectName(QStringLiteral("passwordPromptReason"));
    reason->setWordWrap(true);
    layout->addWidget(reason);
    if (!texts.userName.isEmpty()) {
        layout->addWidget(new QLabel(QObject::tr("Password for %1").arg(texts.userName), dialog));
    }
    auto* field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("passwordPromptField"));
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    layout->addWidget(field);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* accept = buttons->button(QDialogButtonBox::Ok);
    accept->setObjectName(QStringLiteral("passwordPromptAcceptButton"));
    if (!texts.acceptTitle.isEmpty()) {
        accept->setText(texts.acceptTitle);
    }
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("passwordPromptCancelButton"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    field->setFocus();
    return {dialog, field};
}

} // namespace

QCoro::Task<std::optional<QByteArray>> askForPassword(PasswordPromptTexts texts)
{
    const Prompt prompt = makePrompt(texts);
    const std::unique_ptr<QDialog> owner(prompt.dialog);
    prompt.dialog->show();
    const int result = co_await qCoro(prompt.dialog, &QDialog::finished);
    std::optional<QByteArray> typed;
    if (result == QDialog::Accepted) {
        typed = prompt.field->text().toUtf8();
    }
    prompt.field->clear();
    co_return typed;
}

} // namespace platform::auth
