#pragma once

#include "core/model/DocumentKind.h"
#include "core/store/Record.h"

#include <QList>
#include <QString>
#include <QUuid>

class Context;

// A named filter of one document list (`listKindRaw`); `projectID` is the uuid of
// the project it filters by.
class SavedView : public Record
{
public:
    static constexpr auto entityName = "SavedView";
    static constexpr auto className = "QMSavedView";

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] qint16 listKindRaw() const;
    [[nodiscard]] QString status() const;
    [[nodiscard]] QString period() const;
    [[nodiscard]] QString tag() const;
    [[nodiscard]] QUuid projectID() const;
    [[nodiscard]] qint32 sortIndex() const;

    void setUuid(const QUuid &uuid);
    void setName(const QString &name);
    void setListKindRaw(qint16 listKindRaw);
    void setStatus(const QString &status);
    void setPeriod(const QString &period);
    void setTag(const QString &tag);
    void setProjectID(const QUuid &projectID);
    void setSortIndex(qint32 sortIndex);

    // The views of one document list by sort index; empty when the fetch fails.
    [[nodiscard]] static QList<SavedView *> all(DocumentKind kind, Context *context);
};
