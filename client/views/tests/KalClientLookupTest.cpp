/*
 * Follows a client lookup from typed text to shown text: KalParseClientText makes a query,
 * KalFindClients runs it on a FileSet, and KalClientText formats a row. The parsing, text and
 * result functions are checked on plain values. The store test starts without the client table,
 * defines it, saves three clients and then queries them, so its steps depend on their order.
 */
#include "KalClientLookup.h"

#include "KalTestSupport.h"
#include "Table.h"
#include "TableZugriff.h"

#include <gtest/gtest.h>

namespace {

TEST(KalClientLookupTest, TypedTextsBecomeConditions)
{
    KalClientQuery number = KalParseClientText("4711");
    EXPECT_TRUE(number.byNumber);
    EXPECT_TRUE(number.valid);
    EXPECT_EQ(number.number, 4711);
    EXPECT_FALSE(KalParseClientText("99999999999999999999999").valid);   // no overflow
    // 2^32 is one more than 32 bits can hold; a parser that wrapped would read it as client 0.
    EXPECT_FALSE(KalParseClientText("4294967296").valid);
    KalClientQuery name = KalParseClientText("Alp,Be,x");
    EXPECT_FALSE(name.byNumber);
    EXPECT_EQ(name.name, "Alp");
    // Only the first comma separates the names, so the second stays in the first name.
    EXPECT_EQ(name.firstName, "Be,x");
    KalClientQuery only = KalParseClientText("M\xFC");   // converted to the DOS code page
    EXPECT_EQ(only.name, "M\x81");
    EXPECT_EQ(only.firstName, "");
}

TEST(KalClientLookupTest, TextsOfAClient)
{
    KalClientRow row{4711, "  Alpha  ", "Beta  "};
    EXPECT_EQ(KalClientText(row, "Zumo"), "Alpha,Beta (4711 Zumo)");
    // The stored names are trimmed on both sides, the passed text is not: its leading blank gives
    // two blanks after the number.
    EXPECT_EQ(KalClientText(row, " Fendral"), "Alpha,Beta (4711  Fendral)");
    KalClientRow dos{12, "M\x81ller", ""};
    EXPECT_EQ(KalClientText(dos, "Zumo"), "M\xFCller, (12 Zumo)");
}

TEST(KalClientLookupTest, ResultsOfLookupAndNewEntry)
{
    EXPECT_EQ(KalLookupResult(0, 5), 5);
    EXPECT_EQ(KalLookupResult(5, 0), 5);
    EXPECT_EQ(KalLookupResult(5, 5), 5);
    // Zero on one side yields the other side's value; two different non-zero values yield -1.
    EXPECT_EQ(KalLookupResult(5, 6), -1);
    EXPECT_EQ(KalNewEntryResult(5, 0), 5);
    EXPECT_EQ(KalNewEntryResult(5, 5), 5);
    EXPECT_EQ(KalNewEntryResult(0, 6), 6);
    EXPECT_EQ(KalNewEntryResult(5, 6), -1);
}

class KalClientLookupStoreTest : public KalFixture {};

TEST_F(KalClientLookupStoreTest, FindsClientsByNumberAndNamePrefixesAndNothingWithoutTheTable)
{
    FileSet* clients = DataBase::GetFileset(2);
    ASSERT_NE(clients, nullptr);
    EXPECT_TRUE(KalFindClients(clients, KalParseClientText("4711")).empty());   // no table yet
    EXPECT_TRUE(KalFindClients(nullptr, KalParseClientText("4711")).empty());
    TableInfo::Definition d;
    d.table = kClientMasterTable;
    d.version = 1;
    d.name = "ClientMasterTable";
    d.fields = {{short(kClientNumberField), 97, 4, "Nummer"},
                {short(kClientNameField), 90, 30, "Name"},
                {short(kClientFirstNameField), 90, 30, "Vorname"}};
    d.primary = {short(kClientNumberField)};
    ASSERT_NE(clients->DefineTable(d), nullptr) << TakeErrorText();
    struct Row {
        int32_t number;
        const char *name, *first;
    };
    for (Row r : {Row{4711, "Alpha", "Beta"}, Row{4712, "Alpine", "Carl"}, Row{815, "Berg", "Anna"}}) {
        Table* t = clients->GetTable(kClientMasterTable, &r.number);
        ASSERT_NE(t, nullptr);
        (*t)(kClientNameField) << r.name;
        (*t)(kClientFirstNameField) << r.first;
        ASSERT_EQ(t->save(), 0) << TakeErrorText();
        clients->FreeTable(t);
    }
    auto one = KalFindClients(clients, KalParseClientText("4711"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(KalClientText(one[0], "Zumo"), "Alpha,Beta (4711 Zumo)");
    EXPECT_EQ(KalFindClients(clients, KalParseClientText("Alp")).size(), 2u);
    // Both prefixes must match: Alpine, Carl stays and Alpha, Beta drops out.
    EXPECT_EQ(KalFindClients(clients, KalParseClientText("Alp,C")).size(), 1u);
    // The third argument caps the hits: two clients match, one is returned.
    EXPECT_EQ(KalFindClients(clients, KalParseClientText("Alp"), 1).size(), 1u);
    EXPECT_TRUE(KalFindClients(clients, KalParseClientText("Zed")).empty());
    EXPECT_TRUE(KalFindClients(clients, KalParseClientText("99999999999")).empty());
}

}   // namespace
