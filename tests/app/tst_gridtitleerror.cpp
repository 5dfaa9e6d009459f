// A title click that the query layer refuses reaches the application's error report, and the
// program goes on: the grid has no error handling of its own.
#include "LastResortWatch.h"
#include "QueryDataSet.h"
#include "YornDBControls.h"

#include <QHeaderView>
#include <QTest>

class TestGridTitleError : public QObject {
    Q_OBJECT
  private slots:
    void unnamedColumnClickReachesTheApplication();
};

void TestGridTitleError::unnamedColumnClickReachesTheApplication() {
    QStringList messages;
    KivApplication::SetErrorBox([&](const QString& message, bool) { messages << message; });
    QueryDataSet query;
    query.SetFieldNames({"A", ""});
    query.AppendRecord({"b", 1});
    query.AppendRecord({"a", 2});
    query.SetActive(true);
    DataSource source;
    source.SetDataSet(&query);
    TyornDBGrid grid;
    grid.SetDataSource(&source);
    grid.SetOptions(TDBGridOptions(dgTitles) | dgColLines | dgRowLines | dgRowSelect | dgTitleClick);
    grid.resize(300, 120);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    QHeaderView* titles = grid.horizontalHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                                 titles->height() / 2));
    };
    click(0); // a sort is in force
    QCOMPARE(grid.SortFieldNames(), QString("A"));
    QVERIFY(messages.isEmpty());

    click(1);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QString::fromUtf8("Index kann nicht aktiviert werden")),
             qPrintable(messages[0]));
    QVERIFY(query.Indexes().FindIndex(QString()) != nullptr); // the unnamed item stays
    QVERIFY(grid.isVisible());
    click(0); // and the grid goes on working
    QCOMPARE(grid.SortFieldNames(), QString("A"));
    // The refusal stopped at the grid's handler: it never travelled up through the header's code.
    QCOMPARE(static_cast<LastResortWatch*>(qApp)->failuresAtNotify, 0);
}

int main(int argc, char** argv) {
    LastResortWatch app(argc, argv);
    TestGridTitleError test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gridtitleerror.moc"
