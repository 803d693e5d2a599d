#pragma once

#include "ui/views/widgets/RecordInspector.h"

class ClientEditor;
class ClientsModel;

// The clients screen's inspector column: the client editor for the one selected client, "No
// Client Selected" when nothing (or a client that no longer exists) is selected, and for
// several clients their count with a delete action.
class ClientInspector : public RecordInspector
{
    Q_OBJECT

public:
    // `model` is not owned and must outlive the inspector.
    explicit ClientInspector(ClientsModel *model, QWidget *parent = nullptr);

    // Null unless one existing client is selected.
    [[nodiscard]] ClientEditor *editor() const;

protected:
    [[nodiscard]] QWidget *makeEditor(Record *record) override;
    void showCount(qsizetype count) override;

private:
    ClientsModel *const m_model;
};
