#include "ui/views/widgets/Choices.h"

#include <QLocale>

const QList<Country> &Choices::countries()
{
    // Function statics: initialised once, safely from any thread.
    static const QList<Country> list = Countries::all(QLocale());
    return list;
}

const QList<Currency> &Choices::currencies()
{
    static const QList<Currency> list = Currencies::all(QLocale());
    return list;
}
