#pragma once

#include "core/store/ObjectModel.h"
#include "core/store/Record.h"

// A small schema for the store's tests and benchmark: clients with contact
// persons (cascade) and documents (nullify), documents with line items
// (cascade) and line items with sub-lines (a self-relationship), e-mail
// templates stamped through `modifiedAt`, and a Sample entity with one
// attribute of every type.
namespace TestModel {

const ObjectModel &model();

// A record class for insertNew<T>() and fetchAs<T>().
class Client : public Record
{
public:
    static constexpr auto entityName = "Client";

    [[nodiscard]] QString name() const { return stringValue(u"name"); }
    void setName(const QString &name) { setStringValue(u"name", name); }
};

} // namespace TestModel
