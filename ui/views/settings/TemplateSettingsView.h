#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class Business;
class DelayTimer;
class DocumentPreviewView;
class GrowingTextEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TemplateSettingsModel;

// The Templates tab: a 400-pixel form of the ten template settings beside a live preview of a
// sample invoice drawn with them. Every control writes the business at once; the preview
// follows 0.15 s after the last change, with a progress indicator while there is no PDF.
class TemplateSettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int formWidth = 400;

    // The record's context must outlive the pane. The model is made here; tests pass it.
    explicit TemplateSettingsView(Business *business, QWidget *parent = nullptr);
    explicit TemplateSettingsView(
        std::unique_ptr<TemplateSettingsModel> model, QWidget *parent = nullptr);
    ~TemplateSettingsView() override;

    [[nodiscard]] TemplateSettingsModel *model() const { return m_model.get(); }
    [[nodiscard]] QComboBox *designPicker() const { return m_design; }
    [[nodiscard]] QLabel *designSummary() const { return m_summary; }
    [[nodiscard]] QPushButton *accentButton() const { return m_accent; }
    [[nodiscard]] QComboBox *fontPicker() const { return m_font; }
    [[nodiscard]] QComboBox *paperPicker() const { return m_paper; }
    [[nodiscard]] QButtonGroup *logoPositions() const { return m_position; }
    [[nodiscard]] QButtonGroup *logoSizes() const { return m_size; }
    [[nodiscard]] QLabel *logoHint() const { return m_logoHint; }
    [[nodiscard]] QCheckBox *clientNumberSwitch() const { return m_clientNumber; }
    [[nodiscard]] QCheckBox *sellerContactSwitch() const { return m_sellerContact; }
    [[nodiscard]] QCheckBox *qrCodeSwitch() const { return m_qrCode; }
    [[nodiscard]] GrowingTextEdit *footerNote() const { return m_footer; }
    [[nodiscard]] DocumentPreviewView *previewView() const { return m_previewView; }

    // Shows the record's settings again, leaving alone controls that show them already.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeForm();
    // Changes one field of the stored settings.
    void edit(const std::function<void(struct TemplateSettings &)> &change);
    void chooseAccent();

    const std::unique_ptr<TemplateSettingsModel> m_model;
    QComboBox *m_design = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_accent = nullptr;
    QComboBox *m_font = nullptr;
    QComboBox *m_paper = nullptr;
    QButtonGroup *m_position = nullptr;
    QButtonGroup *m_size = nullptr;
    QLabel *m_logoHint = nullptr;
    QCheckBox *m_clientNumber = nullptr;
    QCheckBox *m_sellerContact = nullptr;
    QCheckBox *m_qrCode = nullptr;
    GrowingTextEdit *m_footer = nullptr;
    DocumentPreviewView *m_previewView = nullptr;
};
