#pragma once

#include <QString>
#include <QStringView>

// Checks of what people type into e-mail, IBAN, BIC and UPI fields. They only
// answer: the text is never changed, and screens word their own warnings.
// Patterns count user-perceived characters, and their letter and digit ranges
// are ASCII only.
namespace Validation {

// Something "@" something "." and at least two characters, after trimming spaces
// and tabs; no white space and a single at sign.
[[nodiscard]] bool isValidEmail(QStringView text);

// Every white-space character removed, upper-cased ("ß" becomes "SS").
[[nodiscard]] QString compactIBAN(QStringView text);

// 15 to 34 characters, two letters, two digits, letters and digits, and the
// MOD 97-10 check; no table of national formats.
[[nodiscard]] bool isValidIBAN(QStringView text);

// Compacted: 4 + 2 letters, 2 letters or digits, optionally 3 more (8 or 11).
[[nodiscard]] bool isValidBIC(QStringView text);

// A handle of 2 to 256 letters, digits, ".", "_" or "-", "@", and a provider of a
// letter and 1 to 63 letters or digits; both letter cases.
[[nodiscard]] bool isValidUPI(QStringView text);

// The compact form in groups of four, valid or not: "DE89 3704 0044 0532 0130 00".
[[nodiscard]] QString groupedIBAN(QStringView text);

} // namespace Validation
