#include "app/selfcheck/SelfCheckShared.h"

#include "app/selfcheck/SelfCheck.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace SelfCheck {

namespace {

bool isEditableText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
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

QWidget *cursorInNameCheck(QWidget *window)
{
    QWidget *const focus = QApplication::focusWidget();
    const bool passed
        = focus && window && focus->window() == window->window() && isEditableText(focus);
    const QString detail = focus
        ? QStringLiteral("%1 \"%2\"")
              .arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName())
        : QStringLiteral("no focus");
    check(QStringLiteral("the cursor is in its name"), passed, detail);
    return passed ? focus : nullptr;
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

} // namespace SelfCheck
