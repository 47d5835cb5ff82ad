/*
 * Checks that the places describing the income tables agree: the column catalog, the record
 * layouts, the database schema and the kind descriptions. The plain tests compare the in-memory
 * descriptions with each other and with fixed values, while the CatalogSchemaTest ones open a
 * database first and compare the catalog with the real tables. One of those sends a record through
 * the generated insert and back through the generic reader, which ties layout, catalog and schema
 * together. A column added, moved or retyped in one place therefore has to be changed in the
 * others, and some counts and lists here have to follow.
 */
#include "ColumnCatalog.h"
#include "IncomeRecords.h"
#include "ModCommonFixture.h"
#include "ImportRules.h"
#include "RecordIO.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// The literals contain Chinese text, so they are decoded as UTF-8; Latin-1 would turn each such
// character into several wrong ones.
QString S(const char* s) { return QString::fromUtf8(s); }

template <class R>
QStringList layoutColumns()
{
    QStringList c;
    for (const auto& f : R::layout().fields) c << QString::fromLatin1(f.name);
    return c;
}
}  // namespace

TEST(ColumnCatalog, ExpandTableColumns)
{
    // The table name is given in lower case on purpose: the lookup must not depend on case.
    const QString qynj = ExpandTableColumns(S("qynjb"), S("*"));
    EXPECT_TRUE(qynj.startsWith(S("KJYWRBM, GH, XM, ZZLX")));
    EXPECT_TRUE(qynj.endsWith(S("GXBZ, ZCYF")));
    EXPECT_EQ(qynj.split(S(", ")).size(), 24);
    // An unknown table leaves the text as it was, so "*" comes back as "*".
    EXPECT_EQ(ExpandTableColumns(S("NOSUCHTABLE"), S("*")), S("*"));
    // A list that already names its columns is passed through and not replaced by the table's full
    // list.
    EXPECT_EQ(ExpandTableColumns(S("SBCB"), S("KJYWRBM, WYSBH")), S("KJYWRBM, WYSBH"));
    // The blanks around the text are dropped and the alias is repeated before every column, not
    // only the first.
    EXPECT_EQ(ExpandTableColumns(S("SBCB"), S(" a.* ")), S("a.KJYWRBM, a.WYSBH, a.LBID, a.GXBZ"));
    EXPECT_EQ(CatalogTables().size(), 23);
}

// Each record's layout is its table's catalog columns in catalog order with the catalog's types
// and lengths; only the foreign-wage record leaves two columns out.
TEST(ColumnCatalog, RecordsFollowTheCatalog)
{
    // Generic because every record has a layout type of its own. The second argument names the
    // catalog columns the record is allowed to lack; an empty list demands all of them.
    auto expectFollows = [](const auto& l, const QStringList& left) {
        SCOPED_TRACE(l.table);
        QStringList cols = *CatalogColumns(QString::fromLatin1(l.table));
        // Removing the permitted omissions leaves the others in catalog order, so the list
        // comparison below checks names, number and order at once.
        for (const QString& c : left) cols.removeAll(c);
        QStringList names;
        for (const auto& f : l.fields) names << QString::fromLatin1(f.name);
        EXPECT_EQ(names, cols);
        // The layout must itself report the same omissions, so a column cannot be dropped from a
        // record without being declared here.
        EXPECT_EQ(l.missing(), left);
        const QList<TCatalogColumn>& defs = *CatalogColumnDefs(QString::fromLatin1(l.table));
        for (const auto& f : l.fields) {
            // Searched by name, because after an omitted column the positions in the layout and in
            // the catalog no longer match.
            const auto it = std::find_if(defs.begin(), defs.end(),
                                         [&](const TCatalogColumn& d) { return d.name == QLatin1String(f.name); });
            // Needed before the iterator is used. A failure leaves only the lambda, and the next
            // record is still examined.
            ASSERT_NE(it, defs.end());
            EXPECT_EQ(f.type, it->type) << f.name;
            EXPECT_EQ(f.maxLen, it->maxLen) << f.name;
        }
    };
    expectFollows(TRec_ZCGZXJ::layout(), {});
    expectFollows(TRec_WJRYXJ::layout(), {S("SKFDXS"), S("SKFDJE")});
    expectFollows(TRec_QNYCXJJ::layout(), {});
    expectFollows(TRec_WZSGRSYJJ::layout(), {});
    expectFollows(TRec_TSHYGZXJ::layout(), {});
    expectFollows(TRec_NTBC::layout(), {});
    expectFollows(TRec_JCHTBC::layout(), {});
    expectFollows(TRec_GPQQXQ::layout(), {});
    expectFollows(TRec_QYNJ::layout(), {});
    expectFollows(TRec_TQTX::layout(), {});
    // The comparisons above would not notice the same change made to both catalog and layout, so a
    // few lengths and types are also held to fixed values.
    EXPECT_EQ(TRec_ZCGZXJ::layout().fields[size_t(TRec_ZCGZXJ::layout().indexOf(S("XM")))].maxLen, 100);
    EXPECT_EQ(TRec_WJRYXJ::layout().fields[size_t(TRec_WJRYXJ::layout().indexOf(S("ZCYF")))].maxLen, 0);
    EXPECT_EQ(TRec_WJRYXJ::layout().fields[size_t(TRec_WJRYXJ::layout().indexOf(S("JNTS")))].type, FieldType::Float);
    // The writers' columns: all but identity, period, pay month and entry month.
    EXPECT_EQ(CatalogUpdateColumns(S("QYNJB")),
              (QStringList{S("YFGZ"), S("QYJFE"), S("FYKCBZ"), S("YNSSDE"), S("SL"), S("SSKCS"), S("YNSE"), S("JMSE"),
                           S("YSBSRE"), S("CBYNSE"), S("CBBZ"), S("SJYNSE"), S("WYSBH"), S("GXBZ")}));
}

