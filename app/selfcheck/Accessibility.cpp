/*
 * Walks a widget tree through its accessibility interfaces to collect texts, find a control by
 * name and press it. The public functions share one pattern: they give visit() a lambda that
 * receives the elements parent first and returns true to end the walk. Walk follows child
 * interfaces until it meets an item view, then reads the model's rows directly and returns to
 * interfaces only for widgets placed on cells. Finding the texts of a labelling widget starts a
 * second, independent walk inside the visitor of the first.
 */
#include "app/selfcheck/Accessibility.h"

#include "ui/views/widgets/AccessibleToggle.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QMetaEnum>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

namespace Accessibility {

namespace {

// State of a single walk. walk() and walkRows() call each other and share m_stopped, so a
// visitor's true unwinds all levels of the recursion.
class Walk
{
public:
    explicit Walk(const Visitor &visitor)
        : m_visitor(visitor)
    { }

    void walk(QAccessibleInterface *element, int depth)
    {
        // The root has depth 0, so with a limit of 60 the levels 0 to 59 are visited. The limit
        // also ends a walk through interfaces that lead back to themselves.
        if (m_stopped || depth >= depthLimit || !element)
            return;
        if (m_visitor(Element {element, {}})) {
            m_stopped = true;
            return;
        }
        // The view itself has been visited by now; its accessible children are not, because
        // walkRows() takes their place.
        if (auto *view = qobject_cast<QAbstractItemView *>(element->object())) {
            walkRows(view, depth + 1);
            return;
        }
        const int count = element->childCount();
        for (int i = 0; i < count && !m_stopped; ++i) {
            QAccessibleInterface *child = element->child(i);
            // Visibility is tested on children only, so the root of a walk is read even when it is
            // hidden.
            if (!child || child->state().invisible || child->role() == QAccessible::MenuBar)
                continue;
            walk(child, depth + 1);
        }
    }

private:
    // The rows within the viewport, top to bottom, each cell left to right.
    void walkRows(QAbstractItemView *view, int depth)
    {
        const QAbstractItemModel *model = view->model();
        if (!model || depth >= depthLimit)
            return;
        const QModelIndex root = view->rootIndex();
        const int columns = model->columnCount(root);
        const int height = view->viewport()->height();
        auto *table = qobject_cast<QTableView *>(view);
        auto *tree = qobject_cast<QTreeView *>(view);
        // rowAt(0) is -1 when no row lies at the top edge, which max() turns into row 0. In other
        // views the point (1, 1) may hit any column, so the index is moved to column 0, where each
        // row starts.
        QModelIndex row = table ? model->index(std::max(table->rowAt(0), 0), 0, root)
                                : view->indexAt(QPoint(1, 1)).siblingAtColumn(0);
        // Nothing lies at that point, so the search begins at the first row; in an empty model
        // this index is invalid too and the loop doesn't run.
        if (!row.isValid())
            row = model->index(0, 0, root);
        for (; row.isValid() && !m_stopped; row = next(view, tree, row)) {
            // Only top and bottom are used below, so a width of 1 is enough for a table. Building
            // it from the row's position and height keeps it independent of whether column 0 is
            // shown.
            const QRect area = table
                ? QRect(0, table->rowViewportPosition(row.row()), 1, table->rowHeight(row.row()))
                : view->visualRect(row);
            // Rows come from top to bottom, so the first one starting at or below the viewport's
            // height ends the loop: with a height of 200, a row at 200 is out.
            if (area.top() >= height)
                break;
            // A row at -30 with height 30 has its bottom at -1 and is skipped; with height 31 the
            // bottom is 0 and it counts as visible.
            if (area.bottom() < 0 || (table && table->isRowHidden(row.row())))
                continue;
            for (int column = 0; column < columns && !m_stopped; ++column) {
                if ((table && table->isColumnHidden(column)) || (tree && tree->isColumnHidden(column)))
                    continue;
                const QModelIndex cell = row.siblingAtColumn(column);
                QString text = cell.data(Qt::AccessibleTextRole).toString();
                if (text.isEmpty())
                    text = cell.data(Qt::DisplayRole).toString();
                // Cells without text are not reported, but a widget placed on one is still walked
                // below.
                if (!text.isEmpty() && m_visitor(Element {nullptr, text})) {
                    m_stopped = true;
                    return;
                }
                if (QWidget *widget = view->indexWidget(cell))
                    walk(QAccessible::queryAccessibleInterface(widget), depth);
            }
        }
    }

    // A tree needs indexBelow() to step into expanded children and back out to the next parent.
    // Elsewhere the next row under the same parent is taken, and past the last one the invalid
    // index ends the loop.
    static QModelIndex next(QAbstractItemView *view, QTreeView *tree, const QModelIndex &row)
    {
        if (tree)
            return tree->indexBelow(row);
        return view->model()->index(row.row() + 1, 0, row.parent());
    }

