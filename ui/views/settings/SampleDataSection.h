#pragma once

#include "ui/models/commands/PendingAlert.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class DialogPresenter;
class Onboarding;
class QLabel;
class QPushButton;

// The rows of the General pane's "Sample data" section: a hint, "Remove Sample Data…" and the
// onboarding model's failure in orange. The button opens a confirmation through the settings
// window's presenter; only its "Remove" takes the sample set out. The pane shows the section
// while the model has sample data.
class SampleDataSection : public QWidget
{
    Q_OBJECT

public:
    // Neither is owned; the presenter's window must outlive the section.
    SampleDataSection(Onboarding *onboarding, DialogPresenter *presenter, QWidget *parent = nullptr);

    // The confirmation while it is open.
    [[nodiscard]] std::optional<PendingAlert> confirmation() const;
    [[nodiscard]] bool confirms() const { return m_confirms; }

    [[nodiscard]] QPushButton *removeButton() const { return m_remove; }
    [[nodiscard]] QLabel *failureLabel() const { return m_failure; }

private:
    void setConfirms(bool confirms);
    void showFailure();

    const QPointer<Onboarding> m_onboarding;
    const QPointer<DialogPresenter> m_presenter;
    QPushButton *const m_remove;
    QLabel *const m_failure;
    bool m_confirms = false;
};
