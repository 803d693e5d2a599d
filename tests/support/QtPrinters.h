#pragma once

// GoogleTest printers for the Qt value types that tests compare.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <concepts>
#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << "QByteArray(\"" << value.toStdString() << "\")";
}

inline void PrintTo(const QUuid &value, std::ostream *os)
{
    *os << value.toString(QUuid::WithoutBraces).toStdString();
}

inline void PrintTo(const QDate &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODate).toStdString();
}

inline void PrintTo(const QDateTime &value, std::ostream *os)
{
    *os << value.toString(Qt::ISODateWithMs).toStdString();
}

// Rows of parameterised tables print as their name, so that a failure names the row rather
// than dumping its bytes. Found by argument-dependent lookup, so rows declared in an unnamed
// namespace need `using ::PrintTo;` inside it.
template<typename Row>
concept NamedRow = std::convertible_to<decltype(Row::name), const char *>;

template<NamedRow Row>
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}
