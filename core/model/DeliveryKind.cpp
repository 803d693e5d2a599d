#include "core/model/DeliveryKind.h"

#include <QCoreApplication>

std::optional<DeliveryKind> deliveryKindFromRawValue(int rawValue)
{
    for (DeliveryKind value : allDeliveryKinds) {
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(DeliveryKind value)
{
    switch (value) {
    case DeliveryKind::none:
        return QCoreApplication::translate("DeliveryKind", "None");
    case DeliveryKind::deliveryDate:
        return QCoreApplication::translate("DeliveryKind", "Delivery date");
    case DeliveryKind::serviceDate:
        return QCoreApplication::translate("DeliveryKind", "Service date");
    case DeliveryKind::deliveryPeriod:
        return QCoreApplication::translate("DeliveryKind", "Delivery period");
    case DeliveryKind::servicePeriod:
        return QCoreApplication::translate("DeliveryKind", "Service period");
    }
    return {};
}
