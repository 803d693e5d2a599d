#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class Bindings;
class Business;
class DialogPresenter;
class FormSection;
class GrowingTextEdit;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RecordBindings;
class RecordRows;
class TaxRateRow;
class TaxSettingsModel;
struct ObjectChanges;

// The Taxes tab: what the tax is called, whether the business charges it (with the note
// printed instead) and the list of tax rates, one row per rate, with the buttons that add a
// blank rate or a country's common rates. Controls write into the records of the store's
// main context at once; refused changes come back as alerts through the window's presenter.
class TaxSettings : public QWidget
{
    Q_OBJECT

public:
    // The business's context must outlive the pane; the presenter may be null.
    TaxSettings(Business *business, DialogPresenter *presenter, QWidget *parent = nullptr);
    ~TaxSettings() override;

    [[nodiscard]] TaxSettingsModel *model() const { return m_model; }
    [[nodiscard]] QComboBox *labelPicker() const { return m_label; }
    [[nodiscard]] QLineEdit *customNameField() const { return m_customName; }
    [[nodiscard]] QCheckBox *exemptSwitch() const { return m_exempt; }
    [[nodiscard]] GrowingTextEdit *noteField() const { return m_note; }
    [[nodiscard]] QLabel *exemptionHint() const { return m_exemptionHint; }
    [[nodiscard]] FormSection *ratesSection() const { return m_ratesSection; }
    [[nodiscard]] QLabel *emptyText() const { return m_empty; }
    [[nodiscard]] QList<TaxRateRow *> rows() const;
    [[nodiscard]] QPushButton *addRateButton() const { return m_addRate; }
    [[nodiscard]] QPushButton *commonRatesButton() const { return m_commonRates; }
    // Built afresh each time it opens, from the business's country at that moment.
    [[nodiscard]] QMenu *commonRatesMenu() const { return m_menu; }
    // Whether the row of `field` in the first section shows.
    [[nodiscard]] bool showsRow(QWidget *field) const;

    // Shows the records again.
    void refresh();

private:
    void contextChanged(const ObjectChanges &changes);
    void showRates();
    void fillMenu();

    Business *const m_business;
    TaxSettingsModel *const m_model;
    const QPointer<DialogPresenter> m_presenter;
    RecordBindings *const m_recordBindings;
    Bindings *const m_bindings;
    QFormLayout *m_general = nullptr;
    QComboBox *m_label = nullptr;
    QLineEdit *m_customName = nullptr;
    QCheckBox *m_exempt = nullptr;
    GrowingTextEdit *m_note = nullptr;
    QLabel *m_exemptionHint = nullptr;
    FormSection *m_ratesSection = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_addRate = nullptr;
    QPushButton *m_commonRates = nullptr;
    QMenu *m_menu = nullptr;
    std::unique_ptr<RecordRows> m_rows;
};
