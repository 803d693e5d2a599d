/*
 * Stacks a line edit over a warning label and checks the text again after each change, typed or
 * set by setText(). The line edit holds the text and the label's hidden flag holds the verdict, so
 * neither has a second copy to keep in step. The check must be callable: an empty std::function
 * throws when called.
 */
#include "ui/views/widgets/CheckedField.h"

#include "ui/views/widgets/Appearance.h"

#include "core/values/TextTrim.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CheckedField::CheckedField(QString title, const QString &text, const QString &prompt, Check isValid,
    const QString &warning, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_isValid(std::move(isValid))
    , m_field(new QLineEdit(text, this))
    , m_warning(new QLabel(this))
{
    m_field->setPlaceholderText(prompt);
    m_field->setAccessibleName(m_title);
    setAccessibleName(m_title);

    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setText(warning);
    m_warning->setAccessibleName(warning);
    m_warning->setObjectName(QStringLiteral("warning"));
    m_warning->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_warning->setWordWrap(true);
    m_warning->setFont(Appearance::calloutFont(m_warning->font()));
    Appearance::setTextColor(*m_warning, Appearance::warningColor());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_field);
    layout->addWidget(m_warning);
    setFocusProxy(m_field);

    // The warning is settled before the signal goes out, so a listener that asks showsWarning()
    // gets the answer for the new text.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &changed) {
        updateWarning();
        emit textChanged(changed);
    });
    // The initial text went in before the connection was made, so it is checked here.
    updateWarning();
}

QString CheckedField::text() const
{
    return m_field->text();
}

void CheckedField::setText(const QString &text)
{
    // Equal text would still move the cursor of a field being edited.
    if (m_field->text() != text)
        m_field->setText(text);
}

bool CheckedField::showsWarning() const
{
    // isVisible() would be false as long as the window isn't shown, even with the warning due.
    return !m_warning->isHidden();
}

void CheckedField::updateWarning()
{
    const QString text = m_field->text();
    // Spaces alone never warn; the check itself sees the text as typed.
    const bool warn = !TextTrim::spacesAndTabs(text).isEmpty() && !m_isValid(text);
    m_warning->setHidden(!warn);
}

#include "moc_CheckedField.cpp"
