/*
 * Removes the sample data after a confirmation and shows the model's failure text. The button only
 * sets m_confirms; setConfirms() then refreshes the presenter, whose provider gets an alert from
 * confirmation() while the flag is set. The alert's Remove button calls the model, and a failure
 * comes back through failureChanged to showFailure().
 */
#include "ui/views/settings/SampleDataSection.h"

#include "ui/views/main/DialogPresenter.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Hint.h"

#include "ui/models/onboarding/Onboarding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SampleDataSection::SampleDataSection(
    Onboarding *onboarding, DialogPresenter *presenter, QWidget *parent)
    : QWidget(parent)
    , m_onboarding(onboarding)
    , m_presenter(presenter)
    , m_remove(new QPushButton(tr("Remove Sample Data…"), this))
    , m_failure(new QLabel(this))
{
    setObjectName(QStringLiteral("sampleDataSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *hint = new Hint(tr("The sample client, invoice and quote from the welcome."), this);
    hint->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(hint, 1);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    m_remove->setObjectName(QStringLiteral("removeSampleData"));
    m_remove->setAccessibleName(m_remove->text());
    connect(m_remove, &QPushButton::clicked, this, [this] { setConfirms(true); });

    m_failure->setObjectName(QStringLiteral("sampleDataFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setFont(Appearance::calloutFont(m_failure->font()));
    Appearance::setTextColor(*m_failure, Appearance::warningColor());
    layout->addWidget(m_failure);

    if (m_onboarding)
        connect(m_onboarding, &Onboarding::failureChanged, this, &SampleDataSection::showFailure);
    if (m_presenter) {
        // The presenter may call this after the section is gone; the guarded pointer then gives no
        // alert.
        m_presenter->addAlert([self = QPointer<SampleDataSection>(this)] {
            return self ? self->confirmation() : std::nullopt;
        });
    }
    // Picks up a failure the model already has, and hides the label when there is none.
    showFailure();
}

std::optional<PendingAlert> SampleDataSection::confirmation() const
{
    if (!m_confirms || !m_onboarding)
        return std::nullopt;
    PendingAlert alert;
    alert.id = QStringLiteral("remove-sample-data");
    alert.title = tr("Remove the sample data?");
    alert.message = tr("The sample invoice and quote are deleted, even if you changed them. "
                       "Your own work stays.");
    // The action holds the model rather than the section, so the removal doesn't depend on the
    // section still being there.
    const QPointer<Onboarding> onboarding = m_onboarding;
    alert.buttons = {
        {tr("Remove"), PendingAlert::Button::Role::destructive,
            [onboarding] {
                if (onboarding)
                    onboarding->removeSampleData();
            }},
        {tr("Cancel"), PendingAlert::Button::Role::cancel, {}},
    };
    // Neither button clears m_confirms itself. If it stayed set, confirmation() would go on
    // returning the alert and the next click on the section's button would stop at the early
    // return in setConfirms(). The cast is needed because confirmation() is const while closing
    // the question changes the section.
    alert.dismiss = [self = QPointer<SampleDataSection>(const_cast<SampleDataSection *>(this))] {
        if (self)
            self->setConfirms(false);
    };
    return alert;
}

void SampleDataSection::setConfirms(bool confirms)
{
    if (m_confirms == confirms)
        return;
    m_confirms = confirms;
    if (m_presenter)
        m_presenter->refresh();
}

void SampleDataSection::showFailure()
{
    const QString failure = m_onboarding ? m_onboarding->failureText() : QString();
    if (m_failure->text() != failure)
        m_failure->setText(failure);
    // Hidden when empty, so that the label takes no room in the layout.
    m_failure->setVisible(!failure.isEmpty());
}

#include "moc_SampleDataSection.cpp"
