/*
 * Converts payment methods to and from their stored text and supplies the translated title of
 * each. The reverse lookup calls rawValue() for the methods in allPaymentMethods, so the texts are
 * written down only once.
 */
#include "core/model/PaymentMethod.h"

#include <QCoreApplication>

QString rawValue(PaymentMethod method)
{
    // These texts are what payments store, so they are not translated. Changing one would make
    // payments saved with the old text read as `other`.
    switch (method) {
    case PaymentMethod::bankTransfer:
        return QStringLiteral("bankTransfer");
    case PaymentMethod::cash:
        return QStringLiteral("cash");
    case PaymentMethod::card:
        return QStringLiteral("card");
    case PaymentMethod::paypal:
        return QStringLiteral("paypal");
    case PaymentMethod::cheque:
        return QStringLiteral("cheque");
    case PaymentMethod::other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<PaymentMethod> paymentMethodFromRawValue(QStringView rawValue)
{
    for (PaymentMethod method : allPaymentMethods) {
        // The comparison is case-sensitive: "cash" is found and "Cash" is not. A method left out
        // of allPaymentMethods would never be found here, even with a text above.
        if (rawValue == ::rawValue(method))
            return method;
    }
    return std::nullopt;
}

QString title(PaymentMethod method)
{
    // For display only; the wording can change without touching stored payments.
    switch (method) {
    case PaymentMethod::bankTransfer:
        return QCoreApplication::translate("PaymentMethod", "Bank transfer");
    case PaymentMethod::cash:
        return QCoreApplication::translate("PaymentMethod", "Cash");
    case PaymentMethod::card:
        return QCoreApplication::translate("PaymentMethod", "Card");
    case PaymentMethod::paypal:
        return QCoreApplication::translate("PaymentMethod", "PayPal");
    case PaymentMethod::cheque:
        return QCoreApplication::translate("PaymentMethod", "Cheque");
    case PaymentMethod::other:
        return QCoreApplication::translate("PaymentMethod", "Other");
    }
    return {};
}
