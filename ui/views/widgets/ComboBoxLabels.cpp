#include "ui/views/widgets/ComboBoxLabels.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>

namespace {

const char *const hiddenLabelProperty = "quillmoorHiddenLabel";

// A label beside the box, other than `own`, that has the box as its buddy: only a sibling
// makes Qt report the label relation.
bool hasOtherLabel(const QComboBox &box, const QLabel *own)
{
    for (QObject *child : box.parentWidget()->children()) {
        auto *label = qobject_cast<QLabel *>(child);
        if (label && label != own && label->buddy() == &box)
            return true;
    }
    return false;
}

} // namespace

ComboBoxLabels::ComboBoxLabels(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

QLabel *ComboBoxLabels::hiddenLabel(const QComboBox *box)
{
    return box ? box->property(hiddenLabelProperty).value<QPointer<QLabel>>().data() : nullptr;
}

void ComboBoxLabels::label(QComboBox *box)
{
    if (!box)
        return;
    QLabel *own = hiddenLabel(box);
    QWidget *parent = box->parentWidget();
    const QString name = box->accessibleName();
    if (name.isEmpty() || !parent || hasOtherLabel(*box, own)) {
        delete own;
        return;
    }
    if (!own) {
        own = new QLabel(parent);
        own->setTextFormat(Qt::PlainText);
        own->setBuddy(box);
        // Gone with the box even when its parent stays.
        connect(box, &QObject::destroyed, own, &QObject::deleteLater);
        // Guarded: the label may go with a former parent.
        box->setProperty(hiddenLabelProperty, QVariant::fromValue(QPointer<QLabel>(own)));
    } else if (own->parentWidget() != parent) {
        own->setParent(parent);
    }
    // Hidden explicitly, so that showing the parent leaves it hidden.
    own->hide();
    if (own->accessibleName() != name) {
        // A buddy's "&" would mark a shortcut letter.
        own->setText(QString(name).replace(u'&', QStringLiteral("&&")));
        own->setAccessibleName(name);
    }
}

bool ComboBoxLabels::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QComboBox *>(watched))
            label(box);
    }
    return false;
}