// Texts are cut to the column's length in GBK bytes (two a Chinese character), never inside one.
TEST(ColumnCatalog, TextsAreCutToTheColumnsGbkBytes)
{
    const auto& l = TRec_ZCGZXJ::layout();
    TRec_ZCGZXJ r;
    const QString name60 = QString(60, QChar(0x5F20));   // 60 × "张": 120 bytes
    // set returns true although the text is shortened, so a caller cannot learn of the cut from
    // the result.
    ASSERT_TRUE(l.set(r, S("XM"), name60));
    EXPECT_EQ(r.XM, QString(50, QChar(0x5F20)));          // XM holds 100 bytes
    ASSERT_TRUE(l.set(r, S("SDXM"), S("a张b")));        // 4 bytes: "a张b" fits exactly
    EXPECT_EQ(r.SDXM, S("a张b"));
    // The cut goes back to the last whole character, so the stored text may be shorter than the
    // limit: here 3 of the 4 bytes are used.
    ASSERT_TRUE(l.set(r, S("SDXM"), S("abc张")));       // 5 bytes: the character would be cut in half
    EXPECT_EQ(r.SDXM, S("abc"));
}

// Adds nothing to the base fixture but a name for the group. The database is not opened by it, so
// each test calls OpenDatabase() before touching a table.
class CatalogSchemaTest : public ModCommonTest {};

// Every catalog column exists in its table of the schema, and in the catalog's order. The
// early-retirement table is created by the schema upgrade in an order of its own (the reason
// queries never rely on the file's order): there only presence is required.
TEST_F(CatalogSchemaTest, CatalogColumnsExistInSchemaInOrder)
{
    OpenDatabase();
    for (const QString& table : CatalogTables()) {
        const bool ordered = table != S("TQTXBTB");
        ASSERT_TRUE(TableIsExist(table)) << table.toStdString();
        QStringList fields = TableFields(table);
        // Both sides are put in upper case, so the schema's spelling of a column name does not
        // matter.
        for (QString& f : fields) f = f.toUpper();
        int last = -1;
        for (const QString& col : *CatalogColumns(table)) {
            const int at = int(fields.indexOf(col.toUpper()));
            EXPECT_GE(at, 0) << table.toStdString() << "." << col.toStdString() << " missing";
            if (ordered) {
                // Only rising positions are asked for, not adjacent ones: catalog columns found at
                // 0, 1 and 3 pass, and a schema table may hold further columns between them.
                EXPECT_GT(at, last) << table.toStdString() << "." << col.toStdString() << " out of order";
            }
            // A missing column has position -1 and must not become the reference, or the order
            // check of the next column would start over from the beginning.
            if (at >= 0) last = at;
        }
    }
}

