/*
 * Stores the mark as one compact JSON object under a single meta key and reads it back, so a new
 * mark replaces the previous one whole. Writing goes through the context, reading straight from
 * the store.
 */
#include "core/clientimport/ClientImportMark.h"

#include "core/store/Context.h"
#include "core/store/Store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

void ClientImportMark::note(Context &context, const ClientImportMark &mark)
{
    const QJsonObject value {{QStringLiteral("file"), mark.fileName},
        {QStringLiteral("rows"), double(mark.rows)}, {QStringLiteral("done"), double(mark.done)},
        {QStringLiteral("kept"), double(mark.kept)},
        {QStringLiteral("takingBack"), mark.takingBack}};
    context.setMetaValue(key.toString(),
        QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact)));
}

void ClientImportMark::clear(Context &context)
{
    context.setMetaValue(key.toString(), std::nullopt);
}

std::optional<ClientImportMark> ClientImportMark::saved(const Store &store)
{
    const std::optional<QString> text = store.metaValue(key.toString());
    if (!text)
        return std::nullopt;
    const QJsonObject value = QJsonDocument::fromJson(text->toUtf8()).object();
    ClientImportMark mark;
    // -1 stands for a key that is absent or holds no whole number, so a lost count isn't taken for
    // zero.
    const auto count = [&value](const char *name) {
        return value.value(QLatin1StringView(name)).toInteger(-1);
    };
    mark.fileName = value.value(QLatin1StringView("file")).toString();
    mark.rows = count("rows");
    mark.done = count("done");
    mark.kept = count("kept");
    mark.takingBack = value.value(QLatin1StringView("takingBack")).toBool();
    // Text that isn't a JSON object parses to an empty one, which ends here with no file name and
    // three counts of -1.
    mark.unreadable = mark.fileName.isEmpty() || mark.rows < 0 || mark.done < 0 || mark.kept < 0;
    // Values that did parse are dropped, so unreadable marks compare equal.
    if (mark.unreadable)
        return ClientImportMark {.unreadable = true};
    return mark;
}
