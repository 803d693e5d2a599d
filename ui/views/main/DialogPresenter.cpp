#include "ui/views/main/DialogPresenter.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>

#include <utility>

DialogPresenter::DialogPresenter(QWidget *window)
    : QObject(window)
    , m_window(window)
{ }

DialogPresenter::~DialogPresenter()
{
    // The window is going (it owns the presenter): nothing in it is told of the cover.
    blockSignals(true);
    closeCurrent();
}

void DialogPresenter::addAlert(AlertTrigger trigger)
{
    m_triggers.emplace_back(std::move(trigger));
    refresh();
}

void DialogPresenter::addSheet(SheetTrigger trigger)
{
    m_triggers.emplace_back(std::move(trigger));
    refresh();
}

void DialogPresenter::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    m_suspended = suspended;
    refresh();
}

void DialogPresenter::refresh()
{
    // A trigger's model may emit while it is being read; one pass is enough.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });

    if (m_suspended) {
        closeCurrent();
        return;
    }
    for (const Trigger &trigger : m_triggers) {
        if (const auto *alertTrigger = std::get_if<AlertTrigger>(&trigger)) {
            const std::optional<PendingAlert> alert = (*alertTrigger)();
            if (!alert)
                continue;
            const QString key
                = QStringLiteral("alert\n%1\n%2\n%3").arg(alert->id, alert->title, alert->message);
            if (key != m_currentKey || !m_current)
                showAlert(key, *alert);
            return;
        }
        const std::optional<PendingSheet> sheet = std::get<SheetTrigger>(trigger)();
        if (!sheet)
            continue;
        const QString key = QStringLiteral("sheet\n%1").arg(sheet->id);
        if (key != m_currentKey || !m_current)
            showSheet(key, *sheet);
        return;
    }
    closeCurrent();
}

void DialogPresenter::closeCurrent()
{
    m_currentKey.clear();
    if (!m_current)
        return;
    // Closed because the value went away (or the window locked): no answer is given.
    QDialog *dialog = m_current;
    m_current = nullptr;
    dialog->disconnect(this);
    dialog->close();
    dialog->deleteLater();
    setCovers(false);
}

void DialogPresenter::setCovers(bool covers)
{
    if (m_covers == covers)
        return;
    m_covers = covers;
    emit coversChanged();
}

void DialogPresenter::showAlert(const QString &key, const PendingAlert &alert)
{
    closeCurrent();
    auto *box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("alert"));
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // Titles and messages may carry names, programs and failure texts from outside: plain
    // text only. The box's text format reaches only labels made before it is set, and the
    // informative text makes its label later, so every label is set once all texts are in.
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    // A reader speaks the message from its label; as the description too, Orca said it twice.
    box->setAccessibleName(alert.title);

    std::vector<std::pair<QAbstractButton *, std::function<void()>>> actions;
    for (const PendingAlert::Button &button : alert.buttons) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (button.role == PendingAlert::Button::Role::destructive)
            role = QMessageBox::DestructiveRole;
        else if (button.role == PendingAlert::Button::Role::cancel)
            role = QMessageBox::RejectRole;
        QPushButton *pushButton = box->addButton(button.text, role);
        pushButton->setAccessibleName(button.text);
        if (button.role == PendingAlert::Button::Role::cancel || button.onEscape)
            box->setEscapeButton(pushButton);
        if (!box->defaultButton() && button.role == PendingAlert::Button::Role::normal)
            box->setDefaultButton(pushButton);
        actions.emplace_back(pushButton, button.action);
    }
    if (alert.buttons.isEmpty())
        box->addButton(QMessageBox::Ok);

    connect(box, &QDialog::finished, this,
        [this, box, actions = std::move(actions), dismiss = alert.dismiss](int) {
            std::function<void()> chosen;
            for (const auto &[button, action] : actions) {
                if (button == box->clickedButton())
                    chosen = action;
            }
            answered(box, chosen, dismiss);
        });
    m_current = box;
    m_currentKey = key;
    box->open();
}

void DialogPresenter::showSheet(const QString &key, const PendingSheet &sheet)
{
    closeCurrent();
    if (!sheet.make)
        return;
    QDialog *dialog = sheet.make(m_window);
    if (!dialog)
        return;
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this,
        [this, dialog, dismiss = sheet.dismiss](int) { answered(dialog, {}, dismiss); });
    m_current = dialog;
    m_currentKey = key;
    dialog->open();
    // Once the sheet shows, so that the focus it notes as its opener is the window's own.
    setCovers(sheet.coversWindow);
}

void DialogPresenter::answered(
    QDialog *dialog, const std::function<void()> &action, const std::function<void()> &dismiss)
{
    m_current = nullptr;
    m_currentKey.clear();
    dialog->deleteLater();
    setCovers(false);
    if (action)
        action();
    if (dismiss)
        dismiss();
    refresh();
}

#include "moc_DialogPresenter.cpp"