// The schema's column types agree with the catalog's for the tables that have row records.
TEST_F(CatalogSchemaTest, CatalogTypesAgreeWithTheSchema)
{
    OpenDatabase();
    for (const TIncomeKindDesc& k : IncomeKinds()) {
        TADOQuery q;
        ASSERT_TRUE(ExecADOQuery(S("select name, type from pragma_table_info('%1')").arg(k.table), q, true));
        QHash<QString, QString> types;
        // The names are stored in upper case and looked up below with the catalog's spelling
        // unchanged, so the catalog has to write its names in upper case.
        for (q.First(); !q.Eof(); q.Next()) types.insert(q.Fields(0).AsString().toUpper(), q.Fields(1).AsString().toUpper());
        for (const TCatalogColumn& c : *CatalogColumnDefs(k.table)) {
            // A column the table lacks gives an empty type, which is in none of the accepted lists
            // and so fails below with the column's name.
            const QString t = types.value(c.name);
            // Numbers are NUMERIC (amounts) or REAL (day counts, exchange rates).
            const QStringList want = c.type == FieldType::Int     ? QStringList{S("INTEGER")}
                                     : c.type == FieldType::Float ? QStringList{S("NUMERIC"), S("REAL")}
                                                                  : QStringList{S("TEXT")};
            EXPECT_TRUE(want.contains(t)) << k.table.toStdString() << "." << c.name.toStdString() << " is "
                                          << t.toStdString();
        }
    }
}

// A record written with the generic insert reads back unchanged through the generic reader.
TEST_F(CatalogSchemaTest, RecordRoundTripThroughTheDatabase)
{
    OpenDatabase();
    TRec_ZCGZXJ r;
    r.KJYWRBM = S("A001");
    r.GH = S("007");
    r.XM = S("张三");
    r.ZZLX = 1;
    r.ZZHM = S("110101199001011234");
    r.SDXM = S("0101");
    r.QSRQ = EncodeDate(2009, 1, 1);
    r.ZZRQ = EncodeDate(2009, 1, 31);
    r.FFYF = S("200901");
    // 5000.5 has an exact binary form, so a difference after reading back comes from the
    // conversion and not from rounding.
    r.YFGZ = 5000.5;
    r.SL = 10;
    r.CBBZ = 0;
    r.GXBZ = 1;
    r.ZCYF = S("200901");
    TADOQuery q;
    QString msg;
    ASSERT_TRUE(ExecADOQuery(RecordInsertSQL<TRec_ZCGZXJ>(), q, false, RecordParams(r), &msg)) << msg.toStdString();
    // The columns are named through the catalog and not selected with "*", so the result has the
    // catalog's order whatever order the table was created in.
    ASSERT_TRUE(ExecADOQuery(S("SELECT ") + ExpandTableColumns(S("ZCGZXJMXB")) + S(" FROM ZCGZXJMXB"), q, true));
    ASSERT_FALSE(q.Eof());
    // A second, untouched record, so the values compared below can only come from the database.
    TRec_ZCGZXJ back;
    ReadRecord(q, back);
    EXPECT_EQ(back.XM, r.XM);
    EXPECT_EQ(back.ZZLX, 1);
    EXPECT_DOUBLE_EQ(back.YFGZ, 5000.5);
    EXPECT_DOUBLE_EQ(back.QSRQ, r.QSRQ);
    EXPECT_EQ(back.ZCYF, r.ZCYF);
}

