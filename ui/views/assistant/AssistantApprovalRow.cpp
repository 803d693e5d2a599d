/*
 * Shows one assistant with its stored answer as a choice, and a button that forgets the answer.
 * Both controls write through the model's setApproval(), using the name and program kept from
 * construction; the display name given to setName() does not enter those calls. setName() and
 * setAllowed() update an existing row without writing to the model.
 */
#include "ui/views/assistant/AssistantApprovalRow.h"

#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/ElidingLabel.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/PlainToolTip.h"

#include "core/values/PlainText.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

AssistantApprovalRow::AssistantApprovalRow(const AssistantsModel::Assistant &assistant,
    const QString &name, bool allowed, AssistantsModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_assistant(assistant)
    // Name and path come from the peer: each shown on its one line, the name short.
    , m_name(new QLabel)
    , m_program(new ElidingLabel)
    , m_answer(new QComboBox)
    , m_forget(new QToolButton)
{
    setObjectName(QStringLiteral("approvalRow"));
    m_name->setTextFormat(Qt::PlainText);
    // Paths read best cut in the middle: the folder's start and the program's name stay.
    m_program->setElideMode(Qt::ElideMiddle);
    m_program->setText(
        PlainText::isolated(PlainText::oneLine(QDir::toNativeSeparators(assistant.program))));
    // Tooltip and accessible name read the label's text back, so they carry the prepared one-line
    // form and not the raw path.
    m_program->setToolTip(PlainToolTip::of(m_program->text()));
    m_program->setAccessibleName(m_program->text());
    m_program->setFont(Appearance::calloutFont(m_program->font()));
    Appearance::setTextColor(*m_program, Appearance::secondaryTextColor(*m_program));

    // The order matters: the constructor and setAllowed() select by index, 0 for allowed and 1 for
    // not, while a user's choice is read from the item's data. Picking the second item therefore
    // stores false.
    m_answer->addItem(tr("Allowed"), true);
    m_answer->addItem(tr("Not allowed"), false);
    m_answer->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_answer->setCurrentIndex(allowed ? 0 : 1);

    m_forget->setIcon(Icons::themedOrBundled(
        {QStringLiteral("edit-clear"), QStringLiteral("window-close")},
        QStringLiteral("xmark-circle")));
    m_forget->setText(tr("Forget"));
    m_forget->setAccessibleName(tr("Forget"));
    m_forget->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_forget->setAutoRaise(true);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_program);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    layout->addLayout(texts, 1);
    layout->addWidget(m_answer, 0, Qt::AlignVCenter);
    layout->addWidget(m_forget, 0, Qt::AlignVCenter);

    // Only the user's own choice writes: showing a stored answer must not store it again.
    connect(m_answer, &QComboBox::activated, this, [this](int index) {
        m_model->setApproval(m_answer->itemData(index).toBool(), m_assistant.name,
            m_assistant.program);
    });
    // No value, as opposed to false, takes the stored answer away instead of storing a refusal.
    connect(m_forget, &QToolButton::clicked, this,
        [this] { m_model->setApproval(std::nullopt, m_assistant.name, m_assistant.program); });
    // Needs the choice and the Forget button as well as the label, since it names all three.
    setName(name);
}

void AssistantApprovalRow::setName(const QString &name)
{
    // The label's text doubles as the record of the last name, so all the texts derived from it
    // must be set together below.
    if (m_name->text() == name)
        return;
    m_name->setText(name);
    m_name->setAccessibleName(name);
    // The choice is announced by the assistant's name, which tells it apart from the same choice
    // in other rows.
    m_answer->setAccessibleName(name);
    m_forget->setToolTip(PlainToolTip::of(tr("Forget %1: it asks again next time").arg(name)));
}

void AssistantApprovalRow::setAllowed(bool allowed)
{
    // Changing the index from code does not emit activated(), so this cannot write the answer back
    // to the model.
    const int index = allowed ? 0 : 1;
    if (m_answer->currentIndex() != index)
        m_answer->setCurrentIndex(index);
}

#include "moc_AssistantApprovalRow.cpp"
