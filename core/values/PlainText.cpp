#include "core/values/PlainText.h"

#include "core/values/Graphemes.h"

#include <QStringView>
#include <QTextBoundaryFinder>

namespace PlainText {

QString peerName(const QString &text)
{
    QString name = oneLine(text);
    // A break with nothing to see, which a word joiner can't hold.
    name.remove(QChar(u'\u200b'));
    name = name.simplified();
    if (Graphemes::split(name).size() > peerNameLength)
        name = Graphemes::left(name, peerNameLength - 1).trimmed() + QChar(u'\u2026');
    name.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    QString joined;
    qsizetype from = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, name);
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < name.size();
         at = breaks.toNextBoundary()) {
        joined += QStringView(name).mid(from, at - from);
        joined += QChar(u'\u2060');
        from = at;
    }
    joined += QStringView(name).mid(from);
    return joined;
}

} // namespace PlainText