namespace {
// The layout belongs to the record type, while a kind description knows its record only by name;
// fieldIndex uses this to get from the name to the type.
template <class R>
int layoutIndex(const QString& column)
{
    return R::layout().indexOf(column);
}

// A new record type needs a line here. Otherwise its kind ends at -2, and every column of the kind
// fails the test for an index of at least 0.
int fieldIndex(const QString& record, const QString& column)
{
    if (record == S("TRec_ZCGZXJ")) return layoutIndex<TRec_ZCGZXJ>(column);
    if (record == S("TRec_WJRYXJ")) return layoutIndex<TRec_WJRYXJ>(column);
    if (record == S("TRec_QNYCXJJ")) return layoutIndex<TRec_QNYCXJJ>(column);
    if (record == S("TRec_WZSGRSYJJ")) return layoutIndex<TRec_WZSGRSYJJ>(column);
    // QNBZ is accepted for this record without a lookup. The 0 only satisfies the test for
    // presence and is not the column's position.
    if (record == S("TRec_TSHYGZXJ")) return column == S("QNBZ") ? 0 : layoutIndex<TRec_TSHYGZXJ>(column);
    if (record == S("TRec_NTBC")) return layoutIndex<TRec_NTBC>(column);
    if (record == S("TRec_JCHTBC")) return layoutIndex<TRec_JCHTBC>(column);
    if (record == S("TRec_GPQQXQ")) return layoutIndex<TRec_GPQQXQ>(column);
    if (record == S("TRec_QYNJ")) return layoutIndex<TRec_QYNJ>(column);
    if (record == S("TRec_TQTX")) return layoutIndex<TRec_TQTX>(column);
    return -2;
}
}  // namespace

// The kind descriptions agree with the records, the catalog, the import templates and each other.
TEST(ColumnCatalog, KindDescriptionsAreConsistent)
{
    ASSERT_EQ(IncomeKinds().size(), 10);
    QSet<QString> codes;
    for (const TIncomeKindDesc& k : IncomeKinds()) {
        EXPECT_NE(CatalogColumns(k.table), nullptr) << k.table.toStdString();
        if (k.ruleKey != S("QYNJ")) {   // the annuity template has no title
            // Goes from key to title and back to the key, which fails if two templates share a
            // title or a key has none.
            EXPECT_EQ(TDrGZSZ::GetTemplateByTitle(TDrGZSZ::GetTemplateTitle(k.ruleKey)), k.ruleKey);
        }
        EXPECT_GT(TDrGZSZ().ItemCount(k.ruleKey), 0);
        // Compares addresses: both lookups must return the entry of the shared list itself and not
        // a copy.
        EXPECT_EQ(IncomeKindByNo(k.kindNo), &k);
        EXPECT_EQ(IncomeKindByItem(k.itemCode), &k);
        codes.insert(k.funcCode);
        // Fatal because columns[0] is read next, which needs a list that is not empty.
        ASSERT_GE(k.columns.size(), 15) << k.table.toStdString();
        EXPECT_EQ(k.columns[0].field, S("GH"));
        EXPECT_TRUE(k.columns[0].fixedBand);
        for (const TKindColumn& c : k.columns)
            EXPECT_GE(fieldIndex(k.recordName, c.field), 0) << k.table.toStdString() << " " << c.field.toStdString();
    }
    // A set drops duplicates, so ten codes left from ten kinds mean that no two kinds share a
    // function code.
    EXPECT_EQ(codes.size(), 10);
    EXPECT_EQ(IncomeKindByTitle(S("全年一次性奖金收入明细表"))->kindNo, int(kindQNYCXJJ));
    // The lower-case name shows that the lookup by table ignores case, as the column lookup does.
    EXPECT_TRUE(IncomeKindByTable(S("gpqqxqsrmxb"))->headerKind.isEmpty());
}

