// The test server's multipart reader: every request the client's tests check
// passes through it, so a misread here would blame the client.

#include "Multipart.h"

#include <gtest/gtest.h>

using borvik::testserver::multipartBoundary;
using borvik::testserver::parseMultipart;

TEST(Multipart, ReadsTheFramingsTheClientSends)
{
    struct Case {
        const char* name;
        QByteArray body;
        QList<QByteArray> names, values;
        QList<QByteArray> fileNames; // empty entry = no file name
    };
    const QList<Case> cases = {
        {"text parts, value with CRLF inside",
         "--B\r\nContent-Disposition: form-data; name=\"query\"\r\nContent-Type: text/plain\r\n\r\nSELECT 1\r\nFROM t"
         "\r\n--B\r\nContent-Disposition: form-data; name=\"start\"\r\nContent-Type: text/plain\r\n\r\n0\r\n--B--\r\n",
         {"query", "start"}, {"SELECT 1\r\nFROM t", "0"}, {"", ""}},
        {"file part with a folded header, a doubled quote, data that resembles a delimiter",
         "--B\r\nContent-Disposition: form-data; name=\"file\";\r\n\tfilename=\"C:\\a \"\"b\"\".png\"\r\n"
         "Content-Type: image/png\r\n\r\n\x89PNG\r\n--Bx\r\n--B--\r\n",
         {"file"}, {"\x89PNG\r\n--Bx"}, {"C:\\a \"b\".png"}},
        {"lower-case header names, empty value, no final delimiter",
         "--B\r\ncontent-disposition: form-data; name=\"file\"; filename=\"x.pdf\"\r\n\r\n\r\n--B\r\n"
         "Content-Disposition: form-data; name=\"id\"\r\n\r\n42",
         {"file", "id"}, {"", "42"}, {"x.pdf", ""}},
    };
    for (const Case& c : cases) {
        const auto parts = parseMultipart(c.body, "B");
        ASSERT_TRUE(parts.has_value()) << c.name;
        ASSERT_EQ(parts->size(), c.names.size()) << c.name;
        for (qsizetype i = 0; i < parts->size(); ++i) {
            const auto& p = (*parts)[i];
            EXPECT_EQ(p.name, c.names[i]) << c.name;
            EXPECT_EQ(p.data, c.values[i]) << c.name;
            EXPECT_EQ(p.fileName.value_or(QByteArray()), c.fileNames[i]) << c.name;
        }
    }
}

TEST(Multipart, RefusesBodiesWithoutTheBoundary)
{
    EXPECT_FALSE(parseMultipart("query=SELECT+1", "B").has_value());
    EXPECT_FALSE(parseMultipart("--B\r\nContent-Disposition: form-data; name=\"a\"", "B").has_value());
    EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=0A1B_Synapse_boundary"), "0A1B_Synapse_boundary");
    EXPECT_EQ(multipartBoundary("Multipart/Form-Data; charset=x; boundary=\"q b\""), "q b");
    EXPECT_EQ(multipartBoundary("application/x-www-form-urlencoded"), "");
}
