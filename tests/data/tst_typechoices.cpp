// The filter box's type list: made from the counts the load keeps, and each entry's count is
// exactly what its filter shows.
#include "MeasurementTable.h"
#include "TypeChoices.h"

#include <QTest>

using namespace kiv;

namespace {

// Keyword forms in and out of text blocks, texts that are no keyword, case variants.
QByteArray Report(int repeat) {
    // Each repeat holds keyword lines with and without -C, a lowercase "tol", a TXT block whose
    // taken-in lines include one starting with CIR, and an unknown XYZ keyword, so every counting
    // rule is exercised 40 times.
    QByteArray text = "VER,3.0\n";
    for (int i = 0; i < repeat; ++i)
        text += "CIR,C1,1\nCIR-C,C2,1\nTOL,T1,0.1\ntol,t2\nPT,P1\n"
                "TXT,T,,,,,,,,3\nCIR,inside a block\n,continued\nTOL-C\n"
                "XYZ,other\nPT-C,P2\n\n";
    return text;
}

// Keeps only each entry's filter text, so one comparison checks both which entries appear and
// their order.
QStringList Names(const std::vector<TypeChoice>& choices) {
    QStringList names;
    for (const TypeChoice& choice : choices)
        names << QString::fromStdString(choice.filter);
    return names;
}

} // namespace

class TestTypeChoices : public QObject {
    Q_OBJECT
  private slots:
    void choicesMatchTheFilter_data() {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<size_t>("chunkBytes");
        QTest::newRow("one chunk") << 1u << size_t(0);
        // Three threads on 97-byte chunks split the report into many pieces, so the counts the
        // load keeps must add up across chunk borders the same as in one chunk.
        QTest::newRow("many chunks") << 3u << size_t(97);
    }
    void choicesMatchTheFilter() {
        QFETCH(unsigned, threads);
        QFETCH(size_t, chunkBytes);
        const QByteArray bytes = Report(40);
        MeasurementTable table;
        table.LoadFromBytes(ByteBuffer(std::string_view(bytes.constData(), size_t(bytes.size()))), ',', nullptr,
                            LoadOptions{threads, chunkBytes});
        const std::vector<TypeChoice> choices = TypeChoices(table);
        // Each base type is followed by its -C form and then a star entry, while "tol" and XYZ get
        // no entry of their own.
        QCOMPARE(Names(choices), (QStringList{"PT", "PT-C", "PT*", "CIR", "CIR-C", "CIR*", "TXT", "VER", "TOL",
                                              "TOL-C", "TOL*"}));
        // Applying each entry's own filter ties the listed count to what SetFilter actually shows,
        // so the list cannot drift from the filter's matching.
        for (const TypeChoice& choice : choices) {
            table.SetFilter(choice.filter);
            QVERIFY2(table.RecordCount() == choice.rows,
                     qPrintable(QString("%1: %2 listed, %3 shown")
                                    .arg(QString::fromStdString(choice.filter))
                                    .arg(choice.rows)
                                    .arg(table.RecordCount())));
        }
        QCOMPARE(choices[3], (TypeChoice{"CIR", 80})); // 40 inside text blocks: their TYPE still reads CIR
        // A new load counts afresh; an emptied table lists nothing.
        table.LoadFromBytes(ByteBuffer(std::string_view("PT,1\n")));
        QCOMPARE(Names(TypeChoices(table)), QStringList{"PT"});
        table.EmptyDataSet();
        QVERIFY(TypeChoices(table).empty());
    }

    void differingInCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::newRow("lower case") << "tol" << "TOL";
        QTest::newRow("mixed, with -C") << "Cir-c" << "CIR-C";
        QTest::newRow("with a star") << "cir*" << "CIR*";
        QTest::newRow("exact: nothing to hint") << "TOL" << "";
        QTest::newRow("no such type") << "xyz!!" << "";
        QTest::newRow("empty") << "" << "";
    }
    void differingInCase() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        // A hint comes back only when the text equals an entry's filter ignoring case but not
        // exactly, so exact, unknown and empty text all give nothing.
        const std::vector<TypeChoice> choices{{"CIR", 3}, {"CIR-C", 1}, {"CIR*", 4}, {"TOL", 318}};
        const auto choice = ChoiceDifferingInCase(choices, text.toStdString());
        // An absent choice becomes an empty string, which matches the empty expected column.
        QCOMPARE(choice ? QString::fromStdString(choice->filter) : QString(), found);
    }
};

QTEST_MAIN(TestTypeChoices)
#include "tst_typechoices.moc"
