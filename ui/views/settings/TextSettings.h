#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class Bindings;
class Business;
class DialogPresenter;
class GrowingTextEdit;
class QLabel;
class QPushButton;
class RecordRows;
class TextPresetRow;
class TextSettingsModel;
struct ObjectChanges;

// The Texts tab: the intro and closing texts that new invoices and quotes start with, and the
// text presets that the editor's Presets menu offers, one row per preset. Controls write into
// the records of the store's main context.
class TextSettings : public QWidget
{
    Q_OBJECT

public:
    // The business's context must outlive the pane; the presenter may be null.
    TextSettings(Business *business, DialogPresenter *presenter, QWidget *parent = nullptr);
    ~TextSettings() override;

    [[nodiscard]] TextSettingsModel *model() const { return m_model; }
    [[nodiscard]] GrowingTextEdit *invoiceIntroField() const { return m_invoiceIntro; }
    [[nodiscard]] GrowingTextEdit *invoiceOutroField() const { return m_invoiceOutro; }
    [[nodiscard]] GrowingTextEdit *quoteIntroField() const { return m_quoteIntro; }
    [[nodiscard]] GrowingTextEdit *quoteOutroField() const { return m_quoteOutro; }
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    [[nodiscard]] QList<TextPresetRow *> rows() const;
    [[nodiscard]] QPushButton *addIntroButton() const { return m_addIntro; }
    [[nodiscard]] QPushButton *addOutroButton() const { return m_addOutro; }

    void refresh();

private:
    void contextChanged(const ObjectChanges &changes);
    void showPresets();

    Business *const m_business;
    TextSettingsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    Bindings *const m_bindings;
    GrowingTextEdit *m_invoiceIntro = nullptr;
    GrowingTextEdit *m_invoiceOutro = nullptr;
    GrowingTextEdit *m_quoteIntro = nullptr;
    GrowingTextEdit *m_quoteOutro = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_addIntro = nullptr;
    QPushButton *m_addOutro = nullptr;
    std::unique_ptr<RecordRows> m_rows;
};