    // A reference, so the visitor must outlive the walk; visit() ensures this by using the Walk
    // within a single expression.
    const Visitor &m_visitor;
    bool m_stopped = false;
};

// The texts of one element, in order: label, title, value.
void appendTexts(QStringList &texts, const Element &element)
{
    for (const QString &text : {element.label(), element.title(), element.value()}) {
        if (!text.isEmpty())
            texts.append(text);
    }
}

// The texts of the element that labels this one (a buddy label), or nothing.
std::optional<QStringList> labellingTexts(const Element &element)
{
    // Cells have no interface and so no relations. Callers can tell "no label" (nullopt) from a
    // label without texts (an empty list); describe() prints these differently.
    if (!element.interface)
        return std::nullopt;
    const auto labels = element.interface->relations(QAccessible::Label);
    if (labels.isEmpty() || !labels.first().first)
        return std::nullopt;
    QAccessibleInterface *label = labels.first().first;
    QStringList texts;
    if (auto *widget = qobject_cast<QWidget *>(label->object())) {
        // The labelling widget may hold further elements, so its whole subtree is read; returning
        // false keeps the walk going to its end.
        visit(widget, [&texts](const Element &each) {
            appendTexts(texts, each);
            return false;
        });
    } else {
        appendTexts(texts, Element {label, {}});
    }
    return texts;
}

bool doPress(const Element &element)
{
    if (!element.interface || !element.interface->actionInterface())
        return false;
    QAccessibleActionInterface *actions = element.interface->actionInterface();
    const QStringList names = actions->actionNames();
    // Press is preferred and toggle is the second choice, for elements offering only that. True
    // means that the action was called, not that it had an effect.
    for (const QString &action :
        {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction()}) {
        if (names.contains(action)) {
            actions->doAction(action);
            return true;
        }
    }
    return false;
}

bool isButton(QAccessible::Role role)
{
    return role == QAccessible::Button;
}

} // namespace

// An element without an interface is a cell's text, hence the fixed role.
QAccessible::Role Element::role() const
{
    return interface ? interface->role() : QAccessible::Cell;
}

QString Element::label() const
{
    return interface ? interface->text(QAccessible::Name) : cellText;
}

QString Element::title() const
{
    // The interface may belong to an object that is no button, or to none; the cast then gives
    // null and the title is empty.
    auto *button = interface ? qobject_cast<QAbstractButton *>(interface->object()) : nullptr;
    return button ? AccessibleToggle::withoutMnemonic(button->text()) : QString();
}

QString Element::value() const
{
    return interface ? interface->text(QAccessible::Value) : QString();
}

bool Element::isEnabled() const
{
    return interface && !interface->state().disabled;
}

void visit(QWidget *root, const Visitor &visitor)
{
    if (!root)
        return;
    Walk(visitor).walk(QAccessible::queryAccessibleInterface(root), 0);
}

QStringList texts(QWidget *window)
{
    QStringList result;
    visit(window, [&result](const Element &element) {
        appendTexts(result, element);
        return false;
    });
    return result;
}

QStringList tableTexts(QWidget *window)
{
    QStringList result;
    if (!window)
        return result;
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
        // Needed because visit() doesn't test its root: without this check, views on hidden pages
        // would be read too.
        if (!view->isVisible())
            continue;
        visit(view, [&result](const Element &element) {
            appendTexts(result, element);
            return false;
        });
    }
    return result;
}

bool press(const QString &name, QWidget *window, const QList<QAccessible::Role> &roles)
{
    bool pressed = false;
    visit(window, [&](const Element &element) {
        if (!element.interface || !roles.contains(element.role()))
            return false;
        if (element.label() != name && element.title() != name)
            return false;
        // The first match ends the search even if it can't be pressed; a second element of the
        // same name is not tried.
        pressed = doPress(element);
        return true;
    });
    return pressed;
}

bool pressContaining(const QString &fragment, QWidget *window)
{
    bool pressed = false;
    visit(window, [&](const Element &element) {
        if (!element.interface || !isButton(element.role()))
            return false;
        // Joined so that one search covers both: label "Delete" and title "Remove" give "Delete
        // Remove".
        if (!(element.label() + u' ' + element.title()).contains(fragment))
            return false;
        pressed = doPress(element);
        return true;
    });
    return pressed;
}

bool isEnabled(const QString &name, QWidget *window)
{
    bool enabled = false;
    visit(window, [&](const Element &element) {
        if (!element.interface || !isButton(element.role()))
            return false;
        if (element.label() != name && element.title() != name)
            return false;
        enabled = element.isEnabled();
        return true;
    });
    return enabled;
}

QStringList switchNames(QWidget *window)
{
    QStringList names;
    visit(window, [&names](const Element &element) {
        if (element.role() != QAccessible::CheckBox)
            return false;
        QString name = element.label();
        // A nameless check box still adds an entry, so positions in the list match the check boxes
        // in walk order.
        if (name.isEmpty())
            name = labellingTexts(element).value_or(QStringList()).join(u' ');
        names.append(name);
        return false;
    });
    return names;
}

QString describe(const QString &fragment, QWidget *window)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    QStringList lines;
    visit(window, [&](const Element &element) {
        const QString label = element.label();
        const QString title = element.title();
        if (!label.contains(fragment) && !title.contains(fragment)
            && element.role() != QAccessible::CheckBox)
            return false;
        // Null when the enum has no key for the value; the line then shows "?".
        const char *role = roles.valueToKey(element.role());
        const std::optional<QStringList> titledBy = labellingTexts(element);
        // Qt has no subrole: its place stays empty.
        lines.append(QStringLiteral("%1  “%2” “%3” titled by %4")
                         .arg(role ? QString::fromLatin1(role) : QStringLiteral("?"), label, title,
                             titledBy ? u'“' + titledBy->join(u' ') + u'”' : QStringLiteral("none")));
        return false;
    });
    return lines.join(QStringLiteral("; "));
}

} // namespace Accessibility
