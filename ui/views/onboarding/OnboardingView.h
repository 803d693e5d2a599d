#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

class Business;
class CountryPicker;
class DialogPresenter;
class Onboarding;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
struct ObjectChanges;

// The welcome sheet of a first run: the business's details, an AI assistant to connect and the
// offer of sample data, one page at a time as the model moves on. It keeps no state of its own:
// the fields write the business record on every change, and the buttons call the model. The
// user can't dismiss it; it closes only when the model finishes the welcome.
class OnboardingView : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize businessPageSize {540, 520};
    static constexpr QSize laterPageSize {540, 360};

    // `onboarding` is not owned and must outlive the sheet; the business is the model's.
    explicit OnboardingView(Onboarding *onboarding, QWidget *parent = nullptr);
    ~OnboardingView() override;

    // Shows the sheet through `presenter` while the model is presented (and the window isn't
    // locked). Neither is owned; the connection ends with either. The window's `quit` command,
    // if given, keeps its shortcut on the sheet, which blocks the window and its menus. The
    // sheet covers the window: it shows none of its content while the sheet is up.
    static void present(
        Onboarding *onboarding, DialogPresenter *presenter, QAction *quit = nullptr);

    // Whether "Continue" may leave the business page: the name without blanks and tabs at its
    // ends is not empty (a line break counts as a character).
    [[nodiscard]] static bool nameIsGiven(const QString &name);

    [[nodiscard]] QStackedWidget *pages() const { return m_pages; }
    [[nodiscard]] QLineEdit *nameField() const { return m_fields[0]; }
    [[nodiscard]] QLineEdit *emailField() const { return m_fields[1]; }
    [[nodiscard]] QLineEdit *addressField() const { return m_fields[2]; }
    [[nodiscard]] QLineEdit *postalCodeField() const { return m_fields[3]; }
    [[nodiscard]] QLineEdit *cityField() const { return m_fields[4]; }
    [[nodiscard]] CountryPicker *countryPicker() const { return m_country; }
    [[nodiscard]] QComboBox *currencyPicker() const { return m_currency; }
    // Null for a row the seam doesn't offer.
    [[nodiscard]] QPushButton *addButton(int row) const;
    [[nodiscard]] QLabel *addedLabel(int row) const;
    [[nodiscard]] QLabel *installNote() const { return m_installNote; }
    [[nodiscard]] QLabel *assistantMessage() const { return m_message; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }
    [[nodiscard]] QPushButton *skipButton() const { return m_skip; }
    [[nodiscard]] QPushButton *continueButton() const { return m_continue; }
    [[nodiscard]] QPushButton *startEmptyButton() const { return m_startEmpty; }
    [[nodiscard]] QPushButton *addSampleButton() const { return m_addSample; }

public slots:
    // Escape and the window's close button end nothing while the welcome is presented.
    void reject() override;

private:
    // The onboarding's business: the one left after a sync merged the first one away.
    [[nodiscard]] Business *business();
    struct AppRow
    {
        QString appID;
        QWidget *row = nullptr;
        QLabel *added = nullptr;
        QPushButton *add = nullptr;
    };

    QWidget *heading(const QString &title, const QString &subtitle);
    // A page: a leading-aligned column that begins with its heading.
    QVBoxLayout *pageLayout(
        QWidget *page, const char *objectName, const QString &title, const QString &subtitle);
    QWidget *businessPage();
    QWidget *assistantPage();
    QWidget *samplePage();
    QLayout *footer();
    void showPage();
    void showBusiness();
    void showAssistants();
    void showFailure();
    void showContinue();
    // Puts the focus on the page's first control (else the first button under it) when the
    // page changed or the control holding the focus went away.
    void keepFocus(bool pageChanged);
    void follow(const ObjectChanges &changes);

    const QPointer<Onboarding> m_onboarding;
    // The onboarding's, looked up again after a sync's clean-up merged it away.
    Business *m_business;
    QStackedWidget *const m_pages;
    std::array<QLineEdit *, 5> m_fields {};
    CountryPicker *m_country = nullptr;
    QComboBox *m_currency = nullptr;
    std::array<AppRow, 2> m_apps {};
    QLabel *m_installNote = nullptr;
    QLabel *m_message = nullptr;
    QLabel *const m_failure;
    QPushButton *m_skip = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_startEmpty = nullptr;
    QPushButton *m_addSample = nullptr;
};
