/*
 * Helpers for the check families: some record a check and also answer its result so the caller can
 * go on or stop, others look up menu items, clients, texts and temporary paths. A lookup that
 * finds nothing answers null, nullopt or false. The functions keep no state between calls;
 * BusinessNamedForRun does, pairing a change in its constructor with the undoing in its
 * destructor.
 */
#include "app/selfcheck/SelfCheckShared.h"

#include "app/selfcheck/SelfCheck.h"
#include "app/selfcheck/Typing.h"
#include "channel/AssistantChannel.h"
#include "core/model/Business.h"
#include "core/model/Client.h"
#include "core/store/StoreError.h"
#include "ui/models/clients/ClientsModel.h"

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

#include <algorithm>

namespace SelfCheck {

bool shortcutCheck(const QString &name, const QAction *action, const QKeySequence &expected)
{
    const QKeySequence shortcut = action ? action->shortcut() : QKeySequence();
    // Two empty sequences are equal, so without the first test a missing action would pass against
    // an empty `expected`.
    const bool passed = !expected.isEmpty() && shortcut == expected;
    const QString has = shortcut.toString(QKeySequence::PortableText);
    check(name, passed, has.isEmpty() ? QStringLiteral("none") : has);
    return passed;
}

QString focusDescription()
{
    const QWidget *focus = QApplication::focusWidget();
    // Both values go into one arg() call, so a "%1" inside an accessible name isn't taken for a
    // placeholder.
    return focus
        ? QStringLiteral("%1 \"%2\"")
              .arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName())
        : QStringLiteral("no focus");
}

QWidget *cursorInNameCheck(QWidget *window, const QString &name)
{
    // The detail describes the application's focus, not just this window's, so a failure shows
    // where the cursor went instead.
    QWidget *const focus = Typing::focusedText(window);
    check(name, focus != nullptr, focusDescription());
    return focus;
}

void endEditing(QWidget *window)
{
    // `window` has to be the top-level window, as that is what focus->window() answers. Losing the
    // focus makes a QLineEdit emit editingFinished; a focus in another window is left alone.
    if (QWidget *focus = QApplication::focusWidget(); focus && window && focus->window() == window)
        focus->clearFocus();
}

std::optional<MenuItem> lookUpMenuItem(
    QMainWindow *window, const QString &item, const QString &menu)
{
    QMenu *found = menuBarMenu(window, menu);
    if (found) {
        const QList<QAction *> actions = found->actions();
        for (int i = 0; i < actions.size(); ++i) {
            // The index counts separators, though they can't match: after one item and one
            // separator, the next item has index 2.
            if (!actions[i]->isSeparator() && actionTitle(actions[i]) == item)
                return MenuItem {found, actions[i], i};
        }
    }
    // One record whatever is missing: the menu or the item in it.
    check(QStringLiteral("%1 › %2 exists").arg(menu, item), false, QString());
    return std::nullopt;
}

QString userTemporaryFolder()
{
    const AssistantChannel::Location folder
        = AssistantChannel::userTemporaryDirectory(AssistantChannel::processEnvironment());
    // The path is held as bytes, so it is decoded as a file name, not assumed to be in a fixed
    // encoding.
    return folder.found() ? QFile::decodeName(QByteArray::fromStdString(folder.path))
                          : QDir::tempPath();
}

QString privateScratchPath(const QString &prefix, const QString &suffix)
{
    // The new UUID keeps names from colliding between calls. A prefix that is an absolute path
    // would make filePath() ignore the folder.
    return QDir(userTemporaryFolder())
        .filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix);
}

Client *firstNamed(const ClientsModel *clients, const QString &name)
{
    if (!clients)
        return nullptr;
    for (Client *client : clients->allClients()) {
        if (client->name() == name)
            return client;
    }
    return nullptr;
}

// False for an empty list; an empty prefix matches every text. Case counts.
bool anyStartsWith(const QStringList &texts, const QString &prefix)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&prefix](const QString &text) {
        return text.startsWith(prefix);
    });
}

bool anyEndsWith(const QStringList &texts, const QString &suffix)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&suffix](const QString &text) {
        return text.endsWith(suffix);
    });
}

bool anyContains(const QStringList &texts, const QString &part)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&part](const QString &text) {
        return text.contains(part);
    });
}

QString statusName(DocumentStatus status)
{
    // There is no default, so the compiler can warn about a status without a case. The return
    // below serves declined.
    switch (status) {
    case DocumentStatus::draft:
        return QStringLiteral("draft");
    case DocumentStatus::sent:
        return QStringLiteral("sent");
    case DocumentStatus::paid:
        return QStringLiteral("paid");
    case DocumentStatus::accepted:
        return QStringLiteral("accepted");
    case DocumentStatus::declined:
        break;
    }
    return QStringLiteral("declined");
}

QString listText(const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (QString text : texts) {
        // Backslashes go first; otherwise the one added before a quote would itself be doubled.
        // The loop works on copies, so the caller's texts stay as they are.
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        quoted.append(u'"' + text + u'"');
    }
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// Asks the context, where firstNamed asks the model. A StoreError ends in null, which the caller
// can't tell from no such client.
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

namespace {

// Also called from a destructor, where an escaping exception would end the program. The callers
// make sure there is a context.
void saveRunBusiness(Business *business)
{
    try {
        business->managedObjectContext()->save();
    } catch (const std::exception &) {
        // The autosaver tries again; the run goes on either way.
    }
}

} // namespace

BusinessNamedForRun::BusinessNamedForRun(Business *business)
{
    if (!business || !business->managedObjectContext() || !business->name().isEmpty())
        return;
    // Set only when the name was empty, so a business that has its own name is left alone by the
    // destructor too.
    m_named = business;
    m_named->setName(QStringLiteral("Northwind Studio"));
    saveRunBusiness(m_named);
}

BusinessNamedForRun::~BusinessNamedForRun()
{
    // The business may have been deleted or have left its context meanwhile. The object itself
    // must still exist, as the pointer isn't guarded.
    if (!m_named || m_named->isDeleted() || !m_named->managedObjectContext())
        return;
    m_named->setName(QString());
    saveRunBusiness(m_named);
}

} // namespace SelfCheck
