/*
 * Checks that what each typed setter of EmailTemplate writes comes back unchanged, through its
 * getter and by attribute name, after a save and a load in a second context.
 */
#include "core/model/EmailTemplate.h"

#include "tests/core/model/RecordTesting.h"

#include <gtest/gtest.h>

using namespace RecordTesting;

TEST(EmailTemplate, attributes_round_trip_through_their_accessors)
{
    expectRoundTrip<EmailTemplate>({
        ACCESSOR(EmailTemplate, uuid, setUuid, uuid(0)),
        ACCESSOR(EmailTemplate, modifiedAt, setModifiedAt, instant(1)),
        ACCESSOR(EmailTemplate, kindRaw, setKindRaw, qint16(102)),
        ACCESSOR(EmailTemplate, languageCode, setLanguageCode, text(3)),
        ACCESSOR(EmailTemplate, subject, setSubject, text(4)),
        ACCESSOR(EmailTemplate, body, setBody, text(5)),
    });
}
