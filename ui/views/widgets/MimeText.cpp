/*
 * Finds plain text in clipboard or drag data. Both entry points judge formats through charsetOf(),
 * but only plain() fetches and decodes data.
 */
#include "ui/views/widgets/MimeText.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

// The character set a "text/plain" form names, "UTF-8" when it names none; empty for any other
// type.
QByteArray charsetOf(const QString &format)
{
    const QList<QStringView> parts = QStringView(format).split(u';');
    if (parts.first().trimmed().compare(u"text/plain", Qt::CaseInsensitive) != 0)
        return {};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf(u'=');
        // Parameters other than charset are skipped, wherever they stand: "Text/Plain;
        // format=flowed; charset="ISO-8859-1"" gives ISO-8859-1.
        if (equals < 0
            || parameter.first(equals).trimmed().compare(u"charset", Qt::CaseInsensitive) != 0)
            continue;
        QStringView value = parameter.sliced(equals + 1).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.sliced(1, value.size() - 2);
        return value.toLatin1();
    }
    return QByteArrayLiteral("UTF-8");
}

} // namespace

namespace MimeText {

QString plain(const QMimeData &data)
{
    QString text = data.text();
    if (!text.isEmpty())
        return text;
    const QStringList formats = data.formats();
    for (const QString &format : formats) {
        const QByteArray charset = charsetOf(format);
        if (charset.isEmpty())
            continue;
        QStringDecoder decoder(charset.constData());
        if (!decoder.isValid())
            continue;
        text = decoder.decode(data.data(format));
        // An empty or wrongly encoded form is passed over, since a later one may still decode.
        if (!text.isEmpty() && !decoder.hasError())
            return text;
    }
    return {};
}

bool offersPlain(const QMimeData &data)
{
    const QStringList formats = data.formats();
    // Contents are not looked at, so this can be true for data whose text turns out empty.
    return std::any_of(formats.cbegin(), formats.cend(), [](const QString &format) {
        const QByteArray charset = charsetOf(format);
        return !charset.isEmpty() && QStringDecoder(charset.constData()).isValid();
    });
}

} // namespace MimeText
