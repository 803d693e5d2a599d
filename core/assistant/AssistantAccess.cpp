/*
 * Turns a stored number back into an access level and gives each level its title and explanation,
 * translated when asked for. The switches have no default, so that a compiler can warn about a
 * level added without its texts.
 */
#include "core/assistant/AssistantAccess.h"

#include <QCoreApplication>

std::optional<AssistantAccess> assistantAccessFromRawValue(int rawValue)
{
    for (AssistantAccess value : allAssistantAccess) {
        // The :: is needed because the parameter hides the function of the same name.
        if (rawValue == ::rawValue(value))
            return value;
    }
    return std::nullopt;
}

QString title(AssistantAccess value)
{
    switch (value) {
    case AssistantAccess::readOnly:
        return QCoreApplication::translate("AssistantAccess", "Look only");
    case AssistantAccess::drafts:
        return QCoreApplication::translate("AssistantAccess", "Make invoices and quotes");
    case AssistantAccess::everything:
        return QCoreApplication::translate("AssistantAccess", "Everything");
    }
    // Reached when a number that matches no level was cast to the enum; the title is then empty.
    return {};
}

QString detail(AssistantAccess value)
{
    switch (value) {
    case AssistantAccess::readOnly:
        return QCoreApplication::translate(
            "AssistantAccess", "Find clients, invoices and figures. Change nothing.");
    case AssistantAccess::drafts:
        return QCoreApplication::translate("AssistantAccess",
            "Also make and change drafts, preview and export them, and prepare emails you send "
            "yourself.");
    case AssistantAccess::everything:
        return QCoreApplication::translate("AssistantAccess",
            "Also mark invoices sent, record payments and fill in your business details.");
    }
    return {};
}
