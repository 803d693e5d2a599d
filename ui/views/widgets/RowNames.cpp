#include "ui/views/widgets/RowNames.h"

#include "ui/views/widgets/ComboBoxLabels.h"
#include "core/values/PlainText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

namespace RowNames {

namespace {

// The text a row read as at its last naming.
constexpr const char *textProperty = "rowNamesText";

bool sameText(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// Rows that leave a list are hidden before they are deleted later; a row not shown yet, or in a
// list not shown yet, still counts.
bool leftList(const QWidget &row)
{
    return row.isHidden() && row.testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// Lives in its row: names the row again on a call, and tells the other rows of the list when
// the row joins, comes back or leaves.
class Watcher : public QObject
{
public:
    Watcher(QWidget &row, std::function<void()> showNames)
        : QObject(&row)
        , m_showNames(std::move(showNames))
    {
        row.installEventFilter(this);
    }

    void showNames() const
    {
        if (m_showNames)
            m_showNames();
    }

    static Watcher *of(const QObject &row)
    {
        // Not findChild: without a meta-object of its own, any child would pass for one.
        for (QObject *child : row.children()) {
            if (auto *watcher = dynamic_cast<Watcher *>(child))
                return watcher;
        }
        return nullptr;
    }

    // Names again the other rows of `row`'s list that read as `text` or `also`.
    static void renameAlike(const QWidget &row, const QString &text, const QString &also = {})
    {
        const QWidget *list = row.parentWidget();
        if (!list || (text.isEmpty() && also.isEmpty()))
            return;
        for (QObject *child : list->children()) {
            const auto *other = qobject_cast<const QWidget *>(child);
            if (!other || other == &row || leftList(*other))
                continue;
            const QString read = child->property(textProperty).toString();
            if (!sameText(read, text) && !sameText(read, also))
                continue;
            if (const Watcher *watcher = of(*other))
                watcher->showNames();
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ParentChange && type != QEvent::ShowToParent
            && type != QEvent::HideToParent)
            return false;
        auto *row = qobject_cast<QWidget *>(watched);
        if (!row)
            return false;
        renameAlike(*row, row->property(textProperty).toString());
        if (type != QEvent::HideToParent)
            showNames();
        return false;
    }

private:
    const std::function<void()> m_showNames;
};

// Whether another shown row of `row`'s list reads as `text`.
bool repeated(const QWidget &row, const QString &text)
{
    const QWidget *list = row.parentWidget();
    if (!list || text.isEmpty())
        return false;
    for (const QObject *child : list->children()) {
        const auto *other = qobject_cast<const QWidget *>(child);
        if (other && other != &row && !leftList(*other) && Watcher::of(*other)
            && sameText(other->property(textProperty).toString(), text))
            return true;
    }
    return false;
}

} // namespace

void watch(QWidget &row, std::function<void()> showNames)
{
    if (!Watcher::of(row))
        new Watcher(row, std::move(showNames));
}

QString row(QWidget &row, const QString &text, const QString &place)
{
    const QString trimmed = text.trimmed();
    const QString before = row.property(textProperty).toString();
    if (before != trimmed || !row.property(textProperty).isValid()) {
        row.setProperty(textProperty, trimmed);
        // The rows this one read as, or reads as now, change their names with it.
        Watcher::renameAlike(row, before, trimmed);
    }
    if (trimmed.isEmpty())
        return place;
    // The user's text, set among the app's words in the names.
    const QString shown = PlainText::isolated(trimmed);
    return repeated(row, trimmed) ? of(shown, place) : shown;
}

QString of(const QString &control, const QString &row)
{
    return QCoreApplication::translate("RowNames", "%1, %2").arg(control, row);
}

void setName(QWidget &widget, const QString &name)
{
    if (widget.accessibleName() == name)
        return;
    widget.setAccessibleName(name);
    // A shown combo box is read out by its hidden label, which follows only at its next show.
    if (auto *box = qobject_cast<QComboBox *>(&widget))
        ComboBoxLabels::label(box);
}

} // namespace RowNames
