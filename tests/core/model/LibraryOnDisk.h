#pragma once

#include "core/model/DataModel.h"
#include "core/store/Store.h"

#include <QTemporaryDir>

// A library of the app's model in a folder of its own, as a reader on another thread needs
// one; it never looks for other writers.
struct LibraryOnDisk
{
    QTemporaryDir directory;
    Store store {DataModel::model(), Store::Location::directory(directory.path()), quiet()};
    Context *context = store.viewContext();

    static Store::Options quiet()
    {
        Store::Options options;
        options.remoteChangePollIntervalMs = 0;
        return options;
    }
};
