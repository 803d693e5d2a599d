/*
 * Edits one CustomUnit in a row of three text fields and a delete button, with a warning line
 * beneath. Bindings ties the fields to the unit's singular, plural and code. refresh() renews the
 * fields, then the warning and the names given to the controls, while setNumber() renews the names
 * alone. Deleting is left to the callback passed in.
 */
#include "ui/views/settings/CustomUnitRow.h"

#include "ui/views/editor/Bindings.h"
#include "ui/views/widgets/Appearance.h"
#include "ui/views/widgets/Icons.h"
#include "ui/views/widgets/RowNames.h"

#include "ui/models/settings/UnitSettingsModel.h"

#include "core/model/CustomUnit.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *field(const QString &prompt, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(prompt);
    return field;
}

} // namespace

// The unit must not be null: the constructor ends in refresh(), where showNames() reads it.
CustomUnitRow::CustomUnitRow(CustomUnit *unit, std::function<void()> remove, QWidget *parent)
    : QWidget(parent)
    , m_unit(unit)
    , m_bindings(new Bindings(this))
    , m_singular(field(tr("Singular, e.g. Session"), QStringLiteral("unitSingular"), this))
    , m_plural(field(tr("Plural, e.g. Sessions"), QStringLiteral("unitPlural"), this))
    , m_code(field(tr("Code"), QStringLiteral("unitCode"), this))
    , m_delete(new QToolButton(this))
    , m_warning(new QLabel(tr("A UN/ECE code has 2 or 3 letters or digits, e.g. HUR."), this))
{
    RowNames::watch(*this, [this] { showNames(); });
    setObjectName(QStringLiteral("customUnitRow"));
    m_code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_code->setFixedWidth(codeFieldWidth);

    m_delete->setObjectName(QStringLiteral("unitDelete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(Icons::symbol(Icons::Symbol::minusCircle));
    m_delete->setIconSize(QSize(18, 18));
    m_delete->setToolTip(tr("Delete this unit"));
    // An empty callback is accepted and makes the button do nothing.
    connect(m_delete, &QToolButton::clicked, this, [remove = std::move(remove)] {
        if (remove)
            remove();
    });

    m_warning->setObjectName(QStringLiteral("unitCodeWarning"));
    m_warning->setFont(Appearance::calloutFont(m_warning->font()));
    Appearance::setTextColor(*m_warning, Appearance::warningColor());
    m_warning->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);

    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    // The two name fields share the spare width equally; the code field keeps its fixed width.
    fields->addWidget(m_singular, 1);
    fields->addWidget(m_plural, 1);
    fields->addWidget(m_code);
    fields->addWidget(m_delete);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(fields);
    layout->addWidget(m_warning);

    m_bindings->bind(m_singular, changes(unit, &CustomUnit::singular, &CustomUnit::setSingular));
    m_bindings->bind(m_plural, changes(unit, &CustomUnit::plural, &CustomUnit::setPlural));
    m_bindings->bind(m_code, changes(unit, &CustomUnit::code, &CustomUnit::setCode));
    // The warning follows the typing, before the code is written.
    connect(m_code, &QLineEdit::textChanged, this, &CustomUnitRow::showWarning);
    refresh();
}

void CustomUnitRow::refresh()
{
    m_bindings->refresh();
    // Called directly because textChanged is emitted only when the text differs: a new row with an
    // empty code would otherwise never have its warning set.
    showWarning(m_code->text());
    showNames();
}

void CustomUnitRow::setNumber(qsizetype number)
{
    if (m_number == number)
        return;
    m_number = number;
    showNames();
}

void CustomUnitRow::showNames()
{
    // A number of 3 gives "unit 3"; zero or less gives plain "unit".
    const QString place = m_number > 0 ? tr("unit %1").arg(m_number) : tr("unit");
    const QString singular = m_unit->singular().trimmed();
    // The plural stands in when the singular is blank: a singular of two spaces with the plural
    // "Hours" passes "Hours".
    const QString row = RowNames::row(*this, singular.isEmpty() ? m_unit->plural() : singular, place);
    // Named by place alone, so typing in this field does not alter its own name; the other
    // controls carry the row's name.
    RowNames::setName(*m_singular, RowNames::of(tr("Singular"), place));
    RowNames::setName(*m_plural, RowNames::of(tr("Plural"), row));
    RowNames::setName(*m_code, RowNames::of(tr("Code"), row));
    RowNames::setName(*m_delete, tr("Delete %1").arg(row));
}

void CustomUnitRow::showWarning(const QString &code)
{
    // A hidden label takes no room in the layout, so the row shrinks to its fields when there is
    // nothing to warn about.
    m_warning->setHidden(!UnitSettingsModel::showsCodeWarning(code));
}

#include "moc_CustomUnitRow.cpp"
