#pragma once

#include "ui/views/editor/Binding.h"

#include "core/model/TextPresetKind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class Bindings;
class DocumentSession;
class DocumentsModel;
class GrowingTextEdit;
class QMenu;
class QToolButton;
class SettingsOpener;

// One of the document's free texts (the intro or the closing text) with its presets: the
// "Presets" menu lists the stored presets of the block's kind, saves the text as a new one and
// leads to the settings tab where presets are managed. The text is written into the document
// when editing ends, like the editor's other fields; a chosen preset at once.
class DocumentTextBlock : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumLines = 2;
    static constexpr int maximumLines = 12;
    // Untitled presets are listed under this many characters of their text.
    static constexpr int menuLabelLength = 40;

    // `text` is the document's attribute in the session's context, so destroy the block with
    // the session. `model` saves presets and shows a failure; `opener` leads to settings,
    // which is disabled without it.
    DocumentTextBlock(const QString &title, TextPresetKind kind, Binding<QString> text,
        DocumentSession *session, DocumentsModel *model, SettingsOpener *opener,
        QWidget *parent = nullptr);

    [[nodiscard]] GrowingTextEdit *textField() const { return m_field; }
    // Built anew each time it opens.
    [[nodiscard]] QMenu *presetsMenu() const { return m_menu; }

    // The menu's name for a preset: its title, or the start of its text when it has none.
    [[nodiscard]] static QString presetLabel(const QString &title, const QString &text);

    // Stores the text the field shows as a new preset of the block's kind.
    void savePreset();
    // Replaces the whole text with `text`.
    void choose(const QString &text);
    // Shows the document's text where the field is not being edited.
    void refresh();

private:
    void rebuildMenu();
    void editPresets();

    const TextPresetKind m_kind;
    const Binding<QString> m_text;
    const QPointer<DocumentSession> m_session;
    const QPointer<DocumentsModel> m_model;
    const QPointer<SettingsOpener> m_opener;
    Bindings *const m_bindings;
    GrowingTextEdit *const m_field;
    QToolButton *const m_presets;
    QMenu *const m_menu;
};
