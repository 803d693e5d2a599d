#include "app/selfcheck/SelfCheckShared.h"

#include "app/selfcheck/SelfCheck.h"
#include "channel/AssistantChannel.h"
#include "core/model/Client.h"
#include "core/store/StoreError.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUuid>

namespace SelfCheck {

namespace {

bool isEditableText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(line->parentWidget());
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

} // namespace

bool shortcutCheck(const QString &name, const QAction *action, const QKeySequence &expected)
{
    const QKeySequence shortcut = action ? action->shortcut() : QKeySequence();
    const bool passed = !expected.isEmpty() && shortcut == expected;
    const QString has = shortcut.toString(QKeySequence::PortableText);
    check(name, passed, has.isEmpty() ? QStringLiteral("none") : has);
    return passed;
}

QWidget *cursorInNameCheck(QWidget *window, const QString &name)
{
    QWidget *const focus = QApplication::focusWidget();
    const bool passed
        = focus && window && focus->window() == window->window() && isEditableText(focus);
    const QString detail = focus
        ? QStringLiteral("%1 \"%2\"")
              .arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName())
        : QStringLiteral("no focus");
    check(name, passed, detail);
    return passed ? focus : nullptr;
}

std::optional<MenuItem> lookUpMenuItem(
    QMainWindow *window, const QString &item, const QString &menu)
{
    QMenu *found = menuBarMenu(window, menu);
    if (found) {
        const QList<QAction *> actions = found->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (!actions[i]->isSeparator() && actionTitle(actions[i]) == item)
                return MenuItem {found, actions[i], i};
        }
    }
    // One record whatever is missing: the menu or the item in it.
    check(QStringLiteral("%1 › %2 exists").arg(menu, item), false, QString());
    return std::nullopt;
}

QString listText(const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (QString text : texts) {
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + text + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

Client *clientNamed(Context *context, const QString &name)
{
    if (!context)
        return nullptr;
    try {
        for (Client *client : context->fetchAs<Client>({})) {
            if (client->name() == name)
                return client;
        }
    } catch (const StoreError &) {
    }
    return nullptr;
}

QString temporaryScratchPath(const QString &prefix)
{
    const AssistantChannel::Location folder
        = AssistantChannel::userTemporaryDirectory(AssistantChannel::processEnvironment());
    const QString parent
        = folder.found() ? QFile::decodeName(QByteArray::fromStdString(folder.path)) : QDir::tempPath();
    return QDir(parent).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace SelfCheck
