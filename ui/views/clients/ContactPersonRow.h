#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class ContactPerson;
class QLineEdit;
class QToolButton;

// One contact person of an organisation in the client editor: name and role on one line,
// e-mail and phone on the next, and a button that removes the person at once. Every field
// writes its attribute as typed; refresh() shows the record without touching a field that
// already shows its value.
class ContactPersonRow : public QWidget
{
    Q_OBJECT

public:
    // `contact` must outlive the row; `remove` deletes it.
    ContactPersonRow(ContactPerson *contact, std::function<void()> remove, QWidget *parent = nullptr);

    [[nodiscard]] ContactPerson *contact() const { return m_contact; }
    [[nodiscard]] QUuid contactID() const { return m_contactID; }
    [[nodiscard]] QLineEdit *nameField() const { return m_name; }
    [[nodiscard]] QLineEdit *roleField() const { return m_role; }
    [[nodiscard]] QLineEdit *emailField() const { return m_email; }
    [[nodiscard]] QLineEdit *phoneField() const { return m_phone; }
    [[nodiscard]] QToolButton *removeButton() const { return m_remove; }

    void refresh();
    // The contact's place in the list, from 1, which names its controls while it has no name.
    void setNumber(qsizetype number);

private:
    void showNames();

    ContactPerson *const m_contact;
    const QUuid m_contactID;
    QLineEdit *const m_name;
    QLineEdit *const m_role;
    QLineEdit *const m_email;
    QLineEdit *const m_phone;
    QToolButton *const m_remove;
    qsizetype m_number = 0;
};
