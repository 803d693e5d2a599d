#pragma once

#include "ui/models/navigation/SettingsTab.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class CatalogItem;
class CatalogModel;
class FormSection;
class FormattedField;
class GrowingTextEdit;
class Navigator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsOpener;
class UnitLibrary;
struct ObjectChanges;

// The form of one catalog item: name and description, price with unit and currency, tax
// rate, and the item's duplicate and delete actions. Every control writes straight into the
// record, only when the value differs, and the autosaver saves; there is no save button. The
// form follows changes of the item, the tax rates, the custom units and the business in
// place. A store error while reading rates or units is shown above the form, never read as
// "no rate" or "Deleted unit".
//
// Made anew for each item, so focus starts cleared: the name field takes the focus when a
// blank item is shown after newItem(), and whenever the model asks for it later.
class CatalogItemEditor : public QWidget
{
    Q_OBJECT

public:
    // None is owned. `item` and `model` must outlive the editor. Without `navigator` the
    // settings links don't choose a tab; without `opener` (until the settings window
    // exists) they are disabled.
    CatalogItemEditor(CatalogItem *item, CatalogModel *model, Navigator *navigator,
        SettingsOpener *opener, QWidget *parent = nullptr);

    [[nodiscard]] CatalogItem *item() const { return m_item; }
    [[nodiscard]] QUuid itemID() const { return m_itemID; }

    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] GrowingTextEdit *descriptionField() const { return m_description; }
    [[nodiscard]] QLabel *priceLabel() const { return m_priceLabel; }
    [[nodiscard]] FormattedField *priceField() const { return m_price; }
    [[nodiscard]] QComboBox *unitPicker() const { return m_unit; }
    [[nodiscard]] QComboBox *currencyPicker() const { return m_currency; }
    [[nodiscard]] QLabel *summary() const { return m_summary; }
    [[nodiscard]] QPushButton *editUnitsButton() const { return m_editUnits; }
    [[nodiscard]] FormSection *taxSection() const { return m_taxSection; }
    [[nodiscard]] QComboBox *taxRatePicker() const { return m_taxRate; }
    [[nodiscard]] QLabel *taxExemptText() const { return m_exemptText; }
    [[nodiscard]] QPushButton *addTaxRatesButton() const { return m_addRates; }
    [[nodiscard]] QPushButton *duplicateButton() const { return m_duplicate; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QLabel *addedLabel() const { return m_added; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }

private:
    void buildDescription();
    void refresh();
    void refreshPrice(const UnitLibrary &units);
    void refreshTax();
    void follow(const ObjectChanges &changes);
    void openSettings(SettingsTab tab);

    CatalogItem *const m_item;
    const QUuid m_itemID;
    CatalogModel *const m_model;
    const QPointer<Navigator> m_navigator;
    const QPointer<SettingsOpener> m_opener;
    QString m_priceCurrency;

    QLabel *const m_error;
    QLineEdit *const m_name;
    GrowingTextEdit *const m_description;
    QLabel *const m_priceLabel;
    FormattedField *const m_price;
    QLabel *const m_currencyCode;
    QComboBox *const m_unit;
    QComboBox *const m_currency;
    QLabel *const m_summary;
    QPushButton *const m_editUnits;
    FormSection *const m_taxSection;
    QLabel *const m_exemptText;
    QComboBox *const m_taxRate;
    QPushButton *const m_addRates;
    QPushButton *const m_duplicate;
    QPushButton *const m_delete;
    QLabel *const m_added;
};