// What each kind's description tells the generic code, as the kinds behave.
TEST(ColumnCatalog, KindDifferences)
{
    using D = TKindDeduction;
    // The rows below fill these members by position, so a new member has to be added at the same
    // place in each row. Neighbouring bools can be swapped without a compile error.
    struct Expected {
        int kindNo;
        bool yearKind, paged, wholeMonth;
        D deduction;
        bool declaredTax, columnEditAsksMonth, typedDeduction, rowsOnPage;
        int lineMsg;
        bool linePayMonth, textExport, xml, monthLayout, payMonthAlone;
    };
    const Expected table[] = {
        {kindZCGZXJ, false, true, false, D::Resident, false, true, true, false, 6301063, true, true, true, false, false},
        {kindWJRYXJ, false, true, false, D::NonResident, true, true, false, false, 6301043, false, true, true, false, false},
        {kindQNYCXJJ, false, true, false, D::None, false, false, false, true, 6301063, false, true, true, true, false},
        {kindWZSGRSYJJ, false, false, false, D::NonResident, true, false, false, false, 6301043, false, true, true, false,
         false},
        {kindTSHYGZXJ, true, false, true, D::None, false, false, false, false, 6301043, false, true, true, false, true},
        {kindNTBC, false, false, false, D::Resident, false, false, false, false, 6301043, false, true, true, false, true},
        {kindJCHTBC, false, false, false, D::None, false, false, true, false, 6301043, false, true, true, false, true},
        {kindGPQQXQ, false, false, false, D::None, false, false, false, false, 6301043, false, false, true, false, true},
        {kindQYNJ, false, false, true, D::None, false, false, false, false, 6301043, false, true, false, false, true},
        {kindTQTX, false, false, false, D::Resident, false, false, true, false, 6301043, false, true, true, false, true},
    };
    // A kind added to the list without a row of expected values fails here.
    ASSERT_EQ(std::size(table), size_t(IncomeKinds().size()));
    for (const Expected& e : table) {
        const TIncomeKindDesc* k = IncomeKindByNo(e.kindNo);
        ASSERT_NE(k, nullptr) << e.kindNo;
        SCOPED_TRACE(k->table.toStdString());
        EXPECT_EQ(k->yearKind, e.yearKind);
        EXPECT_EQ(k->pagedList, e.paged);
        EXPECT_EQ(k->listsWholeMonth, e.wholeMonth);
        // Derived, not tabulated: TSHYGZXJ lists the whole month but is the year kind, so it gives
        // false, and only QYNJ gives true.
        EXPECT_EQ(k->declaredByPeriod, e.wholeMonth && !e.yearKind);   // the annuity alone
        EXPECT_EQ(k->newRowDeduction, e.deduction);
        EXPECT_EQ(k->taxFromDeclared, e.declaredTax);
        EXPECT_EQ(k->columnEditAsksMonth, e.columnEditAsksMonth);
        EXPECT_EQ(k->typedDeduction, e.typedDeduction);
        EXPECT_EQ(k->rowsOnPage, e.rowsOnPage);
        EXPECT_EQ(k->importLineMsg, e.lineMsg);
        EXPECT_EQ(k->importPayMonthPeriod, e.linePayMonth);
        EXPECT_EQ(k->exportsStandardDeduction, e.yearKind);
        EXPECT_EQ(k->textExport, e.textExport);
        // Only whether an element name exists is compared, not the name itself; QYNJ is the one
        // kind expected to have none.
        EXPECT_EQ(!k->xmlElement.isEmpty(), e.xml);
        EXPECT_EQ(!k->monthExportLayout.isEmpty(), e.monthLayout);
        EXPECT_EQ(k->payMonthAlone, e.payMonthAlone);
        // Only the one-off kinds have a one-off process, each with its own message for a repeated row.
        EXPECT_EQ(k->oneOff.existsMsg != 0, e.payMonthAlone && !e.yearKind);
    }
    // The one-off dialogs: who needs the month's wage, and which drop-downs they show.
    EXPECT_EQ(IncomeKindByNo(kindNTBC)->onceDialog.wageMsg, 6309013);
    EXPECT_TRUE(IncomeKindByNo(kindNTBC)->onceDialog.wageRequired);
    EXPECT_EQ(IncomeKindByNo(kindQYNJ)->onceDialog.wageMsg, 6305012);
    // QYNJ has a wage message but does not require the wage, unlike NTBC above, so the presence of
    // a message must not be taken as the requirement.
    EXPECT_FALSE(IncomeKindByNo(kindQYNJ)->onceDialog.wageRequired);
    EXPECT_TRUE(IncomeKindByNo(kindQYNJ)->onceDialog.pickedRate);
    EXPECT_TRUE(IncomeKindByNo(kindGPQQXQ)->onceDialog.pickedMonths);
    // These are C strings, so their characters are compared; EXPECT_EQ would compare the pointers.
    // The two kinds name different controls for the same field.
    EXPECT_STREQ(IncomeKindByNo(kindJCHTBC)->onceDialog.deductionCombo, "lbFYKCBZ");
    EXPECT_STREQ(IncomeKindByNo(kindTQTX)->onceDialog.deductionCombo, "cbxFYKCBZ");
}
