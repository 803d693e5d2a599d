#include "ui/models/email/XdgEmail.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <qcoro/qcoroprocess.h>

#include <memory>

namespace {

// Only letters, digits and "-._~" stay as they are, so no backslash reaches the script's echo
// and no "&", "," or quote splits a field; line breaks become CRLF, as mailto: links write
// them.
QString encodedText(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QString::fromLatin1(QUrl::toPercentEncoding(lines));
}

} // namespace

QString XdgEmail::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList XdgEmail::arguments(const EmailMessage &message, const QStringList &files)
{
    QStringList arguments {QStringLiteral("--utf8")};
    for (const QString &file : files)
        arguments << QStringLiteral("--attach") << file;
    QStringList encoded;
    // Only "@" stays as it is: "?", "&", ",", "%" and spaces would start or split fields.
    for (const QString &address : message.recipients)
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(address, "@")));
    QString link = QStringLiteral("mailto:") + encoded.join(u',');
    QStringList fields;
    if (!message.subject.isEmpty())
        fields.append(QStringLiteral("subject=") + encodedText(message.subject));
    if (!message.body.isEmpty())
        fields.append(QStringLiteral("body=") + encodedText(message.body));
    if (!fields.isEmpty())
        link += u'?' + fields.join(u'&');
    arguments.append(link);
    return arguments;
}

QCoro::Task<bool> XdgEmail::compose(
    QString program, QStringList arguments, std::chrono::milliseconds grace)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The exec's outcome comes back within milliseconds; waiting for it here (no event loop)
    // also catches a program that can't run, which QCoro's started-wait only sees after its
    // time-out.
    process->start();
    if (!process->waitForStarted(5000))
        co_return false;
    const bool finished = co_await qCoro(process.get()).waitForFinished(grace);
    if (!finished && process->state() == QProcess::Running) {
        // A client started in the foreground keeps the script running; destroying the
        // QProcess would kill it, so it is let go and deletes itself when the script ends.
        QProcess *running = process.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        co_return true;
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}
