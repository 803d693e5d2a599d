#pragma once

#include "ui/models/navigation/SidebarSection.h"

#include <QPointer>
#include <QWidget>

class Navigator;
class QListWidget;
class QPushButton;
class QVBoxLayout;

// The main window's sidebar: one row per section, bound both ways to the navigator's
// section, and below it the bottom strip with the sync status line and the Search button.
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    // `navigator` is not owned.
    explicit Sidebar(Navigator *navigator, QWidget *parent = nullptr);

    // Looks up the sections' icons in the icon theme and loads the application font, which
    // Qt then keeps: the sidebar made later finds them ready. main() calls it while the
    // library's check still reads the file and the window can't be made yet.
    static void prepare();

    [[nodiscard]] QListWidget *list() const { return m_list; }
    [[nodiscard]] QPushButton *searchButton() const { return m_search; }
    [[nodiscard]] QWidget *syncStatus() const { return m_syncStatus; }

    // Short text at the trailing edge of a section's row (the running clock); empty shows none.
    void setTrailingText(SidebarSection section, const QString &text);
    [[nodiscard]] QString trailingText(SidebarSection section) const;

    // The one-line sync status; shown while the navigator offers sync. The sidebar owns it.
    void setSyncStatus(QWidget *status);

signals:
    void searchRequested();

private:
    void showSection();
    void selectionChanged();
    void showSyncStatus();

    const QPointer<Navigator> m_navigator;
    QListWidget *const m_list;
    QPushButton *const m_search;
    QVBoxLayout *const m_strip;
    QPointer<QWidget> m_syncStatus;
};
