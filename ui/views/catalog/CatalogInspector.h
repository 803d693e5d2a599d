#pragma once

#include "ui/views/widgets/RecordInspector.h"

#include <QPointer>

class CatalogItemEditor;
class CatalogModel;
class Navigator;
class QPushButton;
class SettingsOpener;

// The catalog screen's inspector column: the item editor for the one selected item, "No Item
// Selected" when nothing (or an item that no longer exists) is selected, and for several items
// their count with two bulk actions, duplicate and delete.
class CatalogInspector : public RecordInspector
{
    Q_OBJECT

public:
    // None is owned; `model` must outlive the inspector. `navigator` and `opener` go to the
    // editor's settings links and may be null.
    CatalogInspector(CatalogModel *model, Navigator *navigator, SettingsOpener *opener,
        QWidget *parent = nullptr);

    // Null unless one existing item is selected.
    [[nodiscard]] CatalogItemEditor *editor() const;
    [[nodiscard]] QPushButton *duplicateButton() const { return m_duplicate; }

protected:
    [[nodiscard]] QWidget *makeEditor(Record *record) override;
    void showCount(qsizetype count) override;

private:
    CatalogModel *const m_model;
    const QPointer<Navigator> m_navigator;
    const QPointer<SettingsOpener> m_opener;
    QPushButton *const m_duplicate;
};
