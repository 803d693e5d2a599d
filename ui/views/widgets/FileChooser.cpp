#include "ui/views/widgets/FileChooser.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QList>
#include <QPointer>

namespace {

// While a dialog is being made: its places list's selection model says nothing. The list gets
// its selection model and then its row delegate, after which it makes its first row current;
// each child added to the list silences the selection model it has by then (the new one is
// still being made as it is added, so it can't be told by its type yet). Its signals come
// back as the dialog is done: the row is current by then, and the list never heard of it.
class QuietPlaces : public QObject
{
public:
    QuietPlaces() { qApp->installEventFilter(this); }

    ~QuietPlaces() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QItemSelectionModel> &selection : std::as_const(m_silenced)) {
            if (selection)
                selection->blockSignals(false);
        }
    }

    QuietPlaces(const QuietPlaces &) = delete;
    QuietPlaces &operator=(const QuietPlaces &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ChildAdded || !watched->inherits("QSidebar"))
            return false;
        QItemSelectionModel *selection = static_cast<QAbstractItemView *>(watched)->selectionModel();
        if (selection && !selection->signalsBlocked()) {
            selection->blockSignals(true);
            m_silenced.append(selection);
        }
        return false;
    }

private:
    QList<QPointer<QItemSelectionModel>> m_silenced;
};

} // namespace

QFileDialog *FileChooser::make(QWidget *parent, const QString &title)
{
    const QuietPlaces quiet;
    return new QFileDialog(parent, title);
}
