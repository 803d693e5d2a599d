#pragma once

#include "core/store/Record.h"
#include "core/values/CustomUnitValues.h"
#include "core/values/UnitLibrary.h"

#include <QList>
#include <QString>
#include <QUuid>

class Business;
class CatalogItem;
class Context;

// A unit of measure defined by the user, referred to from catalog items and lines by its
// `unitID`. Store failures throw StoreError: an empty answer would silently misplace a new
// unit or leave items pointing at a deleted one.
class CustomUnit : public Record
{
public:
    static constexpr auto entityName = "CustomUnit";
    static constexpr auto className = "QMCustomUnit";

    // Inserts a unit (not saved) after the last one, with empty words and code.
    [[nodiscard]] static CustomUnit *create(Context *context);
    // A library of the context's custom units (by sortIndex) and the business's hidden
    // built-in units. It reads the unit records themselves, so later edits of their words
    // are seen, but not units created or deleted later; it must not outlive `context`.
    [[nodiscard]] static UnitLibrary library(Context *context, const Business &business);

    // `uuid`, or the all-zero UUID when there is none.
    [[nodiscard]] QUuid id() const { return uuid(); }
    // "custom:" followed by the upper-case id: the unit reference stored in items and lines.
    [[nodiscard]] QString unitID() const;
    // What unit resolution reads of this unit.
    [[nodiscard]] CustomUnitValues values() const;

    // The catalog items whose unit is this one; empty when the unit belongs to no context.
    [[nodiscard]] QList<CatalogItem *> catalogItems() const;
    // Clears the unit of those items and deletes this unit. Lines keep their reference and
    // their copied words.
    void deleteClearingItems();

    [[nodiscard]] QUuid uuid() const;
    [[nodiscard]] QString singular() const;
    [[nodiscard]] QString plural() const;
    [[nodiscard]] QString code() const;
    [[nodiscard]] qint32 sortIndex() const;

    void setUuid(const QUuid &uuid);
    void setSingular(const QString &singular);
    void setPlural(const QString &plural);
    void setCode(const QString &code);
    void setSortIndex(qint32 sortIndex);
};
