/*
 * Ties a combo box to a code: the user's choice and callers alike go through setCode(), which
 * signals real changes only.
 */
#include "ui/views/widgets/CountryPicker.h"

#include "ui/views/widgets/Choices.h"

CountryPicker::CountryPicker(const QString &code, QWidget *parent)
    : QComboBox(parent)
    , m_code(code)
{
    setAccessibleName(title());
    addItem(tr("None"), QString());
    insertSeparator(count());
    for (const Country &country : Choices::countries())
        addItem(country.name, country.code);
    showCode();

    // activated comes only from the user. currentIndexChanged would also follow showCode(), and
    // the index -1 of an unknown code would then clear m_code.
    connect(this, &QComboBox::activated, this,
        [this](int index) { setCode(itemData(index).toString()); });
}

QString CountryPicker::title()
{
    return tr("Country");
}

void CountryPicker::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    showCode();
    emit codeChanged(m_code);
}

void CountryPicker::showCode()
{
    // -1 when no entry has the code, which leaves nothing selected.
    const int index = findData(m_code);
    if (currentIndex() != index)
        setCurrentIndex(index);
}

#include "moc_CountryPicker.cpp"
