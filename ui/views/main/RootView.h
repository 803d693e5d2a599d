#pragma once

#include "ui/models/navigation/SidebarSection.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>

class AppLock;
class Autosaver;
class CommandMenus;
class CommandTargets;
class DialogPresenter;
class EditCommands;
class LockView;
class MenuCommands;
class Navigator;
class QActionGroup;
class QLabel;
class ScreenHeader;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class Sidebar;
class UndoManager;
class StoreErrorView;

// The main window. While the shared app lock is locked it shows only the lock screen; when
// the app's data couldn't be opened it shows why; otherwise the section sidebar beside the
// selected section's screen. It owns the app's menus, the guard that keeps unsaved changes
// from being left behind, and the presenter that shows the models' pending questions.
//
// Screens, the sync status line, the Quick Open panel and the models' alerts and sheets plug
// in through setScreen(), setSyncStatus(), setQuickOpenPanel() and presenter(); until a
// section has a screen it shows its placeholder.
class RootView : public QMainWindow
{
    Q_OBJECT

public:
    // Neither `navigator` nor `targets` is owned; both must outlive the window. `targets` is
    // null when the store's models don't exist. With `storeError` the window shows that
    // message instead of its content, and the menus lack the commands that need the store.
    // The window follows the shared app lock as it is when the window is made, so set that
    // first.
    RootView(Navigator *navigator, CommandTargets *targets,
        std::optional<QString> storeError = std::nullopt, QWidget *parent = nullptr);
    ~RootView() override;

    static constexpr QSize minimumContentSize {900, 560};
    static constexpr QSize defaultSize {1180, 760};

    // The section's screen in place of its placeholder; the window takes ownership of both.
    // While the section is shown, its `header` (when given) takes the title row's place: a
    // ScreenHeader, or a widget that shows the header of the screen's current page.
    void setScreen(SidebarSection section, QWidget *screen, QWidget *header = nullptr);
    // Makes the section's screen when the section first shows: `make` calls setScreen(). Until
    // then the section costs nothing at start-up and shows its placeholder to screen().
    void setScreenMaker(SidebarSection section, std::function<void()> make);
    [[nodiscard]] QWidget *screen(SidebarSection section) const;
    // Null for a section whose screen has no header.
    [[nodiscard]] QWidget *header(SidebarSection section) const;
    // The screen of the navigator's section.
    [[nodiscard]] QWidget *currentScreen() const;
    // The sync status line at the bottom of the sidebar; the window takes ownership.
    void setSyncStatus(QWidget *status);
    // The palette shown over the window while Quick Open is presented; the window takes
    // ownership.
    void setQuickOpenPanel(QWidget *panel);

    [[nodiscard]] DialogPresenter *presenter() const { return m_presenter; }
    // The notice over the content while changes couldn't be saved in the background (the
    // store's message), gone again with none. It blocks nothing.
    void setSaveFailure(const std::optional<QString> &message);
    // Shows the autosaver's failures that way until a later save succeeds. May be null.
    void followAutosaver(Autosaver *autosaver);
    [[nodiscard]] QWidget *saveFailureNotice() const { return m_saveFailure; }
    // A bar along the bottom of the sections (the PDF's progress); the window takes it.
    void addFooter(QWidget *footer);
    [[nodiscard]] static QString saveFailureText(const QString &message);
    // The notice of a save refused because the library is damaged: no retry would help.
    [[nodiscard]] static QString damagedSaveText();
    // The window's one undo manager; the screen on display lends it to what it edits.
    [[nodiscard]] UndoManager *undoManager() const { return m_undoManager; }
    [[nodiscard]] MenuCommands *commands() const { return m_commands; }
    [[nodiscard]] CommandMenus *menus() const { return m_menus; }
    // The Edit menu's commands over the focused text field and the undo manager. Delete
    // outside text fields goes to the screen on display when it deletes a selection
    // (SelectionDeleting).
    [[nodiscard]] EditCommands *editCommands() const { return m_editCommands; }
    [[nodiscard]] Sidebar *sidebar() const { return m_sidebar; }
    // What the window shows now: the split view, the lock screen or the store error.
    [[nodiscard]] QWidget *currentContent() const;
    [[nodiscard]] QWidget *splitView() const;
    // Null until the window was first locked.
    [[nodiscard]] LockView *lockView() const { return m_lockView; }
    // Null without a store error.
    [[nodiscard]] StoreErrorView *storeErrorView() const { return m_storeError; }
    // The plain title row of sections without a header of their own.
    [[nodiscard]] QLabel *detailTitle() const { return m_detailTitle; }
    // Whether the sidebar column shows: not hidden by the View menu or the preview, and not
    // collapsed by dragging the divider.
    [[nodiscard]] bool sidebarIsShown() const;

signals:
    // The user chose Quit.
    void quitRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showContent();
    // The sections, or in their place nothing while a sheet covers the window.
    void showCover();
    void showSection();
    // Shows `next` among the screens; the focus in the one that goes goes to it.
    void showScreen(QWidget &next);
    void showWindowTitle();
    [[nodiscard]] ScreenHeader *shownScreenHeader() const;
    void showPreviewLayout();
    void showQuickOpen();
    void setSidebarShown(bool shown);
    void showSidebarCommand();

    const QPointer<Navigator> m_navigator;
    const QPointer<CommandTargets> m_targets;
    const QPointer<AppLock> m_lock;
    QStackedWidget *const m_content;
    // Holds the split view and the Quick Open panel floating over it.
    QWidget *const m_splitPage;
    QSplitter *const m_split;
    // An empty page in the split view's place while a sheet covers the window.
    QWidget *const m_cover;
    Sidebar *const m_sidebar;
    QLabel *const m_detailTitle;
    QWidget *const m_plainTitle;
    QVBoxLayout *const m_titleRow;
    QStackedWidget *const m_screens;
    std::array<QWidget *, allSidebarSections.size()> m_sectionScreens {};
    std::array<QWidget *, allSidebarSections.size()> m_sectionHeaders {};
    std::array<std::function<void()>, allSidebarSections.size()> m_screenMakers {};
    StoreErrorView *m_storeError = nullptr;
    QWidget *const m_saveFailure;
    QVBoxLayout *m_pageLayout = nullptr; // the sections, the notice above, footers below
    QLabel *const m_saveFailureText;
    LockView *m_lockView = nullptr;
    QPointer<QWidget> m_quickOpenPanel;
    // Whether the preview had the whole window at the last change of the open document.
    bool m_previewLayout = false;
    DialogPresenter *const m_presenter;
    UndoManager *const m_undoManager;
    MenuCommands *const m_commands;
    CommandMenus *m_menus = nullptr;
    EditCommands *m_editCommands = nullptr;
    // Every menu item but Quit: none acts while the app is locked, so none is offered then.
    QActionGroup *m_lockedOut = nullptr;
    // The title of the header the title row shows, which the window's title follows.
    QMetaObject::Connection m_followedTitle;
};
